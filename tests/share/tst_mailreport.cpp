// The mail report's texts: which accounts it lists, the plain and HTML lines, the subject and
// the choice of body.
#include "share/MailReport.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "util/Cp1251.h"

#include <QtTest>

using namespace sdm;

namespace {

// One phone's data for a test. By default it is monitored, its last query succeeded, and its
// TurnOff is 0.
struct Account
{
    bool monitor = true;
    QString alias;
    QString userName;
    QString phoneNumber;
    double balance = 0;
    bool success = true;
    int turnOff = 0;
};

// Builds a work directory, a clock fixed at 2024-03-05 09:07:41, an error log in Errors.txt, and
// the phone rows. o is copied into ctx.options only once, so later changes to p.o reach
// BuildMailReport and ChooseMailBody but not the Send functions, which read ctx.options.
struct Program
{
    sdmtest::TempWorkDir dir;
    FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(9, 7, 41))};
    AppContext ctx;
    TOptions o;

    explicit Program(const QVector<Account> &accounts)
    {
        ctx.clock = &clock;
        ctx.workDir = dir.path() + QLatin1Char('/');
        ctx.errors = std::make_unique<TErrorLog>(ctx.path(QStringLiteral("Errors.txt")), &clock);
        ctx.phones.setPhoneCount(int(accounts.size()));
        // Phone rows are 1-based: accounts[0] fills row 1.
        for (int n = 1; n <= accounts.size(); ++n) {
            const Account &a = accounts[n - 1];
            ctx.phones.editRow(n).Monitor = a.monitor;
            TIssa &r = ctx.issas[n];
            r.Alias = a.alias;
            r.UserName = a.userName;
            r.PhoneNumber = a.phoneNumber;
            r.Balance = Money::fromDouble(a.balance);
            r.Success = a.success;
            r.TurnOff = a.turnOff;
        }
        // Digits 0 prints the balance as it is (12.5). The table in
        // balancePrecisionFollowsTheOptions shows the other settings.
        o.Digits = 0;
        // Colors are stored low byte first as red: 0x00E1FFFF gives red FF, green FF, blue E1,
        // written "#FFFFE1". 0x00EBEBFF gives "#FFEBEB".
        o.bgNormalColor = 0x00E1FFFF; // blue-green-red
        o.bgErrorColor = 0x00EBEBFF;
        o.cbMarkIfBalance = true;
        // The marking limits are 2.5 for the balance and "2" for TurnOff. In the tests a balance
        // of 1 and a TurnOff of 2 are marked, while 500 with TurnOff 0 is not.
        o.edBalanceLessThen = QStringLiteral("2.5");
        o.cbMarkIfTurnOff = true;
        o.edTurnOffLessThen = QStringLiteral("2");
        o.AsPlainText = true;
        ctx.options = o;
    }
    // Errors.txt is read as cp1251 text, so Cyrillic messages compare as QStrings.
    QString errorsTxt() const { return fromCp1251(sdmtest::readBytes(ctx.path(QStringLiteral("Errors.txt")))); }
};

// %1 is the row background, %2 the name, %3 the balance's font color, %4 the balance.
const QString kRowHtml = QStringLiteral(
    "<tr bgcolor=%1><td>%2</td><td> - </td><td><strong><font color=%3>%4</font></strong><br></td></tr>");

} // namespace

class TestMailReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesOfTheMonitoredAccounts()
    {
        Program p({
            {true, QStringLiteral("A"), QString(), QString(), 12.5, true, 0},
            // No alias: the trimmed user name; markup in it is escaped in the HTML only.
            {true, QString(), QStringLiteral("  Иван <b>&  "), QStringLiteral("9001"), -3, false, 0},
            {false, QStringLiteral("выключен"), QString(), QString(), 100, true, 0},
            // No alias nor user name: the number. Marked by the days left, not by the balance.
            {true, QString(), QString(), QStringLiteral(" 9161234567 "), 40, true, 1},
        });
        // false lists every monitored account whether marked or not. The unmonitored third account
        // is left out, so the count is 3.
        const MailReport r = BuildMailReport(p.ctx, p.o, false);
        QVERIFY(r.error.isEmpty());
        QCOMPARE(r.accounts, 3);
        // Names are padded to 15 columns before ": ". "A" gets 14 spaces, and the trimmed "Иван
        // <b>&" (9 characters) gets 6.
        QCOMPARE(r.plainLines,
                 QStringList({QStringLiteral("A              : 12.5"), QStringLiteral("Иван <b>&      : -3"),
                              QStringLiteral("9161234567     : 40")}));
        const QStringList html{
            QStringLiteral("<html>"),
            QStringLiteral("<body>"),
            QStringLiteral("<table style=\"font-family: Arial; font-size: 11px; color: #000000;\">"),
            kRowHtml.arg(QStringLiteral("#FFFFE1"), QStringLiteral("A"), QStringLiteral("#000000"),
                         QStringLiteral("12.5")),
            kRowHtml.arg(QStringLiteral("#FFEBEB"), QStringLiteral("Иван &lt;b&gt;&amp;"), QStringLiteral("#FF0000"),
                         QStringLiteral("-3")),
            kRowHtml.arg(QStringLiteral("#FFFFE1"), QStringLiteral("9161234567"), QStringLiteral("#000000"),
                         QStringLiteral("40")),
            QStringLiteral("</table>"),
            QStringLiteral("</body>"),
            QStringLiteral("</html>"),
        };
        QCOMPARE(r.htmlLines, html);
    }

    void balancePrecisionFollowsTheOptions()
    {
        Program p({{true, QStringLiteral("A"), QString(), QString(), 12.5, true, 0}});
        const struct
        {
            int digits;
            const char *text;
        } cases[] = {{0, "12.5"}, {1, "13"}, {2, "12.50"}, {3, "12.5000"}};
        for (const auto &c : cases) {
            p.o.Digits = c.digits;
            QCOMPARE(BuildMailReport(p.ctx, p.o, false).plainLines,
                     QStringList{QStringLiteral("A              : ") + QLatin1String(c.text)});
        }
    }

    void onlyMarkedAccounts()
    {
        Program p({
            {true, QStringLiteral("богатый"), QString(), QString(), 500, true, 0},
            {true, QStringLiteral("бедный"), QString(), QString(), 1, true, 0},
            {true, QStringLiteral("скоро"), QString(), QString(), 500, true, 2},
            // Marked, but not monitored.
            {false, QStringLiteral("выключен"), QString(), QString(), 0, true, 0},
        });
        // true keeps only marked accounts. "бедный" is below the 2.5 balance limit and "скоро" is
        // within the TurnOff limit, while "выключен" is marked but not monitored.
        const MailReport r = BuildMailReport(p.ctx, p.o, true);
        QVERIFY(r.error.isEmpty());
        QCOMPARE(r.plainLines,
                 QStringList({QStringLiteral("бедный         : 1"), QStringLiteral("скоро          : 500")}));

        // No monitored account is marked: the reason, and nothing to send.
        p.o.cbMarkIfBalance = false;
        p.o.cbMarkIfTurnOff = false;
        const MailReport none = BuildMailReport(p.ctx, p.o, true);
        // With both markings off, the restricted report carries this error and no lines.
        QCOMPARE(none.error, QStringLiteral("\"Подсвеченных\" телефонов нет !"));
        QCOMPARE(none.accounts, 0);
        QVERIFY(none.htmlLines.isEmpty() && none.plainLines.isEmpty());
        // Without the restriction every monitored account is listed.
        QCOMPARE(BuildMailReport(p.ctx, p.o, false).accounts, 3);
    }

    void nothingMonitoredIsNothingToSend()
    {
        // With nothing monitored the report is empty but carries no error, unlike the restricted
        // report at 695.
        Program p({{false, QStringLiteral("A"), QString(), QString(), 1, true, 0}});
        const MailReport r = BuildMailReport(p.ctx, p.o, false);
        QVERIFY(r.error.isEmpty());
        QCOMPARE(r.accounts, 0);
        QVERIFY(r.plainLines.isEmpty());
    }

    void subject()
    {
        // The subject uses day-month-year and hour-minute with dashes, and drops the seconds:
        // 09:07:41 gives "09-07".
        QCOMPARE(MailSubject(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 41))), QStringLiteral("Balance 05-03-24 09-07"));
    }

    void bodyByTheChosenFormat()
    {
        Program p({{true, QStringLiteral("A"), QString(), QString(), 1, true, 0}});
        const MailReport r = BuildMailReport(p.ctx, p.o, false);
        // A page with an XML declaration and \r\n line breaks, for the full-page format.
        const auto page = [] {
            return QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>\r\n<html>\r\n<p>x</p>\r\n</html>");
        };

        // AsPlainText, set by Program, picks the plain lines and a non-HTML body.
        MailBody b = ChooseMailBody(r, p.o, page);
        QCOMPARE(b.html, false);
        QCOMPARE(b.lines, r.plainLines);

        p.o.AsPlainText = false;
        p.o.AsHtml = true;
        b = ChooseMailBody(r, p.o, page);
        QCOMPARE(b.html, true);
        QCOMPARE(b.lines, r.htmlLines);

        // The information page without its XML declaration.
        p.o.AsHtml = false;
        p.o.AsHtmlFull = true;
        // The page is split on its line breaks and its first line, the XML declaration, is
        // dropped.
        b = ChooseMailBody(r, p.o, page);
        QCOMPARE(b.html, true);
        QCOMPARE(b.lines,
                 QStringList({QStringLiteral("<html>"), QStringLiteral("<p>x</p>"), QStringLiteral("</html>")}));
        // Without a page to send, an error rather than an empty mail.
        QVERIFY_THROWS_EXCEPTION(SdmError, ChooseMailBody(r, p.o, {}));
    }

    // Failures before anything is sent: the automatic report only logs them, the settings
    // window's test only shows them; nothing to list is neither.
    void failuresBeforeSending()
    {
        // Marking is turned off in ctx.options itself, since the Send functions read those options
        // and not p.o.
        Program p({{true, QStringLiteral("A"), QString(), QString(), 500, true, 0}});
        p.ctx.options.cbMarkIfBalance = false;
        p.ctx.options.cbMarkIfTurnOff = false;
        const QString noMarked = QStringLiteral("\"Подсвеченных\" телефонов нет !");
        QString told = QStringLiteral("pending");
        // The automatic report passes the reason to the callback and also writes it to Errors.txt
        // with the prefix checked below.
        SendBalanceInfoToMail(p.ctx, true, MailChannel{}, [&](const QString &e) { told = e; });
        QCOMPARE(told, noMarked);
        QVERIFY2(p.errorsTxt().contains(QStringLiteral("Письмо с информацией о балансе не отправлено по причине: ")
                                        + noMarked),
                 qPrintable(p.errorsTxt()));

        // Errors.txt is emptied so the test-mail checks can show it writes nothing.
        sdmtest::writeBytes(p.ctx.path(QStringLiteral("Errors.txt")), QByteArray());
        TOptions edited = p.ctx.options;
        edited.SendOnlyRed = true;
        told = QStringLiteral("pending");
        // The test mail uses the edited options, not ctx.options. It reports the reason through
        // the callback only.
        SendTestMail(p.ctx, edited, MailChannel{}, [&](const QString &e) { told = e; });
        QCOMPARE(told, noMarked);
        // The full page asked for where no page can be built: wrapped with the routine's name.
        edited.SendOnlyRed = false;
        edited.AsPlainText = false;
        edited.AsHtmlFull = true;
        SendTestMail(p.ctx, edited, MailChannel{}, [&](const QString &e) { told = e; });
        // A full page is asked for but no page can be built, so the error reaches the callback
        // prefixed with the routine's name, and Errors.txt stays empty.
        QVERIFY2(told.startsWith(QStringLiteral("TfrmMain.SendBalanceInfoToMail -- > ")), qPrintable(told));
        QCOMPARE(p.errorsTxt(), QString());

        p.ctx.phones.editRow(1).Monitor = false;
        told = QStringLiteral("pending");
        // With nothing monitored the callback gets an empty text, replacing "pending", and nothing
        // is logged.
        SendBalanceInfoToMail(p.ctx, false, MailChannel{}, [&](const QString &e) { told = e; });
        QCOMPARE(told, QString());
        QCOMPARE(p.errorsTxt(), QString());
    }
};

QTEST_GUILESS_MAIN(TestMailReport)
#include "tst_mailreport.moc"
