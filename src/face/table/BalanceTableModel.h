#pragma once
// The balance table as a model: one row per monitored account that passes the filter,
// one column per visible parameter. Cell texts and styles are computed when the table is
// filled and when an account's query starts or ends; the row colour of the request state
// is read at display time.

#include "accounts/BalanceColumns.h"
#include "app/AppContext.h"
#include "face/table/BalanceCells.h"
#include "face/table/BalanceRoles.h"
#include "face/table/BalanceSort.h"

#include <QAbstractTableModel>
#include <optional>
#include <vector>

namespace sdm {

class BalanceTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit BalanceTableModel(AppContext &ctx, QObject *parent = nullptr);

    // Columns and rows again from the settings, the filter and the records; fills them.
    void CreateGreed();
    // Every cell and the totals again (the rows stay, unless the visible columns or the
    // filtered rows changed, which rebuilds).
    void FillCells();
    // One account's row again, after its query started or finished.
    void refreshAccount(int n);

    int rowOfAccount(int n) const; // -1 when the account has no row
    int accountAtRow(int row) const;
    QString columnId(int column) const;
    Col columnAt(int column) const;
    int columnOf(Col col) const; // -1 when not visible
    QString totalsText() const;
    bool totalsVisible() const;
    // Some monitored account is marked (balance or turn-off), whether shown or not.
    bool anyMarked() const;
    bool nnShown() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    void totalsChanged();

private:
    struct Row
    {
        int n = 0;
        std::vector<BalanceCell> cells; // by visible column; column 0 is the number
        // Read from the texts on the first sort by their column, not on every fill.
        mutable std::vector<std::optional<SortKey>> keys;
    };
    // What the table keeps of every monitored account, shown or not.
    struct AccountFacts
    {
        bool monitored = false;
        bool markBalance = false;
        bool markTurnOff = false;
        bool marked() const { return markBalance || markTurnOff; }
        quint64 hasValue = 0; // bit per Col
        Money balance;        // counted into the totals (zero when ignored)
        Money spend;
    };

    void scanAccount(int n, AccountFacts &f, const GlobalMarkOptions &marks) const;
    void rescanAll();
    std::vector<Col> computeColumns() const;
    bool passesFilter(int n) const;
    void fillRow(Row &row) const;
    void recountTotals();

    AppContext &m_ctx;
    std::vector<Col> m_cols;
    std::vector<Row> m_rows;
    std::vector<int> m_rowOfAccount;   // by account number; -1 for none
    std::vector<AccountFacts> m_facts; // by account number
    int m_valueCount[64] = {};         // accounts with a value, by Col
    int m_boxState[64] = {};           // the column boxes as the last scan read them, by Col
    int m_markedCount = 0;
    Money m_totalBalance;
    Money m_totalSpend;
};

} // namespace sdm
