// The balance table model over a context: rows of monitored accounts, greyed columns that
// appear with a value, marks and the filter, totals, and one account's update landing on
// its own row whatever the sort.
#include "face/table/BalanceSort.h"
#include "face/table/BalanceTableModel.h"
#include "util/DateTime.h"

#include <QSignalSpy>
#include <QtTest>

using namespace sdm;

class TstBalanceTableModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppContext> ctx;

    // The number is "91600000" plus n padded to two digits, and each account gets its own query
    // time. An unmonitored account keeps its data but gets no row.
    void addAccount(int n, double balance, bool monitored = true)
    {
        TPhoneSetting &r = ctx->phones.editRow(n);
        r.Number = QStringLiteral("91600000%1").arg(n, 2, 10, QLatin1Char('0'));
        r.Monitor = monitored;
        TIssa &i = ctx->issas[n];
        i.Success = true;
        i.Balance = Money::fromDouble(balance);
        i.LastQueryTime = toOleDate(QDateTime(QDate(2026, 1, n), QTime(10, 0)));
    }

    // Returns account n's display text in the column with this id, or "<no column>" when the
    // column is not shown, so a hidden column fails the comparison readably.
    static QString text(const BalanceTableModel &m, int n, const QString &id)
    {
        for (int c = 0; c < m.columnCount(); ++c) {
            if (m.columnId(c) == id)
                return m.index(m.rowOfAccount(n), c).data().toString();
        }
        return QStringLiteral("<no column>");
    }

