// The tray digits: which account, which value, the text, the colour and the picture.
#include "app/AppContext.h"
#include "face/tray/TrayDigits.h"

#include <QtTest>

using namespace sdm;

namespace {

// One account per entry, "flags:balance:minutes": M monitored, T TrayShow,
// I IgnoreForMinBalanceInTray.
void fillAccounts(AppContext &ctx, const QStringList &accounts)
{
    // setPhoneCount comes first so that editRow(n) has rows 1 to size to hand out. Accounts are
    // numbered from 1 (n = i + 1), so an account number of 0 is left free to mean "no account" in
    // chosenAccount.
    ctx.phones.setPhoneCount(accounts.size());
    for (int i = 0; i < accounts.size(); ++i) {
        // Each entry must have three colon-separated fields, because parts[1] and parts[2] are
        // read without a size check. An empty flag field, as in ":0:0", gives an account that is
        // neither monitored, shown nor ignored.
        const QStringList parts = accounts[i].split(':');
        const int n = i + 1;
        TPhoneSetting &row = ctx.phones.editRow(n);
        row.Monitor = parts[0].contains('M');
        row.TrayShow = parts[0].contains('T');
        row.ExSetup.IgnoreForMinBalanceInTray = parts[0].contains('I');
        // The issas entry uses the same number n as the phone row, so row n and its query results
        // describe one account.
        ctx.issas[n].Balance = Money::fromDouble(parts[1].toDouble());
        ctx.issas[n].Minutes = parts[2].toInt();
    }
}

// A summary of every pixel that is not fully transparent, used to check that the icon has ink, its
// colour and where the digits sit.
struct Ink
{
    // The count of pixels with a non-zero alpha.
    int pixels = 0;
    // Starts as an empty QRect and grows by uniting with each inked pixel, so it ends as their
    // bounding box.
    QRect box;
    // Any partly transparent pixel counts as ink but clears this flag, so a true value means the
    // text was drawn with no soft edges.
    bool onlyColour = true; // every pixel transparent or exactly the colour, fully opaque
};

// Walks the whole image row by row. A pixel counts only when its alpha is non-zero, so a blank
// image gives zero pixels, an empty box and onlyColour still true.
Ink inkOf(const QImage &image, const QColor &colour)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) == 0)
                continue;
            ++ink.pixels;
            ink.box |= QRect(x, y, 1, 1);
            // QColor(QRgb) drops the alpha, so only red, green and blue are compared here; the
            // opacity is checked on its own by the first half of the test.
            if (qAlpha(p) != 255 || QColor(p).rgb() != colour.rgb())
                ink.onlyColour = false;
        }
    }
    return ink;
}

