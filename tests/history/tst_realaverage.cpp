// The run-based average per day, on plain rows (newest first).
#include "history/RealAverage.h"

#include <QtTest>

using namespace sdm;

using Rows = std::vector<HistoryPoint>;
// Lets Rows be a column type of the data-driven test.
Q_DECLARE_METATYPE(Rows)

class TstRealAverage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows are {day, value}, newest first, with d as an arbitrary base day. In the first case 6.25
    // equals the two falls, 100 to 80 and 200 to 170 (20 + 30 = 50), over their 4 + 4 days.
    void runs_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dayLimit");
        QTest::addColumn<double>("average");
        const double d = 45000; // any day
        QTest::newRow("top-up between two falls")
            << Rows{{d - 1, 170}, {d - 5, 200}, {d - 6, 80}, {d - 10, 100}} << 0 << 0 << 6.25;
        QTest::newRow("no rows") << Rows{} << 0 << 0 << 0.0;
        QTest::newRow("single row") << Rows{{d, 50}} << 0 << 0 << 0.0;
        QTest::newRow("rising counter takes track 1") << Rows{{d, 30}, {d - 1, 20}, {d - 2, 10}} << 0 << 0 << 10.0;
        QTest::newRow("tie takes the falling track") << Rows{{d, 100}, {d - 1, 110}, {d - 3, 105}} << 0 << 0 << 10.0;
        QTest::newRow("flat history") << Rows{{d, 7}, {d - 4, 7}} << 0 << 0 << 0.0;
        QTest::newRow("day limit stops at the older row")
            << Rows{{d, 70}, {d - 2, 80}, {d - 4, 90}, {d - 8, 100}} << 0 << 5 << 5.0;
        QTest::newRow("history shorter than the limit") << Rows{{d, 70}, {d - 2, 80}, {d - 4, 90}} << 0 << 5 << 0.0;
        QTest::newRow("row exactly at the limit counts") << Rows{{d, 70}, {d - 5, 80}} << 0 << 5 << 2.0;
        QTest::newRow("starts at a later row")
            << Rows{{d, 0}, {d - 1, 170}, {d - 5, 200}, {d - 6, 80}, {d - 10, 100}} << 1 << 0 << 6.25;
    }

    void runs()
    {
        QFETCH(Rows, rows);
        QFETCH(int, from);
        QFETCH(int, dayLimit);
        QFETCH(double, average);
        // from is a row index; the last case repeats the first behind one newer row and expects
        // the same 6.25.
        QCOMPARE(CalcRealAverageRuns(rows, size_t(from), dayLimit), average);
    }
};

QTEST_GUILESS_MAIN(TstRealAverage)
#include "tst_realaverage.moc"
