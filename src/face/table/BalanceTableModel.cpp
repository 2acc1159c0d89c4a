/*
 * Backs the balance table with one row per monitored account that passes the filter and one column
 * per visible column. Per-account facts (monitoring, marks, which columns have values, money) live
 * in m_facts, indexed by account number. Per-column value counts and the marked count are kept in
 * step with them, and the visible columns are derived from those counts and the options' check
 * boxes. CreateGreed rebuilds rows and columns with a model reset, FillCells refreshes every cell
 * when the shape is unchanged, and refreshAccount updates one account, falling back to a rebuild
 * when the shape changes.
 */
#include "face/table/BalanceTableModel.h"

#include <QFont>

namespace sdm {
namespace {

// hasValue keeps one bit per column in a quint64, so this count must stay at 64 or below.
constexpr int kColumnCount = int(Col::LastQueryTime) + 1;

} // namespace

BalanceTableModel::BalanceTableModel(AppContext &ctx, QObject *parent) : QAbstractTableModel(parent), m_ctx(ctx)
{
    // Until the first CreateGreed, only the number column exists.
    m_cols.push_back(Col::NN);
}

void BalanceTableModel::scanAccount(int n, AccountFacts &f, const GlobalMarkOptions &marks) const
{
    // Facts are reset first, so an unmonitored account counts for nothing: no values, no mark and
    // no money.
    f = AccountFacts();
    if (!m_ctx.phones.MonitorPhoneEnabled(n))
        return;
    const TIssa &issa = m_ctx.issas[n];
    const TPhoneSetting &setting = m_ctx.phones.row(n);
    f.monitored = true;
    f.markBalance = m_ctx.phones.NeedMarkBalance(n, issa, marks);
    f.markTurnOff = m_ctx.phones.NeedMarkTurnOff(n, issa, marks);
    // Column 0 is the number column and never counts as having a value. Bit c is set for column c.
    for (int c = 1; c < kColumnCount; ++c) {
        if (columnHasValue(Col(c), issa, setting))
            f.hasValue |= quint64(1) << c;
    }
    // Accounts set to be ignored in the total keep balance and spend at zero, so they add nothing
    // to the sums.
    if (!setting.ExSetup.IgnoreForTotalSumm) {
        f.balance = issa.Balance;
        f.spend = issa.SpendBalance;
    }
}

void BalanceTableModel::rescanAll()
{
    const int count = m_ctx.phones.PhoneCount();
    // Slot 0 is unused, because account numbers run from 1 to PhoneCount.
    m_facts.assign(size_t(count + 1), AccountFacts());
    std::fill(std::begin(m_valueCount), std::end(m_valueCount), 0);
    m_markedCount = 0;
    for (const BalanceColumn &c : BalanceColumns()) {
        // Only columns with a check box take their state from the options; this loop leaves the
        // other entries unchanged.
        if (c.checkBox)
            m_boxState[int(c.col)] = m_ctx.options.columns.value(QString::fromLatin1(c.checkBox));
    }
    const GlobalMarkOptions marks = GlobalMarks(m_ctx.options);
    for (int n = 1; n <= count; ++n) {
        AccountFacts &f = m_facts[size_t(n)];
        scanAccount(n, f, marks);
        for (int c = 1; c < kColumnCount; ++c)
            m_valueCount[c] += int((f.hasValue >> c) & 1);
        m_markedCount += f.marked() ? 1 : 0;
    }
}

std::vector<Col> BalanceTableModel::computeColumns() const
{
    // A column's check-box state, and whether any account has a value in it, are what
    // visibleColumnsBy decides from.
    return visibleColumnsBy([this](const BalanceColumn &c) { return m_boxState[int(c.col)]; },
                            [this](Col c) { return m_valueCount[int(c)] > 0; });
}

bool BalanceTableModel::passesFilter(int n) const
{
    const AccountFacts &f = m_facts[size_t(n)];
    // Unmonitored accounts never get a row, and with the show-only-marked option only marked
    // accounts do.
    return f.monitored && (!m_ctx.options.columns.cbShowOnlySelectedPhones || f.marked());
}

void BalanceTableModel::fillRow(Row &row) const
{
    const int n = row.n;
    const AccountFacts &f = m_facts[size_t(n)];
    const CellInput in{m_ctx.issas[n], m_ctx.phones.row(n), m_ctx.options.Digits, f.markBalance, f.markTurnOff};
    row.cells.resize(m_cols.size());
    // Cached sort keys are cleared because the cell texts are rebuilt.
    row.keys.assign(m_cols.size(), std::nullopt);
    row.cells[0] = numberCell(n);
    for (size_t c = 1; c < m_cols.size(); ++c)
        row.cells[c] = balanceCell(m_cols[c], in);
}

void BalanceTableModel::recountTotals()
{
    m_totalBalance = Money();
    m_totalSpend = Money();
    // Totals cover only the rows shown, so filtered-out accounts are left out.
    for (const Row &r : m_rows) {
        m_totalBalance += m_facts[size_t(r.n)].balance;
        m_totalSpend += m_facts[size_t(r.n)].spend;
    }
}

void BalanceTableModel::CreateGreed()
{
    rescanAll();
    // rescanAll runs before the reset begins; it changes only facts and counts, which data() does
    // not read.
    beginResetModel();
    m_cols = computeColumns();
    m_rows.clear();
    const int count = m_ctx.phones.PhoneCount();
    // A value of -1 marks an account without a row.
    m_rowOfAccount.assign(size_t(count + 1), -1);
    for (int n = 1; n <= count; ++n) {
        if (!passesFilter(n))
            continue;
        m_rowOfAccount[size_t(n)] = int(m_rows.size());
        Row r;
        r.n = n;
        fillRow(r);
        m_rows.push_back(std::move(r));
    }
    recountTotals();
    endResetModel();
    // totalsChanged follows the reset so that listeners read the new sums.
    Q_EMIT totalsChanged();
}

void BalanceTableModel::FillCells()
{
    rescanAll();
    // The row set is unchanged only when the columns match, every passing account already has a
    // row, and the passing count equals the row count. For example, a newly marked account under
    // the filter has no row yet and forces CreateGreed.
    bool sameRows = computeColumns() == m_cols;
    int passing = 0;
    for (int n = 1; sameRows && n < int(m_facts.size()); ++n) {
        if (passesFilter(n)) {
            ++passing;
            sameRows = n < int(m_rowOfAccount.size()) && m_rowOfAccount[size_t(n)] >= 0;
        }
    }
    if (!sameRows || passing != int(m_rows.size())) {
        CreateGreed();
        return;
    }
    for (Row &r : m_rows)
        fillRow(r);
    recountTotals();
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_cols.size()) - 1));
    Q_EMIT totalsChanged();
}

