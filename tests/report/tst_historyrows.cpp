// The history window's table, period and chart series, built from a small known history in
// a temporary SQLite database.
#include "report/HistoryRows.h"

#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"
#include "history/HistoryStore.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"

#include <QtTest>
#include <memory>

using namespace sdm;
using Col = HistoryTableColumn;

namespace {

// The fixed "current" time the clock reports between saves; put() sets the clock back to it after
// each save.
const QDateTime kNow(QDate(2024, 3, 15), QTime(20, 0));

// A history store in a temporary work directory, driven by a fixed clock. The members are declared
// so that dir and clock are built before store and destroyed after it, so the store can use both
// for its whole life.
struct Store
{
    sdmtest::TempWorkDir dir;
    FixedClock clock{kNow};
    // The first test checks that it is non-null before anything else uses it.
    std::unique_ptr<HistoryStore> store;

    Store()
    {
        HistoryStartParams p;
        p.workDir = dir.path();
        // The clock is handed to the store, so saved rows take their stamp from it and not from
        // the real time.
        store = StartHistory(p, {}, &clock);
    }

    void put(const QDateTime &when, const TIssa &r)
    {
        // The save stamps the row from the clock, so the wanted time is set first and kNow
        // restored afterwards. Rows can then be placed at any past moment in any order.
        clock.set(when);
        QVERIFY(store->SaveIssaToHistory(r));
        clock.set(kNow);
    }

    // A minimal record that has only a phone and a balance, enough for the tests that only check
    // dates and balances.
    void put(const QString &phone, const QDateTime &when, double balance)
    {
        TIssa r;
        r.PhoneNumber = phone;
        r.Balance = Money::fromDouble(balance);
        put(when, r);
    }

    // All mode with count 0 returns every stored row for the phone; the period test also gets
    // count 0 back for ShowAll.
    std::vector<HistoryRow> rows(const QString &phone) { return store->SelectRows(phone, HistoryRowsMode::All, 0); }
};

// A time in March 2024, the same month as kNow. For example, at(9, 18) is 9 March at 18:00.
QDateTime at(int day, int hour) { return QDateTime(QDate(2024, 3, day), QTime(hour, 0)); }

// The first field false keeps the stored RealAverage, so the first test expects 12.50 straight
// from the record. The averages test passes true instead to have averages recomputed.
const HistoryAverages kStoredAverages{false, 7};

} // namespace

class TstHistoryRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three saves over two days. Rows come back newest first, and the date appears only on each
    // day's first table row, which in this order is the day's latest save: 18:00 on the 9th shows
    // the date, and 10:00 shows none.
    void rowTextsNewestFirstWithDayCellsOnTheDaysFirstRow()
    {
        Store s;
        QVERIFY(s.store);
        TIssa morning;
        morning.PhoneNumber = QStringLiteral("9001");
        morning.Balance = Money::fromDouble(120);
        morning.TarifPlan = QStringLiteral("  Базовый ");
        s.put(at(9, 10), morning);

        TIssa evening;
        evening.PhoneNumber = QStringLiteral("9001");
        evening.Balance = Money::fromDouble(1234.5);
        evening.TarifPlan = QStringLiteral("Базовый");
        // With Seconds it is expected as "12:05".
        evening.Minutes = 12;
        evening.Seconds = 5;
        // The expected table shows this value as the text неограничено, not as a number.
        evening.Internet = -3;
        evening.BeeExpired = QStringLiteral("01.04.2024");
        evening.RealAverage = 12.5;
        evening.NoChangeDays = 3;
        evening.BalDeltaQuery = -0.00001; // rounds to zero: not written
        // Expected with four decimals, as 91.2500.
        evening.USDRate = 91.25;
        s.put(at(9, 18), evening);

        TIssa next;
        next.PhoneNumber = QStringLiteral("9001");
        next.Balance = Money::fromDouble(-7.25);
        next.Internet = 1.5;
        // Fractional minutes show as minutes:seconds: 2.5 gives 2:30.
        next.SpendMin = 2.5;
        s.put(at(10, 9), next);

        // false keeps every row; onlyTheLastValueOfEachDay passes true to keep one row per day.
        const HistoryTable t = BuildHistoryTable(s.rows(QStringLiteral("9001")), false, kStoredAverages);
        QCOMPARE(int(t.rows.size()), 3);
        struct Expect
        {
            Col col;
            QStringList texts; // rows newest first
        };
        const QList<Expect> table = {
            {Col::Date, {"10.03.2024", "09.03.2024", ""}},
            {Col::Time, {"09:00:00", "18:00:00", "10:00:00"}},
            {Col::Balance, {"-7.25", "1234.5", "120"}},
            {Col::TarifPlan, {"", "Базовый", ""}},
            {Col::Minutes, {"", "12:05", ""}},
            {Col::Internet, {"1.50", "неограничено", ""}},
            {Col::Expired, {"", "01.04.2024", ""}},
            {Col::RealAverage, {"", "12.50", ""}},
            {Col::NoChangeDays, {"", "3", ""}},
            {Col::BalDeltaQuery, {"", "", ""}},
            {Col::USDRate, {"", "91.2500", ""}},
            {Col::SpendMin, {"2:30", "", ""}},
        };
        // Every cell is checked. A failure names the column caption, the row and the text actually
        // found.
        for (const Expect &e : table)
            for (int r = 0; r < 3; ++r)
                QVERIFY2(t.cell(r, e.col) == e.texts[r], qPrintable(QStringLiteral("%1 row %2: %3")
                                                                        .arg(HistoryHeaders()[int(e.col)].caption)
                                                                        .arg(r)
                                                                        .arg(t.cell(r, e.col))));
        // A table row carries the stored row's NN, so it maps back to its record.
        QCOMPARE(t.rows[0].NN, s.rows(QStringLiteral("9001"))[0].NN);
        QVERIFY(t.rows[1].firstOfDay);
        QVERIFY(!t.rows[2].firstOfDay);

        // Balance has values and is shown. Balance2 is never set, and BalDeltaQuery's only value
        // rounds to zero and is not written, so both stay hidden.
        QVERIFY(t.columnVisible[int(Col::Balance)]);
        QVERIFY(!t.columnVisible[int(Col::Balance2)]);
        QVERIFY(!t.columnVisible[int(Col::BalDeltaQuery)]);
    }

    // Two saves on the 9th and one on the 10th. With true, only the 18:00 row of the 9th remains,
    // so row 1 holds 90 and not the morning's 100.
    void onlyTheLastValueOfEachDay()
    {
        Store s;
        s.put(QStringLiteral("p"), at(9, 10), 100);
        s.put(QStringLiteral("p"), at(9, 18), 90);
        s.put(QStringLiteral("p"), at(10, 12), 80);
        const HistoryTable t = BuildHistoryTable(s.rows(QStringLiteral("p")), true, kStoredAverages);
        QCOMPARE(int(t.rows.size()), 2);
        QCOMPARE(t.cell(1, Col::Time), QStringLiteral("18:00:00"));
        QCOMPARE(t.cell(1, Col::Balance), QStringLiteral("90"));
        QCOMPARE(t.cell(1, Col::Date), QStringLiteral("09.03.2024"));
    }

    // Twelve daily saves with the balance falling by 10 each day, from 490 down to 380. The
    // recomputed average on the newest row is therefore 10.00 a day.
    void recomputedAveragesReadBackFromEachDaysFirstRow()
    {
        Store s;
        for (int day = 1; day <= 12; ++day)
            s.put(QStringLiteral("p"), at(day, 12), 500 - 10 * day);
        const HistoryTable t = BuildHistoryTable(s.rows(QStringLiteral("p")), false, {true, 7});
        QCOMPARE(t.cell(0, Col::RealAverage), QStringLiteral("10.00"));
        // The oldest row has nothing behind it.
        QCOMPARE(t.cell(11, Col::RealAverage), QString());
    }

    // An empty table exports only a line end. A one-row table exports only its visible columns,
    // tab-separated, with CRLF line ends.
    void emptyHistoryAndTheTextExport()
    {
        const HistoryTable empty = BuildHistoryTable({}, false, kStoredAverages);
        QVERIFY(empty.rows.empty());
        QCOMPARE(HistoryTableText(empty), QStringLiteral("\r\n"));

        Store s;
        s.put(QStringLiteral("p"), at(9, 10), 12.5);
        const HistoryTable one = BuildHistoryTable(s.rows(QStringLiteral("p")), false, kStoredAverages);
        // Hidden columns are left out, captions and cells trimmed.
        QCOMPARE(HistoryTableText(one), QStringLiteral("Дата\tВремя\tБаланс\r\n09.03.2024\t10:00:00\t12.5\r\n"));
    }

    void cellsAreDrawnWithThousandsSeparators()
    {
        // Numbers get a non-breaking thousands separator and lose trailing zeros (-7.2500 becomes
        // -7.25). Times and words pass through unchanged.
        QCOMPARE(HistoryCellDisplayText(QStringLiteral("1234.5")), QStringLiteral("1\u00a0234.5"));
        QCOMPARE(HistoryCellDisplayText(QStringLiteral("-7.2500")), QStringLiteral("-7.25"));
        QCOMPARE(HistoryCellDisplayText(QStringLiteral("12:05")), QStringLiteral("12:05"));
        QCOMPARE(HistoryCellDisplayText(QStringLiteral("неограничено")), QStringLiteral("неограничено"));
    }

    // Each row maps the settings' period, days and request texts to a mode, count and caption.
    // Unreadable days text falls back to 2. Any period other than the two known names gives
    // LastRequests, with count 50 even when the request text is empty.
    void periodFromTheSettings_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("requests");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("caption");
        QTest::newRow("days") << "ShowLastDays"
                              << "10"
                              << "50" << int(HistoryRowsMode::LastDays) << 10 << "   Последние 10 дней";
        QTest::newRow("unreadable days") << "ShowLastDays"
                                         << "x"
                                         << "50" << int(HistoryRowsMode::LastDays) << 2 << "   Последние 2 дней";
        QTest::newRow("all") << "ShowAll"
                             << "10"
                             << "50" << int(HistoryRowsMode::All) << 0 << "   Полная история";
        QTest::newRow("other") << "Whatever"
                               << "10"
                               << "" << int(HistoryRowsMode::LastRequests) << 50 << "   Последние 50 запросов";
    }
    // Captions begin with three spaces, as the data rows expect.
    void periodFromTheSettings()
    {
        QFETCH(QString, period);
        QFETCH(QString, days);
        QFETCH(QString, requests);
        THistoryFormOptions o;
        o.Period = period;
        o.edLastDays = days;
        o.edLastRequest = requests;
        const HistoryPeriod p = HistoryPeriodFromOptions(o);
        QTEST(int(p.mode), "mode");
        QTEST(p.count, "count");
        QTEST(HistoryPeriodCaption(p), "caption");
    }

    // The bars are day-to-day changes in the day's last balance. For 100, 90, 120, 110 there are
    // two falls and one rise, so the falls are drawn: 10, 0, 10. For 100, 120, 130, 125 the rises
    // are more frequent, so rises is true with bars 20, 10, 0. A single day gives no bars.
    void dailyBarsShowFallsOrTheMoreFrequentRises_data()
    {
        QTest::addColumn<QList<double>>("balances");
        QTest::addColumn<QList<double>>("bars");
        QTest::addColumn<bool>("rises");
        QTest::newRow("falls") << QList<double>{100, 90, 120, 110} << QList<double>{10, 0, 10} << false;
        QTest::newRow("rises") << QList<double>{100, 120, 130, 125} << QList<double>{20, 10, 0} << true;
        QTest::newRow("one day") << QList<double>{100} << QList<double>{} << false;
    }
    void dailyBarsShowFallsOrTheMoreFrequentRises()
    {
        QFETCH(QList<double>, balances);
        Store s;
        for (int i = 0; i < balances.size(); ++i) {
            // An earlier reading, 50 higher, on each day that the bars must ignore because only
            // the day's last value counts.
            s.put(QStringLiteral("p"), at(i + 1, 9), balances[i] + 50); // not the day's last
            s.put(QStringLiteral("p"), at(i + 1, 18), balances[i]);
        }
        const HistoryTable t = BuildHistoryTable(s.rows(QStringLiteral("p")), false, kStoredAverages);
        const DailyBars bars = BuildDailyBars(t, Col::Balance);
        QTEST(QList<double>(bars.values.begin(), bars.values.end()), "bars");
        QTEST(bars.rises, "rises");
        // Each bar is labelled with the later day of its change, so the first bar carries the
        // second day's date.
        if (!bars.labels.isEmpty())
            QCOMPARE(bars.labels.first(), QStringLiteral("02.03.2024"));
    }

    // With 30 there is one point per day, holding that day's last value (-5 on the 9th) and
    // labelled with its date. With 2 every row becomes a point labelled "dd.MM (hh:mm)". Points
    // run oldest first in both cases.
    void dynamicsPointsOldestFirst()
    {
        Store s;
        s.put(QStringLiteral("p"), at(9, 10), 100);
        s.put(QStringLiteral("p"), at(9, 18), -5);
        s.put(QStringLiteral("p"), at(10, 12), 80);
        const HistoryTable t = BuildHistoryTable(s.rows(QStringLiteral("p")), false, kStoredAverages);

        const auto daily = BuildDynamics(t, 30);
        QCOMPARE(int(daily.size()), 2);
        QCOMPARE(daily[0].balance, -5.0);
        QCOMPARE(daily[0].label, QStringLiteral("09.03.2024"));
        QCOMPARE(daily[1].when, at(10, 12));

        const auto every = BuildDynamics(t, 2);
        QCOMPARE(int(every.size()), 3);
        QCOMPARE(every[0].label, QStringLiteral("09.03 (10:00)"));
        QCOMPARE(every[0].balance, 100.0);
    }

    // Sums are matched to accounts by their exact number text, quotes included, and the result is
    // in account order. The later checks show that the bar label is the caption at 25 but the
    // account number at 26, and that labels are turned at 6 but not at 5 or 26.
    void periodSpendingOnePerAccountInOrder()
    {
        const QString quoted = QStringLiteral("O'Neil \"home\"");
        const std::vector<HistoryAccountEntry> accounts
            = {{1, quoted, QStringLiteral("Дом")}, {2, QStringLiteral("other"), QStringLiteral("Офис")}};
        // The sums of accounts not shown are ignored; an account without rows spent nothing.
        const std::vector<TExpense> spent
            = PeriodSpending(accounts, {{quoted, 40.0}, {QStringLiteral("not monitored"), 9.0}});
        QCOMPARE(int(spent.size()), 2);
        QCOMPARE(spent[0].Spent, 40.0);
        QCOMPARE(spent[0].AccountNumber, 1);
        QCOMPARE(spent[1].Spent, 0.0);
        QCOMPARE(PeriodPointedText(spent[0]), QStringLiteral("Дом: 40.00"));
        QCOMPARE(PeriodBarLabel(spent[1], 25), QStringLiteral("Офис"));
        QCOMPARE(PeriodBarLabel(spent[1], 26), QStringLiteral("2"));
        QVERIFY(!PeriodLabelsTurned(5));
        QVERIFY(PeriodLabelsTurned(6));
        QVERIFY(!PeriodLabelsTurned(26));
    }

    // Rows 1 and 3 are monitored and row 2 is not. Only the monitored rows become accounts,
    // captioned by number, with the alias in brackets when there is one.
    void monitoredAccountsAndTheirCurrentBalances()
    {
        PhoneSettings phones(4);
        IssaArray issas;
        phones.editRow(1).Number = QStringLiteral("9001112233");
        phones.editRow(1).Alias = QStringLiteral("Мама");
        phones.editRow(1).Monitor = true;
        phones.editRow(2).Number = QStringLiteral("9002");
        phones.editRow(3).Number = QStringLiteral("login3");
        phones.editRow(3).Monitor = true;
        issas[1].Balance = Money::fromDouble(12.5);
        issas[1].LastQueryTime = 45000;

        const auto accounts = MonitoredHistoryAccounts(phones, issas);
        QCOMPARE(int(accounts.size()), 2);
        QCOMPARE(accounts[0].number, QStringLiteral("9001112233"));
        QVERIFY(accounts[0].caption.endsWith(QStringLiteral(" (Мама)")));
        QCOMPARE(accounts[1].caption, QStringLiteral("login3"));

        // Only row 1 has a query result, so it is the only balance bar.
        const auto bars = CurrentBalanceBars(phones, issas);
        QCOMPARE(int(bars.size()), 1); // account 3 has no result yet
        QCOMPARE(bars[0].balance, 12.5);
    }

    void exportNameAndKeepDays()
    {
        QCOMPARE(HistoryExportFileName(QStringLiteral("a/b\\c:d*e?f\"g<h>i|j"), QStringLiteral(".txt")),
                 QStringLiteral("a b c d e f g h i j.txt"));
        // Empty text gives 0, the same as "0".
        QCOMPARE(KeepDaysFromText(QStringLiteral("365")), 365);
        QCOMPARE(KeepDaysFromText(QStringLiteral("0")), 0);
        QCOMPARE(KeepDaysFromText(QString()), 0);
    }
};

QTEST_GUILESS_MAIN(TstHistoryRows)
#include "tst_historyrows.moc"
