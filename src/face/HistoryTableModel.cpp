/*
 * Presents a HistoryTable to views as a flat table model. setTable swaps in the whole table under
 * a model reset, and data reads each cell from the row vector according to the role. Captions,
 * alignment and emphasis come from HistoryHeaders indexed by column, so its entries must line up
 * with kHistoryColumnCount.
 */
#include "face/HistoryTableModel.h"

#include <QColor>
#include <QFont>

namespace sdm {

HistoryTableModel::HistoryTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// Views drop their indexes and read everything again after the reset, so no per-row signals are
// needed.
void HistoryTableModel::setTable(HistoryTable table, bool onlyLastPerDay)
{
    beginResetModel();
    m_table = std::move(table);
    m_onlyLastPerDay = onlyLastPerDay;
    endResetModel();
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows or columns.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kHistoryColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const HistoryTableRow &row = m_table.rows[index.row()];
    const auto column = HistoryTableColumn(index.column());
    switch (role) {
    case Qt::DisplayRole: return HistoryCellDisplayText(row.cells[index.column()]);
    case Qt::TextAlignmentRole:
        return int((HistoryHeaders()[index.column()].rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    case Qt::FontRole:
        if (column == HistoryTableColumn::Balance) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        // Saturday and Sunday (dayOfWeek 6 and 7) show the date in red; every other cell is black.
        if (column == HistoryTableColumn::Date && row.when.date().dayOfWeek() >= 6)
            return QColor(Qt::red);
        return QColor(Qt::black);
    case NNRole: return row.NN;
    // Marks a row that opens a new day. It is never set on the first row, and never when only the
    // last row of each day is shown.
    case DayStartRole: return !m_onlyLastPerDay && index.row() > 0 && row.firstOfDay;
    default: return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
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
    default: return {};
    }
}

} // namespace sdm