void BalanceTableModel::refreshAccount(int n)
{
    if (n < 1 || n >= int(m_facts.size()))
        return;
    AccountFacts &f = m_facts[size_t(n)];
    // The old facts are kept so that counts and totals can be updated by difference instead of
    // rescanning every account.
    const AccountFacts old = f;
    scanAccount(n, f, GlobalMarks(m_ctx.options));
    for (int c = 1; c < kColumnCount; ++c)
        m_valueCount[c] += int((f.hasValue >> c) & 1) - int((old.hasValue >> c) & 1);
    m_markedCount += int(f.marked()) - int(old.marked());
    // A value in a greyed column, or a mark under the filter, changes the table's shape.
    const bool hasRow = m_rowOfAccount[size_t(n)] >= 0;
    // A change in the visible columns, or the account entering or leaving the filter, rebuilds the
    // table.
    if (computeColumns() != m_cols || passesFilter(n) != hasRow) {
        CreateGreed();
        return;
    }
    // An account without a row that stays filtered out needs no signal, since its counts are
    // already updated.
    if (!hasRow)
        return;
    const int row = m_rowOfAccount[size_t(n)];
    Row &r = m_rows[size_t(row)];
    const std::vector<BalanceCell> before = r.cells;
    fillRow(r);
    // first and last bound the cells whose text changed. If columns 2 and 5 changed, the text
    // signal covers columns 2 to 5, including the unchanged 3 and 4.
    int first = -1;
    int last = -1;
    for (size_t c = 0; c < r.cells.size(); ++c) {
        if (r.cells[c].text != before[c].text) {
            first = first < 0 ? int(c) : first;
            last = int(c);
        }
    }
    // Totals move by the difference; both the old and new amounts are zero for an account ignored
    // in the total.
    m_totalBalance += f.balance - old.balance;
    m_totalSpend += f.spend - old.spend;
    // Colours and the state may change anywhere in the row, texts only where they did: a
    // sort by a column whose text stayed is left alone (no re-sort, no full repaint).
    Q_EMIT dataChanged(index(row, 0), index(row, int(m_cols.size()) - 1),
                       {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole, RequestStateRole, HasDescriptionRole});
    if (first >= 0)
        Q_EMIT dataChanged(index(row, first), index(row, last), {Qt::DisplayRole, SortKeyRole});
    Q_EMIT totalsChanged();
}