// The longest run of opaque pixels in one row.
int longestRow(const QImage &image)
{
    // The result feeds the underline test: an underline is one unbroken row about as wide as the
    // digits.
    int best = 0;
    for (int y = 0; y < image.height(); ++y) {
        // The run starts again on each row, so ink at the end of one row and the start of the next
        // is never joined.
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            // Any non-zero alpha continues the run and a transparent pixel resets it. For example,
            // a row of three inked pixels, a gap, then two more gives 3.
            run = qAlpha(image.pixel(x, y)) ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

} // namespace

// Pixel checks depend on the shapes of the font: they use DejaVu Sans, which every Debian
// system with fontconfig has, so another font package installed for "Arial" cannot change them.
static TrayFont pinnedFont()
{
    // pointSize is left at its default, which autoSizeUsesTheLargestThatFits treats as the
    // automatic size.
    TrayFont f;
    f.family = QStringLiteral("DejaVu Sans");
    return f;
}

class TstTrayDigits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // These rows pin the format. Magnitudes under ten keep at most one decimal and drop a ".0"
    // (5.0 gives "5", -9.0 gives "-9", -8.75 gives "-8.8"). Ten and above are rounded to whole
    // numbers (10.04 gives "10", -12.7 gives "-13"). The value 9.96 rounds up across the boundary
    // to "10".
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("divided balance") << 1.23456 << "1.2";
        QTest::newRow("whole") << 5.0 << "5";
        QTest::newRow("just above ten") << 10.04 << "10";
        QTest::newRow("ten itself") << 10.0 << "10";
        QTest::newRow("negative, rounded") << -12.7 << "-13";
        QTest::newRow("minus nine keeps a decimal") << -9.0 << "-9";
        QTest::newRow("minus 8.75") << -8.75 << "-8.8";
        QTest::newRow("hundreds") << 250.4 << "250";
        QTest::newRow("rounds up to ten") << 9.96 << "10";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(TrayNumberText(value), text);
    }

    // Balances of 1000 or more in magnitude are shown divided by a thousand and underlined
    // (1234.56 gives "1.2", -1500 gives "-1.5"), while 999 stays whole. Minutes are never divided,
    // even at 1500. Traffic of 2048 becomes an underlined "2". Spending follows the whole-number
    // rounding (310.6 gives "311").
    void digitsOfOneAccount_data()
    {
        QTest::addColumn<QString>("which"); // the Phones radio option that is on, or empty
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("spend");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<double>("internet");
        QTest::addColumn<bool>("alarm");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("underline");
        QTest::addColumn<QColor>("colour");
        // TOptions colours keep red in the low byte. So 0x00123456 has red 0x56, green 0x34 and
        // blue 0x12, which is how this QColor is built.
        const QColor normal(0x56, 0x34, 0x12); // NormalColor $00123456
        const QColor alarmed(0xFF, 0, 0);      // SelectColor clRed
        // An empty "which" switches all three radio options off below, so the balance is the value
        // shown.
        QTest::newRow("balance divided and underlined")
            << "" << 1234.56 << 0.0 << 0 << 0.0 << false << "1.2" << true << normal;
        QTest::newRow("negative balance divided")
            << "" << -1500.0 << 0.0 << 0 << 0.0 << false << "-1.5" << true << normal;
        QTest::newRow("999 is not divided") << "" << 999.0 << 0.0 << 0 << 0.0 << false << "999" << false << normal;
        // Only the alarm flag changes here. The colour comes from the default SelectColor, so the
        // expected colour is pure red.
        QTest::newRow("alarm colour") << "" << 1.5 << 0.0 << 0 << 0.0 << true << "1.5" << false << alarmed;
        QTest::newRow("minutes are never divided")
            << "rbTrayShowMinutes" << 5.0 << 0.0 << 1500 << 0.0 << false << "1500" << false << normal;
        QTest::newRow("traffic divided") << "rbTrayShowInternet" << 5.0 << 0.0 << 0 << 2048.0 << false << "2" << true
                                         << normal;
        QTest::newRow("spending") << "rbTrayShowSpendBalance" << 5.0 << 310.6 << 0 << 0.0 << false << "311" << false
                                  << normal;
    }
    void digitsOfOneAccount()
    {
        QFETCH(QString, which);
        QFETCH(double, balance);
        QFETCH(double, spend);
        QFETCH(int, minutes);
        QFETCH(double, internet);
        QFETCH(bool, alarm);
        // Each row starts from default options, so only NormalColor and the three radio options
        // differ from the defaults.
        TOptions o;
        o.NormalColor = 0x00123456;
        o.rbTrayShowMinutes = which == "rbTrayShowMinutes";
        o.rbTrayShowInternet = which == "rbTrayShowInternet";
        o.rbTrayShowSpendBalance = which == "rbTrayShowSpendBalance";
        TIssa issa;
        issa.Balance = Money::fromDouble(balance);
        issa.SpendBalance = Money::fromDouble(spend);
        issa.Minutes = minutes;
        issa.Internet = internet;
        // The alarm state is passed in by the caller rather than worked out from the balance;
        // CurrentTrayDigits supplies it in the application.
        const TrayDigits d = TrayDigitsFor(issa, o, alarm);
        QTEST(d.text, "text");
        QTEST(d.font.underline, "underline");
        QTEST(d.color, "colour");
        // A point size of 0 marks the automatic size, which CreateTextIcon resolves when drawing.
        QCOMPARE(d.font.pointSize, 0); // FontAutoSize is on by default
    }

    // With FontAutoSize off, the FontSize string "10" becomes pointSize 10, and the bold flag and
    // family are taken over from the options.
    void fontFromOptions()
    {
        TOptions o;
        o.FontAutoSize = false;
        o.FontSize = "10";
        o.FontBold = true;
        o.FontName = "DejaVu Serif";
        const TrayDigits d = TrayDigitsFor(TIssa(), o, false);
        QCOMPARE(d.font.pointSize, 10);
        QVERIFY(d.font.bold);
        QCOMPARE(d.font.family, QString("DejaVu Serif"));
    }

    // Without rbTrayShowMinimal, the first monitored account with TrayShow is chosen, even if it
    // is ignored for the minimum. With rbTrayShowMinimal, the lowest value among monitored,
    // non-ignored accounts wins, and a tie keeps the earlier account. A zero balance counts, but
    // zero minutes are skipped (0, 30, 20 picks account 3). The result is 0 when nothing
    // qualifies.
    void chosenAccount_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QString>("option"); // rbTrayShowMinimal with a value, or empty
        QTest::addColumn<int>("chosen");
        QTest::newRow("nothing chosen: default icon") << QStringList{"M:5:0", "M:3:0"} << "" << 0;
        QTest::newRow("first TrayShow wins") << QStringList{"M:5:0", "MT:7:0", "MT:1:0"} << "" << 2;
        QTest::newRow("TrayShow of an unmonitored account") << QStringList{"T:5:0", "M:3:0"} << "" << 0;
        QTest::newRow("TrayShow even when ignored for the minimum") << QStringList{"MIT:5:0"} << "" << 1;
        QTest::newRow("minimal balance") << QStringList{"M:50:0", "M:-3:0", "M:10:0"} << "balance" << 2;
        QTest::newRow("minimal balance, tie keeps the earlier")
            << QStringList{"M:50:0", "M:10:0", "M:10:0"} << "balance" << 2;
        QTest::newRow("ignored and unmonitored accounts do not count")
            << QStringList{"M:50:0", "MI:1:0", ":0:0"} << "balance" << 1;
        QTest::newRow("zero balance counts") << QStringList{"M:50:0", "M:0:0"} << "balance" << 2;
        QTest::newRow("minimal minutes skip zero") << QStringList{"M:1:0", "M:1:30", "M:1:20"} << "minutes" << 3;
        QTest::newRow("no account qualifies") << QStringList{"M:1:0", "M:1:0"} << "minutes" << 0;
        QTest::newRow("no monitored account") << QStringList{":1:0", ":1:0"} << "balance" << 0;
        // The account with TrayShow, account 2 at 40, is returned even though account 3 has the
        // lower balance of 1.
        QTest::newRow("the minimum among the accounts walked up to TrayShow")
            << QStringList{"M:50:0", "MT:40:0", "M:1:0"} << "balance" << 2;
    }
    void chosenAccount()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QString, option);
        AppContext ctx;
        fillAccounts(ctx, accounts);
        // "balance" only switches on the minimum, whereas "minutes" also switches on
        // rbTrayShowMinutes, so the minutes field is the one compared.
        ctx.options.rbTrayShowMinimal = !option.isEmpty();
        ctx.options.rbTrayShowMinutes = option == "minutes";
        QTEST(ChooseTrayAccount(ctx.phones, ctx.issas, ctx.options), "chosen");
    }

    // Account 2 has a balance of 2, below the default mark, so it is both the minimum and in
    // alarm. Its digits therefore take SelectColor.
    void currentDigitsUseTheAccountsAlarm()
    {
        AppContext ctx; // marks below 2.5 by default
        fillAccounts(ctx, {"M:40:0", "M:2:0"});
        ctx.options.rbTrayShowMinimal = true;
        // Red is in the low byte, so 0x0000FF compares equal to Qt::red.
        ctx.options.SelectColor = 0x0000FF;
        TrayDigits d = CurrentTrayDigits(ctx);
        QCOMPARE(d.text, QString("2"));
        QCOMPARE(d.color, QColor(Qt::red));

        // With the minimum off and no account marked TrayShow, no account is chosen, and the
        // digits carry no text.
        ctx.options.rbTrayShowMinimal = false;
        QVERIFY(CurrentTrayDigits(ctx).text.isEmpty());
    }

    // Every pixel is either transparent or exactly the colour, fully opaque; the digits sit
    // in the middle.
    void iconIsOpaqueOnlyWhereTheDigitsAre_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("pointSize");
        QTest::newRow("one digit, auto size") << "5" << QColor(0, 0, 255) << 0;
        QTest::newRow("negative") << "-13" << QColor(0x56, 0x34, 0x12) << 0;
        QTest::newRow("decimal") << "1.2" << QColor(255, 0, 0) << 0;
        QTest::newRow("fixed size") << "42" << QColor(0, 128, 0) << 7;
        QTest::newRow("black digits") << "7" << QColor(0, 0, 0) << 0;
    }
    // The default icon size is 16 by 16. More than 4 inked pixels means something was drawn, and
    // fewer than half the area means the icon is not a filled block. The gaps are measured from
    // the box to column 0 and to column 15. A box from column 5 to column 10 gives gaps of 5 and
    // 5, and they may differ by at most 2.
    void iconIsOpaqueOnlyWhereTheDigitsAre()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(int, pointSize);
        TrayFont font = pinnedFont();
        font.pointSize = pointSize;
        const QImage image = CreateTextIcon(text, colour, font);
        QCOMPARE(image.size(), QSize(16, 16));
        const Ink ink = inkOf(image, colour);
        QVERIFY(ink.pixels > 4);
        QVERIFY(ink.onlyColour);
        QVERIFY(ink.pixels < 16 * 16 / 2);
        const int leftGap = ink.box.left();
        const int rightGap = 15 - ink.box.right();
        QVERIFY2(std::abs(leftGap - rightGap) <= 2, qPrintable(QString("gaps %1/%2").arg(leftGap).arg(rightGap)));
    }

    // The automatic "8" must be taller than the one drawn at 6 points and at least 9 of the 16
    // rows high. The fourth argument asks for a 32 by 32 icon, where the automatic size must grow
    // further.
    void autoSizeUsesTheLargestThatFits()
    {
        TrayFont font = pinnedFont();
        const Ink one = inkOf(CreateTextIcon("8", Qt::blue, font), Qt::blue);
        font.pointSize = 6;
        const Ink small = inkOf(CreateTextIcon("8", Qt::blue, font), Qt::blue);
        QVERIFY2(one.box.height() > small.box.height(), "the automatic size is larger than 6 points");
        QVERIFY(one.box.height() >= 9);

        const Ink big = inkOf(CreateTextIcon("8", Qt::blue, pinnedFont(), QSize(32, 32)), Qt::blue);
        QVERIFY(big.box.height() > one.box.height());
    }

    // At a size below 6 points, "-1234" is judged not to fit in 16 by 16. The automatic icon is
    // then pixel for pixel the icon for "---", while "-12" still fits and draws its own digits.
    void tooLongTextBecomesDashes()
    {
        TrayFont font = pinnedFont();
        QVERIFY(FittingFontSize("-1234", font, QSize(16, 16)) < 6);
        const QImage dashes = CreateTextIcon("---", Qt::red, font);
        QCOMPARE(CreateTextIcon("-1234", Qt::red, font), dashes);
        QVERIFY(CreateTextIcon("-12", Qt::red, font) != dashes);
        // A fixed size is taken as given, even when the text does not fit.
        font.pointSize = 8;
        QVERIFY(CreateTextIcon("-1234", Qt::red, font) != CreateTextIcon("---", Qt::red, font));
    }

    // Without the underline, no row is nearly as wide as the ink box of "1.2". With the underline,
    // some row spans at least the box width minus one, and the extra pixels stay in the single
    // pure colour.
    void underlineAddsALineUnderTheDigits()
    {
        TrayFont font = pinnedFont();
        const QImage plain = CreateTextIcon("1.2", Qt::blue, font);
        font.underline = true;
        const QImage underlined = CreateTextIcon("1.2", Qt::blue, font);
        const Ink a = inkOf(plain, Qt::blue);
        const Ink b = inkOf(underlined, Qt::blue);
        QVERIFY(b.onlyColour);
        QVERIFY(b.pixels > a.pixels);
        QVERIFY(longestRow(underlined) >= a.box.width() - 1);
        QVERIFY(longestRow(plain) < a.box.width() - 1);
    }
};

QTEST_MAIN(TstTrayDigits)
#include "tst_traydigits.moc"
