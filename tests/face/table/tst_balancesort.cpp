// Sorting of the balance table: the comparison of cell texts and the proxy's order,
// empty cells last in both directions.
#include "face/table/BalanceSort.h"

#include <QStandardItemModel>
#include <QtTest>

using namespace sdm;

class TstBalanceSort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives two cell texts and the expected sign of comparing the first with the second.
    // Texts that both read as numbers or as dates compare by value; anything else compares as
    // text, ignoring case.
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        const QString nbsp(QChar(0x00A0));
        // With the non-breaking space as thousands separator, the first text reads as 1200.5,
        // which is larger than 300.
        QTest::newRow("non-breaking thousands vs number") << "1" + nbsp + "200.50"
                                                          << "300" << 1;
        QTest::newRow("negative numbers") << "-5"
                                          << "-40" << 1;
        QTest::newRow("equal numbers in two forms") << "2.50"
                                                    << "2.5" << 0;
        QTest::newRow("dates across months") << "31.01.2026 10:00:00"
                                             << "01.02.2026 09:00:00" << -1;
        QTest::newRow("dates across years") << "01.01.2027 00:00:00"
                                            << "31.12.2026 23:59:59" << 1;
        QTest::newRow("times of one day") << "05.03.2026 09:00:00"
                                          << "05.03.2026 10:00:00" << -1;
        QTest::newRow("number vs word is text") << "9"
                                                << "abc" << -1;
        QTest::newRow("number vs word, text order") << "нет"
                                                    << "10" << 1;
        QTest::newRow("case ignored") << "Билайн"
                                      << "билайн" << 0;
        QTest::newRow("words") << "Альфа"
                               << "бета" << -1;
        // These are not numbers, so they compare as text: "1" sorts before "9", giving -1 even
        // though 10:05 is the longer time.
        QTest::newRow("minute forms are text") << "10:05"
                                               << "9:30" << -1;
    }

    // Each pair is compared in both orders, and the reversed call must give the opposite sign, so
    // the comparison is antisymmetric.
    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = compareCellTexts(a, b);
        QCOMPARE((r > 0) - (r < 0), sign);
        const int back = compareCellTexts(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign);
    }

    // Both sorts must keep the two empty cells last. In between, the values order as -7, 300 and
    // 1200.5 read as numbers.
    void proxyOrderWithEmptyLast()
    {
        QStandardItemModel source;
        const QString nbsp(QChar(0x00A0));
        for (const QString &t : {QString("300"), QString(), "1" + nbsp + "200.50", QString("-7"), QString()})
            source.appendRow(new QStandardItem(t));
        BalanceSortProxy proxy;
        proxy.setSourceModel(&source);
        const auto column = [&] {
            QStringList l;
            for (int r = 0; r < proxy.rowCount(); ++r)
                l << proxy.index(r, 0).data().toString();
            return l;
        };
        proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(column(), (QStringList{"-7", "300", "1" + nbsp + "200.50", "", ""}));
        proxy.sort(0, Qt::DescendingOrder);
        QCOMPARE(column(), (QStringList{"1" + nbsp + "200.50", "300", "-7", "", ""}));
    }
};

QTEST_GUILESS_MAIN(TstBalanceSort)
#include "tst_balancesort.moc"
