// The tray hint's account lines without a window: which accounts, which value, its text and
// its colour, and the line count.
#include "face/tray/TrayHintLines.h"

#include "accounts/Issa.h"
#include "accounts/PhoneSettings.h"

#include <QtTest>

using namespace sdm;

namespace {

// The no-break space that TrayHintValue puts between the thousands and the rest of the value.
const QChar nbsp(0x00A0);

// Eight phone rows, with options left at their defaults unless a test changes them.
struct Fixture
{
    PhoneSettings phones{8};
    IssaArray issas;
    TOptions options;

    // Account n monitored, named by its alias, a successful query with `balance`.
    TIssa &account(int n, const QString &alias, double balance, bool monitor = true)
    {
        TPhoneSetting &row = phones.editRow(n);
        row.Number = QStringLiteral("900000000") + QString::number(n);
        row.Monitor = monitor;
        TIssa &issa = issas[n];
        issa.Alias = alias;
        issa.PhoneNumber = row.Number;
        issa.Balance = Money::fromDouble(balance);
        issa.Success = true;
        return issa;
    }
};

} // namespace

class TstTrayHintLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Account 2 is not monitored and is skipped, and account 3 has no alias, so its UserName is
    // shown trimmed. With TrayHintPhones at 3 the list stops after account 4. A limit of 10 yields
    // all five monitored accounts.
    void monitoredAccountsInOrderUpToTheLineCount()
    {
        Fixture f;
        f.account(1, QStringLiteral("Мама"), 10);
        f.account(2, QStringLiteral("Не смотрим"), 20, false);
        f.account(3, QString(), 30).UserName = QStringLiteral("  user3 ");
        f.account(4, QStringLiteral("Дача"), 40);
        f.account(5, QStringLiteral("Офис"), 50);
        f.account(6, QStringLiteral("Папа"), 60);
        f.options.TrayHintPhones = 3;
        const std::vector<TPhoneInfo> lines = TrayHintLines(f.phones, f.issas, f.options);
        QCOMPARE(int(lines.size()), 3);
        QCOMPARE(lines[0].Name, QStringLiteral("Мама"));
        QCOMPARE(lines[1].Name, QStringLiteral("user3"));
        QCOMPARE(lines[2].Name, QStringLiteral("Дача"));
        QCOMPARE(lines[2].Value, QStringLiteral("40"));

        f.options.TrayHintPhones = 10;
        QCOMPARE(int(TrayHintLines(f.phones, f.issas, f.options).size()), 5);
    }

    // The line count is clamped to the range 1 to 200: zero and negative values give 1, and 500
    // gives 200. The default option gives 10.
    void lineCountIsLimited_data()
    {
        QTest::addColumn<int>("option");
        QTest::addColumn<int>("count");
        QTest::newRow("default") << TOptions().TrayHintPhones << 10;
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("at the limit") << 200 << 200;
        QTest::newRow("above the limit") << 500 << 200;
    }
    void lineCountIsLimited()
    {
        QFETCH(int, option);
        QFETCH(int, count);
        TOptions o;
        o.TrayHintPhones = option;
        QCOMPARE(TrayHintLineCount(o), count);
    }

    // One account is shown four ways by changing ShowInBallon. Each kind picks its own field, and
    // only the balance has no kind text.
    void valueByKindAndItsText()
    {
        Fixture f;
        TIssa &a = f.account(1, QStringLiteral("a"), 1234.5);
        a.Minutes = 321;
        a.SpendBalance = Money::fromDouble(77.25);
        a.Internet = 1536.125;
        const quint8 kinds[] = {ShowBalance, ShowSpendBalance, ShowMinutes, ShowInternet};
        const QString values[] = {QStringLiteral("1") + nbsp + QStringLiteral("234.5"), QStringLiteral("77.25"),
                                  QStringLiteral("321"), QStringLiteral("1") + nbsp + QStringLiteral("536.125")};
        const QString texts[] = {QString(), QStringLiteral("изр."), QStringLiteral("мин."), QStringLiteral("инт.")};
        for (int i = 0; i < 4; ++i) {
            f.phones.editRow(1).ExSetup.ShowInBallon = kinds[i];
            const TPhoneInfo line = TrayHintLines(f.phones, f.issas, f.options).at(0);
            QCOMPARE(line.Kind, kinds[i]);
            QCOMPARE(line.Value, values[i]);
            QCOMPARE(TrayHintKindText(line.Kind), texts[i]);
        }
    }

    // Digits 0 is automatic and cuts trailing zeros and a bare point (1000.0 gives "1 000").
    // Digits 1, 2 and 3 give 0, 2 and 4 decimals, so 1234.56 rounds to "1 235".
    void valuePrecision_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        const QString k = QStringLiteral("1") + nbsp;
        QTest::newRow("automatic, zeros cut") << 1234.5 << 0 << k + QStringLiteral("234.5");
        QTest::newRow("automatic, point cut") << 1000.0 << 0 << k + QStringLiteral("000");
        QTest::newRow("automatic, negative") << -0.25 << 0 << QStringLiteral("-0.25");
        QTest::newRow("no decimals") << 1234.56 << 1 << k + QStringLiteral("235");
        QTest::newRow("two decimals") << 1234.5 << 2 << k + QStringLiteral("234.50");
        QTest::newRow("four decimals") << 1234.5 << 3 << k + QStringLiteral("234.5000");
    }
    void valuePrecision()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(TrayHintValue(value, digits), text);
    }

    // Red marks a balance at or below its threshold; the lighter shades say that the last
    // query failed, so the value shown is an old one.
    void colourByAlarmAndSuccess_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("success");
        QTest::addColumn<quint8>("kind");
        QTest::addColumn<int>("color");
        QTest::newRow("fine, succeeded") << 50.0 << true << quint8(ShowBalance) << kHintBlack;
        QTest::newRow("fine, never succeeded") << 50.0 << false << quint8(ShowBalance) << kHintGrey;
        QTest::newRow("alarm, succeeded") << 5.0 << true << quint8(ShowBalance) << kHintRed;
        // The threshold itself counts as alarm: a balance of 10 against a limit of "10" is red.
        QTest::newRow("at the threshold") << 10.0 << true << quint8(ShowBalance) << kHintRed;
        QTest::newRow("alarm, never succeeded") << 5.0 << false << quint8(ShowBalance) << kHintLightRed;
        // The alarm only colours lines that show the balance; a minutes line stays black, or grey
        // when its query failed.
        QTest::newRow("alarm, but minutes shown") << 5.0 << true << quint8(ShowMinutes) << kHintBlack;
        QTest::newRow("alarm, minutes, failed") << 5.0 << false << quint8(ShowMinutes) << kHintGrey;
    }
    void colourByAlarmAndSuccess()
    {
        QFETCH(double, balance);
        QFETCH(bool, success);
        QFETCH(quint8, kind);
        QFETCH(int, color);
        Fixture f;
        // Marking is switched on with a limit of 10, so 5.0 is in alarm and 50.0 is not.
        f.options.cbMarkIfBalance = true;
        f.options.edBalanceLessThen = QStringLiteral("10");
        f.account(1, QStringLiteral("a"), balance).Success = success;
        f.phones.editRow(1).ExSetup.ShowInBallon = kind;
        QCOMPARE(TrayHintLines(f.phones, f.issas, f.options).at(0).Color, color);
    }

    void coloursConvertFromBlueGreenRed()
    {
        QCOMPARE(colorFromTColor(kHintRed), QColor(255, 0, 0));
        QCOMPARE(colorFromTColor(kHintLightRed), QColor(0xFA, 0x6E, 0x6E));
        QCOMPARE(colorFromTColor(kHintGrey), QColor(128, 128, 128));
        // The low byte is red and the high byte is blue, so 0xFF0000 becomes pure blue.
        QCOMPARE(colorFromTColor(0xFF0000), QColor(0, 0, 255));
    }
};

QTEST_GUILESS_MAIN(TstTrayHintLines)
#include "tst_trayhintlines.moc"