private Q_SLOTS:
    // Runs before every test with a fresh context: accounts 1, 2, 4 and 5 are monitored and
    // account 3 is not.
    void init()
    {
        ctx = std::make_unique<AppContext>();
        ctx->phones.setPhoneCount(5);
        addAccount(1, 100);
        addAccount(2, 12.5);
        addAccount(3, 7, false); // not monitored: no row
        addAccount(4, -3.2);
        addAccount(5, 50);
    }

    // The monitored accounts 1, 2, 4 and 5 take rows 0 to 3, so row 2 is account 4 and account 5
    // is row 3.
    void rowsAndColumns()
    {
        BalanceTableModel m(*ctx);
        m.CreateGreed();
        QCOMPARE(m.rowCount(), 4);
        QCOMPARE(m.rowOfAccount(3), -1);
        QCOMPARE(m.accountAtRow(2), 4);
        QCOMPARE(m.rowOfAccount(5), 3);
        QCOMPARE(m.columnId(0), QStringLiteral("NN"));
        QVERIFY(m.columnOf(Col::Balance) > 0);
        QCOMPARE(m.columnOf(Col::SMS), -1); // unchecked by default
        QCOMPARE(m.index(0, 0).data().toString(), QStringLiteral("1"));
        QCOMPARE(text(m, 1, "Balance"), QStringLiteral("100"));
        QCOMPARE(text(m, 2, "Balance"), QStringLiteral("12.5"));
        QCOMPARE(m.index(1, 0).data(AccountRole).toInt(), 2);
        QCOMPARE(m.headerData(m.columnOf(Col::Balance), Qt::Horizontal).toString(), QStringLiteral("Баланс      "));
    }

    void greyedColumnFollowsValues()
    {
        // Value 2 shows the column only while some monitored account has a value for it.
        ctx->options.columns.setValue("cbSMS", 2);
        BalanceTableModel m(*ctx);
        m.CreateGreed();
        QCOMPARE(m.columnOf(Col::SMS), -1);
        ctx->issas[4].SMS = 20;
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        // A column appearing changes the layout, so the refresh resets the model rather than
        // announcing changed cells.
        m.refreshAccount(4);
        QCOMPARE(reset.count(), 1);
        QVERIFY(m.columnOf(Col::SMS) > 0);
        QCOMPARE(text(m, 4, "SMS"), QStringLiteral("20"));
        ctx->issas[4].SMS = 0;
        m.refreshAccount(4);
        QCOMPARE(m.columnOf(Col::SMS), -1);
        // A value of an account that is not monitored does not count.
        ctx->issas[3].SMS = 5;
        // FillCells rebuilds the cells from the context. Account 3's SMS value is ignored because
        // that account has no row.
        m.FillCells();
        QCOMPARE(m.columnOf(Col::SMS), -1);
    }

    // Row 0 is idle account 1, row 1 is running account 2, and row 2 is account 4, whose user
    // request failed. Each state gives the balance cell its own background, and the failed row's
    // first column gets its own grey.
    void stateColoursAndStyles()
    {
        ctx->issas[2].RequestState = RequestRunning;
        ctx->issas[4].RequestState = RequestFailedUser;
        BalanceTableModel m(*ctx);
        m.CreateGreed();
        const int bal = m.columnOf(Col::Balance);
        QCOMPARE(m.index(0, bal).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 225));
        QCOMPARE(m.index(1, bal).data(Qt::BackgroundRole).value<QColor>(), QColor(231, 255, 206));
        QCOMPARE(m.index(2, bal).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 235, 235));
        QCOMPARE(m.index(2, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(209, 209, 209));
        QVERIFY(m.index(0, bal).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(m.index(0, bal).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
        QCOMPARE(m.index(1, 0).data(RequestStateRole).toInt(), int(RequestRunning));
    }

    // Thresholds mark values at or below them. Balances 12.5 and -3.2 mark, 100 does not. A
    // turn-off of 0 never marks, and 3 marks at threshold 3.
    void marksAtTheThreshold()
    {
        ctx->options.cbMarkIfBalance = true;
        ctx->options.edBalanceLessThen = "12.5";
        ctx->options.cbMarkIfTurnOff = true;
        ctx->options.edTurnOffLessThen = "3";
        ctx->options.columns.setValue("cbTurnOff", 1);
        ctx->issas[1].TurnOff = 0;     // 0 never marks
        ctx->issas[5].CalcTurnOff = 3; // at the threshold
        BalanceTableModel m(*ctx);
        m.CreateGreed();
        const int bal = m.columnOf(Col::Balance);
        const int turn = m.columnOf(Col::CalcTurnOff);
        const QColor red(255, 0, 0);
        QCOMPARE(m.index(m.rowOfAccount(2), bal).data(Qt::ForegroundRole).value<QColor>(), red); // 12.5 <= 12.5
        QCOMPARE(m.index(m.rowOfAccount(4), bal).data(Qt::ForegroundRole).value<QColor>(), red);
        QVERIFY(m.index(m.rowOfAccount(1), bal).data(Qt::ForegroundRole).value<QColor>() != red);
        QVERIFY(m.index(m.rowOfAccount(1), m.columnOf(Col::TurnOff)).data(Qt::ForegroundRole).value<QColor>() != red);
        QCOMPARE(m.index(m.rowOfAccount(5), turn).data(Qt::ForegroundRole).value<QColor>(), red);

        // An individual threshold wins over the global one.
        ctx->phones.editRow(1).ExSetup.Individual = true;
        // An individual threshold of 100 marks account 1's balance of 100, which the global 12.5
        // did not.
        ctx->phones.editRow(1).ExSetup.BalanceLessThen = 100;
        m.refreshAccount(1);
        QCOMPARE(m.index(m.rowOfAccount(1), bal).data(Qt::ForegroundRole).value<QColor>(), red);
    }

    // With the threshold at 20, accounts 2 (12.5) and 4 (-3.2) are marked. Turning the filter on
    // needs another CreateGreed to rebuild the rows.
    void filterOnlyMarked()
    {
        ctx->options.cbMarkIfBalance = true;
        ctx->options.edBalanceLessThen = "20";
        BalanceTableModel m(*ctx);
        m.CreateGreed();
        QVERIFY(m.anyMarked());
        ctx->options.columns.cbShowOnlySelectedPhones = true;
        m.CreateGreed();
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(m.accountAtRow(0), 2);
        QCOMPARE(m.accountAtRow(1), 4);
        // The balance rises above the threshold: the row leaves the filtered table.
        ctx->issas[2].Balance = Money::fromDouble(500);
        // A refresh alone drops the row that is no longer marked; account 4 moves up to row 0.
        m.refreshAccount(2);
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.rowOfAccount(2), -1);
        QCOMPARE(m.rowOfAccount(4), 0);
    }

    // Balances 100 + 12.5 - 3.2 = 109.3 show as "109", and spending 10.4 + 5.3 = 15.7 shows as
    // "16". After account 4 becomes 1000.2 the sum is 1112.7, shown as "1 113" with a non-breaking
    // space. totalsVisible follows the option without a rebuild.
    void totals()
    {
        ctx->issas[1].SpendBalance = Money::fromDouble(10.4);
        ctx->issas[2].SpendBalance = Money::fromDouble(5.3);
        ctx->phones.editRow(5).ExSetup.IgnoreForTotalSumm = true;
        BalanceTableModel m(*ctx);
        QVERIFY(!m.totalsVisible());
        ctx->options.columns.cbSummarBalance = true;
        QVERIFY(m.totalsVisible());
        m.CreateGreed();
        // 100 + 12.5 - 3.2 (account 3 not monitored, 5 ignored)
        QCOMPARE(m.totalsText(), QStringLiteral("Суммарный баланс: 109     Израсходовано: 16"));
        QSignalSpy totals(&m, &BalanceTableModel::totalsChanged);
        ctx->issas[4].Balance = Money::fromDouble(1000.2);
        m.refreshAccount(4);
        QCOMPARE(totals.count(), 1);
        QCOMPARE(m.totalsText(), QString("Суммарный баланс: 1") + QChar(0x00A0) + "113     Израсходовано: 16");
    }

    // The proxy is sorted by balance, and the model then reports account 4's change. There must be
    // no reset, and every dataChanged must cover only account 4's source row, so the proxy keeps
    // the rows matched to their accounts.
    void refreshAfterSortUpdatesItsOwnRow()
    {
        BalanceTableModel m(*ctx);
        m.CreateGreed();
        BalanceSortProxy proxy;
        proxy.setSourceModel(&m);
        const int bal = m.columnOf(Col::Balance);
        proxy.sort(bal, Qt::AscendingOrder);
        // Ascending balances: -3.2 (4), 12.5 (2), 50 (5), 100 (1).
        QCOMPARE(proxy.index(0, 0).data(AccountRole).toInt(), 4);

        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        ctx->issas[4].Balance = Money::fromDouble(77);
        ctx->issas[4].RequestState = RequestRunning;
        m.refreshAccount(4);
        QCOMPARE(reset.count(), 0);
        // Only account 4's row is announced: its colours across the row, its texts where
        // they changed (the balance, not the unchanged date).
        QVERIFY(changed.count() >= 1);
        bool balanceText = false;
        // Text changes must end before the query time column, because the date did not change.
        // Colour changes must run to the last column.
        for (const QList<QVariant> &args : changed) {
            const QModelIndex from = args.at(0).toModelIndex();
            const QModelIndex to = args.at(1).toModelIndex();
            QCOMPARE(from.row(), m.rowOfAccount(4));
            QCOMPARE(to.row(), from.row());
            const QList<int> roles = args.at(2).value<QList<int>>();
            if (roles.contains(Qt::DisplayRole)) {
                balanceText = from.column() <= bal && bal <= to.column();
                QVERIFY(to.column() < m.columnOf(Col::LastQueryTime));
            } else {
                QVERIFY(roles.contains(Qt::BackgroundRole));
                QCOMPARE(to.column(), m.columnCount() - 1);
            }
        }
        QVERIFY(balanceText);

        bool found = false;
        // Through the proxy, only account 4's row shows the new balance; every other row keeps its
        // own value.
        for (int r = 0; r < proxy.rowCount(); ++r) {
            if (proxy.index(r, 0).data(AccountRole).toInt() == 4) {
                QCOMPARE(proxy.index(r, bal).data().toString(), QStringLiteral("77"));
                found = true;
            } else {
                QVERIFY(proxy.index(r, bal).data().toString() != QStringLiteral("77"));
            }
        }
        QVERIFY(found);
    }
};

QTEST_GUILESS_MAIN(TstBalanceTableModel)
#include "tst_balancetablemodel.moc"