int BalanceTableModel::rowOfAccount(int n) const
{
    // Account 0 and numbers past the table give -1, the same as accounts without a row.
    return (n < 1 || n >= int(m_rowOfAccount.size())) ? -1 : m_rowOfAccount[size_t(n)];
}

int BalanceTableModel::accountAtRow(int row) const
{
    // An out-of-range row gives 0, an account number that no row ever holds.
    return (row < 0 || row >= int(m_rows.size())) ? 0 : m_rows[size_t(row)].n;
}

QString BalanceTableModel::columnId(int column) const
{
    return (column < 0 || column >= int(m_cols.size())) ? QString()
                                                        : QString::fromLatin1(balanceColumn(m_cols[size_t(column)]).id);
}

// Unlike the lookups above, a bad column here makes vector::at throw std::out_of_range.
Col BalanceTableModel::columnAt(int column) const { return m_cols.at(size_t(column)); }

int BalanceTableModel::columnOf(Col col) const
{
    for (size_t c = 0; c < m_cols.size(); ++c) {
        if (m_cols[c] == col)
            return int(c);
    }
    return -1;
}

QString BalanceTableModel::totalsText() const { return sdm::totalsText(m_totalBalance, m_totalSpend); }

bool BalanceTableModel::totalsVisible() const { return m_ctx.options.columns.cbSummarBalance; }

bool BalanceTableModel::anyMarked() const { return m_markedCount > 0; }

bool BalanceTableModel::nnShown() const { return sdm::nnShown(m_ctx.options.columns); }

int BalanceTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int BalanceTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cols.size());
}

QVariant BalanceTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= int(m_cols.size()))
        return QVariant();
    const Row &r = m_rows[size_t(index.row())];
    const BalanceCell &cell = r.cells[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole: return cell.text;
    case Qt::ForegroundRole: return toQColor(cell.fontColor);
    case Qt::FontRole: {
        if (!cell.bold)
            return QVariant();
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::TextAlignmentRole: return int((cell.rightAlign ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::BackgroundRole: {
        // Column 0 takes the header background; the other cells take the account's request-state
        // colour.
        if (index.column() == 0)
            return toQColor(kHeaderBackground);
        const quint8 state = m_ctx.issas[r.n].RequestState;
        const TOptions &o = m_ctx.options;
        return toQColor(state == RequestRunning ? o.bgRequestColor
                                                : (state == RequestIdle ? o.bgNormalColor : o.bgErrorColor));
    }
    case AccountRole: return r.n;
    case RequestStateRole: return int(m_ctx.issas[r.n].RequestState);
    case HasDescriptionRole: return !m_ctx.phones.row(r.n).ExSetup.PhoneDescription.isEmpty();
    // The key is computed from the text on the first request and kept in the row until fillRow
    // clears it.
    case SortKeyRole: {
        std::optional<SortKey> &key = r.keys[size_t(index.column())];
        if (!key)
            key = sortKeyOf(cell.text);
        return QVariant::fromValue(*key);
    }
    default: return QVariant();
    }
}

QVariant BalanceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_cols.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const BalanceColumn &c = balanceColumn(m_cols[size_t(section)]);
    switch (role) {
    case Qt::DisplayRole: return QString::fromUtf8(c.header);
    case Qt::ForegroundRole: return toQColor(c.headerColor);
    case Qt::BackgroundRole: return toQColor(kHeaderBackground);
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::FontRole: {
        QFont f;
        f.setBold(true);
        return f;
    }
    case Qt::InitialSortOrderRole: return int(Qt::AscendingOrder); // the first click sorts ascending
    default: return QVariant();
    }
}

} // namespace sdm
