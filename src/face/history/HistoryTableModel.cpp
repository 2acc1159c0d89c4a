/*
 * Serves a prepared HistoryTable to a view. setTable swaps the whole table inside a model reset,
 * and data and headerData derive text, alignment, fonts and colours from the row, from the
 * column's header description and from the balance table's column colours. The model is flat: only
 * the root has rows and columns.
 */
#include "face/history/HistoryTableModel.h"

#include "accounts/BalanceColumns.h"
#include "face/table/BalanceCells.h"

#include <QColor>
#include <QFont>

namespace sdm {

namespace {

// The balance table's column whose check box colour an emphasised header takes; the
// minutes' average takes the money average's.
Col colourSource(HistoryTableColumn column)
{
    using H = HistoryTableColumn;
    switch (column) {
    case H::Balance: return Col::Balance;
    case H::Balance2: return Col::Balance2;
    case H::Balance3: return Col::Balance3;
    case H::SpendBalance: return Col::SpendBalance;
    case H::UslugiOn: return Col::UslugiOn;
    case H::RealAverage:
    case H::MinAverage: return Col::RealAverage;
    case H::BalDelta: return Col::BalDelta;
    case H::BalDeltaQuery: return Col::BalDeltaQuery;
    case H::NoChangeDays: return Col::NoChangeDays;
    case H::MinDelta: return Col::MinDelta;
    case H::MinDeltaQuery: return Col::MinDeltaQuery;
    case H::CalcTurnOff: return Col::CalcTurnOff;
    // Columns with no counterpart in the balance table take the NN column's colour.
    default: return Col::NN;
    }
}

} // namespace

HistoryTableModel::HistoryTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void HistoryTableModel::setTable(HistoryTable table, bool onlyLastPerDay)
{
    // A reset and not row signals, because the row set and its contents can change all at once.
    beginResetModel();
    m_table = std::move(table);
    m_onlyLastPerDay = onlyLastPerDay;
    endResetModel();
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kHistoryColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before a reset can point past the new rows; it gets an empty value.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HistoryTableRow &row = m_table.rows[index.row()];
    const auto column = HistoryTableColumn(index.column());
    switch (role) {
    case Qt::DisplayRole: return HistoryCellDisplayText(row.cells[index.column()]);
    case Qt::TextAlignmentRole:
        // The side comes from the column's header description; every cell is top-aligned, so
        // multi-line texts start level.
        return int((HistoryHeaders()[index.column()].rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    case Qt::FontRole:
        if (column == HistoryTableColumn::Balance) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        // dayOfWeek 6 and 7 are Saturday and Sunday, so weekend dates are red; every other cell is
        // black.
        if (column == HistoryTableColumn::Date && row.when.date().dayOfWeek() >= 6)
            return QColor(Qt::red);
        return QColor(Qt::black);
    case NNRole: return row.NN;
    // The first row gets no line, having nothing above it, and with only one row per day every row
    // would start a day, so no lines are drawn in that mode.
    case DayStartRole: return !m_onlyLastPerDay && index.row() > 0 && row.firstOfDay;
    default: return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= kHistoryColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const HistoryHeader &h = HistoryHeaders()[section];
    switch (role) {
    case Qt::DisplayRole: return h.caption;
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole:
        if (h.emphasised) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        // An emphasised header takes the header colour of the matching balance-table column, found
        // through colourSource.
        if (h.emphasised)
            return toQColor(balanceColumn(colourSource(h.column)).headerColor);
        return {};
    default: return {};
    }
}

} // namespace sdm
