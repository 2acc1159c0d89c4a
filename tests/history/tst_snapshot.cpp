// The account snapshot file and the display rules it shares with the views.
#include "accounts/DisplayFormat.h"
#include "history/SnapshotTable.h"
#include "util/DateTime.h"

#include <QtTest>

using namespace sdm;

// Checks the display helpers shared with the views and the tab-separated snapshot lines built by
// SaveAllInfoToTextFile.
class TstSnapshot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The value is minutes with a fraction: 12.5 shows 12:30, 0.25 shows 00:15 with the minutes
    // padded, zero shows nothing, and 1.999 rounds its 59.94 seconds up into a whole 2:00.
    void minuteForm_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "";
        QTest::newRow("whole") << 12.0 << "12:00";
        QTest::newRow("both") << 12.5 << "12:30";
        QTest::newRow("seconds only") << 0.25 << "00:15";
        QTest::newRow("rounds up to a minute") << 1.999 << "2:00";
    }
    void minuteForm()
    {
        QFETCH(double, x);
        QFETCH(QString, text);
        QCOMPARE(sdm::minuteForm(x), text);
    }

    void moneyAndNumbers()
    {
        // Thousands are parted by U+00A0. With 0 the .5 of 1234.5 is still shown, 2 cuts
        // 1234567.891 to .89, and -12 shows no fraction.
        const QChar nb(0x00A0);
        QCOMPARE(formatMoney(1234.5, 0), QString("1") + nb + "234.5");
        QCOMPARE(formatMoney(-12.0, 0), QStringLiteral("-12"));
        QCOMPARE(formatMoney(1234567.891, 2), QString("1") + nb + "234" + nb + "567.89");

        QCOMPARE(formatRounded(-3.4), QStringLiteral("-3"));
        QCOMPARE(formatRounded(2.5), QStringLiteral("3"));
    }

    // Each row fills either real or number. A leading +7 or 8 is dropped, a 375 number keeps its
    // country code and the next two digits inside the brackets, a " #02" suffix is dropped, and
    // text that is not a phone number stays as it is but with its quote escaped by a backslash.
    void phoneLayouts_data()
    {
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plus seven") << "+79990001122"
                                    << ""
                                    << "(999) 000-1122";
        QTest::newRow("eight") << ""
                               << "89990001122"
                               << "(999) 000-1122";
        QTest::newRow("belarus") << "375290001122"
                                 << ""
                                 << "(375 29) 000-1122";
        QTest::newRow("suffix dropped") << ""
                                        << "9990001122 #02"
                                        << "(999) 000-1122";
        QTest::newRow("other stays") << "user'1"
                                     << ""
                                     << "user\\'1";
    }
    void phoneLayouts()
    {
        QFETCH(QString, real);
        QFETCH(QString, number);
        QFETCH(QString, shown);
        QCOMPARE(phoneDisplay(real, number), shown);
    }

    void tableColumnsAndValues()
    {
        TIssa a;
        a.LicSchet = "L1";
        a.Alias = "Мама";
        a.PhoneNumber = "9990001122";
        a.Balance = Money::fromDouble(123.45);
        a.Minutes = 12;
        a.Seconds = 5;
        a.MinDelta = -3.4;
        a.BeeExpired = "01.01.2027";
        a.JeansExpired = 7;
        a.LastQueryTime = toOleDate(QDateTime(QDate(2026, 12, 12), QTime(10, 5, 7)));
        TIssa never;
        std::vector<SnapshotAccount> rows = {{1, &a, "Семья", "desc", 10.0, kNoNumber}, {3, &never, "", "", 0.0, 2}};
        QStringList lines;
        // Returns true and adds a header plus one line per account.
        QVERIFY(SaveAllInfoToTextFile(lines, rows));
        QCOMPARE(lines.size(), 3);
        const QStringList header = lines[0].split('\t');
        QCOMPARE(header.size(), 36); // 35 identifiers, each followed by a tab
        QCOMPARE(header.first(), QStringLiteral("NN"));
        QCOMPARE(header[34], QStringLiteral("AlarmTurnOff"));
        const QStringList c = lines[1].split('\t');
        QCOMPARE(c.size(), 36);
        QCOMPARE(c[0], QStringLiteral("1"));
        QCOMPARE(c[1], QStringLiteral("Семья"));
        QCOMPARE(c[6], QStringLiteral("9990001122"));
        // Money, like the threshold at c[33], is written with four decimals.
        QCOMPARE(c[9], QStringLiteral("123.4500"));
        QCOMPARE(c[20], QStringLiteral("01.01.2027"));
        // Minutes 12 and Seconds 5 make 12:05; MinDelta -3.4 is rounded to -3.
        QCOMPARE(c[22], QStringLiteral("12:05"));
        QCOMPARE(c[23], QStringLiteral("-3"));
        // LastQueryTime is an OLE date, shown as dd.MM.yyyy hh:mm:ss.
        QCOMPARE(c[31], QStringLiteral("12.12.2026 10:05:07"));
        QCOMPARE(c[33], QStringLiteral("10.0000"));
        QCOMPARE(c[34], QString());
        const QStringList n = lines[2].split('\t');
        // A default record shows an empty balance, and its LastQueryTime shows only the date
        // 30.12.1899, OLE day zero.
        QCOMPARE(n[9], QString());
        QCOMPARE(n[31], QStringLiteral("30.12.1899"));
        QCOMPARE(n[33], QString()); // a zero threshold is shown empty
        // kNoNumber leaves the last cell empty, while 2 is written as it is.
        QCOMPARE(n[34], QStringLiteral("2"));
    }

    // A reader of the file splits rows at line breaks and cells at tabs: a text that holds
    // either keeps its row and its columns, with blanks in their place.
    void textsWithTabsAndLineBreaks()
    {
        // Tabs and every kind of line break become single blanks: CR LF counts once, two LFs give
        // two blanks, \v and \f give one each, and the literal text #13#10 stays.
        TIssa a;
        a.PhoneNumber = "999\t0001122";
        a.LicSchet = "L\t1";
        a.Alias = "Мама\r\nи папа";
        a.UserName = "Иван\nИванов";
        a.TarifPlan = "Тариф\rX";
        a.BlockStatus = QString("Активный") + QChar(0x2028) + "до 1.1";
        a.Currenc = QString("руб") + QChar(0x0085);
        a.BeeExpired = QString("01.01.2027") + QChar(0x2029);
        a.AnyString = "строка 1\r\nстрока 2\n\nстрока 3\v\f#13#10";
        std::vector<SnapshotAccount> rows = {{1, &a, "Се\tмья", "описание\r\nдва", 0.0, kNoNumber}};
        QStringList lines;
        QVERIFY(SaveAllInfoToTextFile(lines, rows));
        QCOMPARE(lines.size(), 2);
        const QString line = lines[1];
        // None of the seven break characters may remain anywhere in the line; a failure prints the
        // character's code in hex.
        for (const QChar c :
             {QChar('\r'), QChar('\n'), QChar('\v'), QChar('\f'), QChar(0x0085), QChar(0x2028), QChar(0x2029)})
            QVERIFY2(!line.contains(c), qPrintable(QString::number(c.unicode(), 16)));
        const QStringList c = line.split('\t');
        QCOMPARE(c.size(), 36);
        QCOMPARE(c[1], QStringLiteral("Се мья"));
        QCOMPARE(c[2], QStringLiteral("L 1"));
        QCOMPARE(c[3], QStringLiteral("Мама и папа")); // CR LF is one line break
        QCOMPARE(c[4], QStringLiteral("описание два"));
        QCOMPARE(c[5], QStringLiteral("Иван Иванов"));
        QCOMPARE(c[6], QStringLiteral("999 0001122"));
        QCOMPARE(c[7], QStringLiteral("Тариф X"));
        QCOMPARE(c[8], QStringLiteral("Активный до 1.1"));
        QCOMPARE(c[10], QStringLiteral("руб "));
        QCOMPARE(c[20], QStringLiteral("01.01.2027 "));
        QCOMPARE(c[30], QStringLiteral("строка 1 строка 2  строка 3  #13#10"));
    }

    // With no account the function returns false, yet the header line is still written.
    void noAccountNoSuccess()
    {
        QStringList lines;
        QVERIFY(!SaveAllInfoToTextFile(lines, {}));
        QCOMPARE(lines.size(), 1);
        // The preamble is the program line with a version and a description, then the date line in
        // dd.MM.yyyy hh:mm:ss, then an empty line.
        const QStringList pre = snapshotPreamble("Saldomir", "", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        QCOMPARE(pre, QStringList({"ProgramName: Saldomir\t18.03\tSaldomir balance monitor",
                                   "DateTime: 02.01.2026 03:04:05", ""}));
    }
};

QTEST_GUILESS_MAIN(TstSnapshot)
#include "tst_snapshot.moc"
