// The page hand-off on the real Qt WebEngine against the operator simulator: each
// multi-page sequence to a completed record, the error kinds with their texts, the page
// limit, kinds without a parser, and a parser that raises. Every sequence runs with the
// program's real parsers.

#include "EngineTest.h"
#include "QueryFixture.h"

#include "accounts/UslugiOnStore.h"
#include "engine/EmbeddedBrowser.h"
#include "engine/PageDrivenSteps.h"
#include "engine/PageHandoffEngine.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <QtTest>

using namespace sdm;
using namespace sdmtest;

namespace {

// The message the record gets when a parser raises; the chained details go to Errors.txt instead.
const QString kUnrecognised = QStringLiteral("Произошла нераспознанная ошибка. Подробности см. в Errors.txt");
// The address passed with each page handed straight to the engine in directPages.
const QString kAnyAddress = QStringLiteral("http://127.0.0.1/any");
// Expected once the pages kept in the record pass fifteen; directPages and
// selfReloadingPageEndsAtThePageLimit both compare against it.
const QString kTooManyPages
    = QStringLiteral("Загружено слишком много страниц (>15). Возможно, Интернет-сервис некорректно работает!");

// Connection settings with no proxy, applied once for the process in initTestCase, so the browser
// talks to the local simulator directly.
TProxyOptions noProxy()
{
    TProxyOptions p;
    p.Proxy_Type = QStringLiteral("NoProxy");
    return p;
}

// Extends the test host with one built-in log-in address and a count of balance-table refreshes.
class HandoffHost : public TestHost
{
public:
    QString lightUrl;
    int refreshes = 0;
    // Only the short name "MgfML" gets an address: lightUrl, which only lightDialogue sets. Every
    // other name gets an empty string.
    QString BuiltInLoginUrl(const QString &shortName) override
    {
        return shortName == QStringLiteral("MgfML") ? lightUrl : QString();
    }
    // Counted so that tests can check that the balance table was refreshed at least once during
    // the query.
    void RefreshBalanceTable() override { ++refreshes; }
};

// The program around one query with the real hand-off.
struct HandoffFixture
{
    TempWorkDir work;
    RunFlags flags;
    TEngineState state;
    OperatorHosts hosts;
    std::unique_ptr<TLogger> log;
    std::unique_ptr<TErrorLog> errors;
    HandoffHost host;
    TestProcedures procedures;
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(10, 0))};
    // Members are initialised in declaration order, so flags, state, hosts, procedures and clock
    // already exist when ctx is built from them. The same holds for hctx and clock below.
    TQueryContext ctx{flags, state, hosts, procedures, clock};
    // The services store over UslugiOn.ini in the temporary folder; the MTS and Beeline tests
    // reread that file to see what the query wrote.
    UslugiOnStore services;
    HandoffContext hctx{clock};
    // Created in run() rather than here, so that parsers and settings a test puts into hctx
    // beforehand are in place when the engine is built.
    std::unique_ptr<PageHandoffEngine> handoff;

    // UslugiOnStore takes its file at construction, so it is set up in the initialiser list, after
    // work has been built.
    HandoffFixture() : services(work.file(QStringLiteral("UslugiOn.ini")))
    {
        log = std::make_unique<TLogger>(work.file(QStringLiteral("Saldomir.log.txt")), true);
        errors = std::make_unique<TErrorLog>(work.file(QStringLiteral("Errors.txt")));
        ctx.log = log.get();
        ctx.errors = errors.get();
        ctx.settings.DataFolder = work.path();
        // The query's time-out setting is text, here one minute.
        ctx.settings.TimeOutMinutes = QStringLiteral("1");
        hctx.kinds.hosts = &hosts;
        // Captures this and asks host at call time, so a lightUrl set after construction is still
        // seen.
        hctx.kinds.entryLoginUrl = [this](const QString &shortName) { return host.BuiltInLoginUrl(shortName); };
        hctx.services = &services;
        hctx.dataDir = work.path();
        // Every phone gets the alias "Рабочий", which demoQueryEndsInFullRecord expects in the
        // record.
        hctx.alias = [](int) { return QStringLiteral("Рабочий"); };
        // The local sites of the sequences.
        const QString local = QStringLiteral("127.0.0.1:%1").arg(sim().httpPort());
        // Host marks are host:port/path without a scheme. Pointing these two at the simulator
        // makes its /volga and /beecorp pages count as those operators' sites.
        hosts.setValue(QStringLiteral("SiteMgfVolga"), local + QStringLiteral("/volga"));
        hosts.setValue(QStringLiteral("SiteBeeRu"), local + QStringLiteral("/beecorp"));
    }

    // The entry has short name "ТЕСТ" and its log-in page at path on the simulator; the two names
    // are the form fields that receive the login and the password.
    void setEntry(const QString &path, const QString &loginName = QStringLiteral("login"),
                  const QString &passwName = QStringLiteral("password"))
    {
        host.entry = TIssaUrlInfo();
        host.entry.ShortName = QStringLiteral("ТЕСТ");
        host.entry.LongName = QStringLiteral("Тестовый оператор");
        host.entry.LoginURL = sim().url(path);
        host.entry.LoginName = loginName;
        host.entry.PasswName = passwName;
    }

    // The previous query's result in the record.
    void setPrevious()
    {
        // A failed query must leave these as they are. The tests compare against 55 and these
        // texts, and this one old page stays in front of the query's pages.
        TIssa &r = record();
        r.Balance = Money::fromDouble(55);
        r.TarifPlan = QStringLiteral("Прежний тариф");
        r.UslugiOn = QStringLiteral("прежние услуги");
        r.Pages = QStringList{QStringLiteral("страница прошлого раунда")};
    }

    // run() always asks for phone ID 1, so its record is issas[1].
    TIssa &record() { return host.issas[1]; }

    // The tests read the record as soon as this returns, so RequestInfoForPhoneID(1, 0) has ended
    // the whole query by then, including its browser loads.
    void run()
    {
        handoff = std::make_unique<PageHandoffEngine>(hctx);
        ctx.handoff = handoff.get();
        QuerySession wb(host, ctx);
        wb.RequestInfoForPhoneID(1, 0);
    }

    // Both read from the temporary folder; a missing or unreadable file gives an empty string.
    QString errorsTxt() const { return readText(QStringLiteral("Errors.txt")); }
    QString activityLog() const { return readText(QStringLiteral("Saldomir.log.txt")); }
    QString readText(const QString &name) const
    {
        QString text;
        return readTextFile(work.file(name), &text) ? text : QString();
    }
};

// Requests to one path since init() emptied the simulator's log, so the count covers the current
// row only.
int requestCount(const QString &path) { return sim().requestsTo(path).size(); }

} // namespace

class TestHandoffEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        SDM_START_SIMULATOR();
        // Applied through a static call once, before any session exists, so every query in this
        // process goes without a proxy.
        QuerySession::ApplyConnectionSettings(noProxy());
    }

    // Runs before every row, so the request counts and paths seen by each row are its own.
    void init() { sim().clearRequests(); }

    // The demo site: its own log-in page (kind 59) and a tray answer read in full; a wrong
    // password leaves the previous result.
    void demoQueryEndsInFullRecord_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("login");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("error");
        QTest::newRow("demo") << "/demo/login.html"
                              << "9001112233" << 250.75 << QString();
        QTest::newRow("demo2 session") << "/demo2/login.html"
                                       << "9001112233" << 1250.75 << QString();
        // This row changes the login, not the password, and the demo site refuses it. 55 is the
        // balance setPrevious left.
        QTest::newRow("wrong password") << "/demo/login.html"
                                        << "9000000000" << 55.0 << "Неверный логин или пароль";
    }
    void demoQueryEndsInFullRecord()
    {
        QFETCH(QString, path);
        QFETCH(QString, login);
        QFETCH(double, balance);
        QFETCH(QString, error);
        HandoffFixture f;
        // The built-in marks: the demo answer must be known without any override.
        f.hosts = OperatorHosts();
        f.setEntry(path);
        f.host.login = login;
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, error);
        QCOMPARE(r.Balance, Money::fromDouble(balance));
        QCOMPARE(r.Success, error.isEmpty());
        if (error.isEmpty()) {
            // A finished query returns to RequestIdle; the failure row ends in RequestFailedUser
            // instead, with the old tariff kept.
            QCOMPARE(r.RequestState, quint8(RequestIdle));
            QCOMPARE(r.UserName, QStringLiteral("Иванов Иван Иванович"));
            QCOMPARE(r.TarifPlan, QStringLiteral("Демо Старт"));
            QCOMPARE(r.LicSchet, QStringLiteral("100200300"));
            QCOMPARE(r.PhoneNumber, login);
            QCOMPARE(r.Alias, QStringLiteral("Рабочий"));
            QVERIFY(r.LastQueryTime > 0);
            // The program's log-in page is not kept; the answer is, as raw text.
            QCOMPARE(r.Pages.size(), 2);
            QVERIFY(r.Pages.last().startsWith(QStringLiteral("<pre>")));
            QVERIFY(!r.Pages.join(QString()).contains(QStringLiteral("Submit Form For Saldomir")));
        } else {
            QCOMPARE(r.RequestState, quint8(RequestFailedUser));
            QCOMPARE(r.TarifPlan, QStringLiteral("Прежний тариф"));
        }
    }

    // ISSA-type log-in form (26) to a tray answer; the same after a page asking to wait (69).
    void issaLoginToTrayAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("log-in form") << "/issa/login.html";
        QTest::newRow("wait, then form") << "/issa/wait.html";
    }
    void issaLoginToTrayAnswer()
    {
        QFETCH(QString, path);
        HandoffFixture f;
        // The ISSA-type form names its fields mobnum and pass; the check below finds the login in
        // the body under mobnum.
        f.setEntry(path, QStringLiteral("mobnum"), QStringLiteral("pass"));
        f.host.login = QStringLiteral("9161234567");
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QString());
        QVERIFY(r.Success);
        QCOMPARE(r.Balance, Money::fromDouble(321.45));
        // Exactly one POST to the tray answer in both rows, so the wait page does not cause a
        // second log-in.
        const auto posts = sim().requestsTo(QStringLiteral("/volga/ROBOTS/SC_TRAY_INFO"));
        QCOMPARE(posts.size(), 1);
        QVERIFY(posts.first().body.contains("mobnum=9161234567"));
        // The balance table must have been redrawn at least once during the query.
        QVERIFY(f.host.refreshes >= 1);
    }

    // A parser that raises: the completion still runs and keeps the previous result, the
    // query ends at once, and the chained message reaches Errors.txt.
    void parserThatRaisesStillCompletesTheRecord()
    {
        HandoffFixture f;
        f.setEntry(QStringLiteral("/issa/login.html"), QStringLiteral("mobnum"), QStringLiteral("pass"));
        f.host.login = QStringLiteral("9161234567");
        f.setPrevious();
        // The replacement parser clears the record and writes 999 before raising. Finding 55 and
        // the old tariff afterwards shows that the completion puts the previous result back,
        // overriding whatever the parser left.
        f.hctx.parsers.Set(QStringLiteral("ParseBalance_MegafonVolga_XML"), [](const TParseInput &, TIssa &r) {
            ClearIssa(r);
            r.Balance = Money::fromDouble(999);
            throw SdmError(QStringLiteral("Parser.Read -- > сбой разбора"));
        });
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.Balance, Money::fromDouble(55));
        QCOMPARE(r.TarifPlan, QStringLiteral("Прежний тариф"));
        QVERIFY(!r.Success);
        QCOMPARE(r.RequestState, quint8(RequestFailedPassing));
        QCOMPARE(r.ErrorMsg, kUnrecognised);
        QVERIFY(f.host.refreshes >= 1);
        const QString errors = f.errorsTxt();
        // The handler's name is put in front of the parser's own chain, joined by " -- > ", before
        // the text reaches Errors.txt.
        QVERIFY2(errors.contains(QStringLiteral("TfrmWB.ProcessReceiveDocument -- > Parser.Read -- > сбой разбора")),
                 qPrintable(errors));
    }

    // A user-defined operator's page goes to its rules: values complete the record; a rule
    // that matches nothing or does not compile fails the query with its line, and the
    // previous results stay.
    void customOperatorPage_data()
    {
        QTest::addColumn<QString>("balanceRegExpr");
        QTest::addColumn<QString>("error");
        // An empty expression in this row means the Balance rule works by its markers; in the
        // other rows the expression replaces them, and the message starts with the field name.
        QTest::newRow("values") << QString() << QString();
        QTest::newRow("matches nothing")
            << "Остаток: (\\d+)"
            << "Balance: Регулярное выражение \"Остаток: (\\d+)\" не удалось применить к тексту";
        QTest::newRow("does not compile") << "Баланс: (\\d+"
                                          << "Balance: Ошибка в регулярном выражении \"Баланс: (\\d+\"";
    }
    void customOperatorPage()
    {
        QFETCH(QString, balanceRegExpr);
        QFETCH(QString, error);
        HandoffFixture f;
        // With no log-in address in the entry, short name and region "Custom" send the query to
        // the definition in host.custom.
        f.host.entry = TIssaUrlInfo();
        f.host.entry.ShortName = QStringLiteral("Custom");
        f.host.region = QStringLiteral("Custom");
        f.host.login = QStringLiteral("9167654321");
        f.host.password = QStringLiteral("simple");
        TCustomOperator &op = f.host.custom;
        op.URL = sim().url(QStringLiteral("/custom/balance"));
        op.QueryString = QStringLiteral("login=[login]&password=[password]");
        op.Balance.Enabled = true;
        // IsRegExpr is on only when the row gives an expression, so the "values" row reads the
        // balance between "Баланс: <b>" and "</b>".
        op.Balance.IsRegExpr = !balanceRegExpr.isEmpty();
        op.Balance.RegExpr = balanceRegExpr;
        op.Balance.StrBefore = QStringLiteral("Баланс: <b>");
        op.Balance.StrAfter = QStringLiteral("</b>");
        op.AnyStr.Enabled = true;
        op.AnyStr.StrBefore = QStringLiteral("Тариф: <i>");
        op.AnyStr.StrAfter = QStringLiteral("</i>");
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        if (error.isEmpty()) {
            QVERIFY2(r.Success, qPrintable(r.ErrorMsg));
            QCOMPARE(r.Balance, Money::fromDouble(-17));
            QCOMPARE(r.AnyString, QStringLiteral("Должник"));
            QCOMPARE(r.RequestState, quint8(RequestIdle));
        } else {
            QVERIFY(!r.Success);
            // startsWith, because the message goes on after the quoted expression.
            QVERIFY2(r.ErrorMsg.startsWith(error), qPrintable(r.ErrorMsg));
            QCOMPARE(r.Balance, Money::fromDouble(55));
            QCOMPARE(r.TarifPlan, QStringLiteral("Прежний тариф"));
            QCOMPARE(r.RequestState, quint8(RequestFailedPassing));
        }
    }

    // Parsers that count pages get this query's pages only, even though the record keeps
    // the previous round's page in front of them (as the request cycle leaves it): UTEL
    // reads its third page, Skype wants more than two.
    void parsersCountThisQuerysPages_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("balance");
        // Pages are handed over with the parser's tag instead of being fetched: UTEL finds its
        // balance on the third page; Skype needs more than two pages, so two give its error and
        // keep 55.
        QTest::newRow("UTEL third page") << "UTEL"
                                         << QStringList{"<body><form>PIN</form></body>", "<body>Загрузка...</body>",
                                                        "<body><td id=\"balancefornumber\">-15.75 руб.</td></body>"}
                                         << QString() << -15.75;
        QTest::newRow("Skype two pages are too few")
            << "SKYPE" << QStringList{"<body>Sign in</body>", "<body><span class=\"first\">$7.50</span></body>"}
            << "Ошибка при запросе баланса. Проверьте логин и пароль" << 55.0;
    }
    void parsersCountThisQuerysPages()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, pages);
        QFETCH(QString, error);
        QFETCH(double, balance);
        HandoffFixture f;
        // "/never" is not fetched. The start hook below returns true, so the program's own request
        // choice never runs.
        f.setEntry(QStringLiteral("/never"));
        f.setPrevious();
        // The hook appends each page after the previous round's page, then passes the tag as the
        // address with empty html and text, which is how the parser gets picked.
        f.procedures.start = [&](QuerySession &wb) {
            for (const QString &page : pages)
                wb.AddLoadedPage(wb.Issa().Pages, page);
            wb.ProcessReceiveDocument(QString(), QString(), tag);
            return true;
        };
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, error);
        QCOMPARE(r.Balance, Money::fromDouble(balance));
        // The record itself still shows the earlier page first.
        QCOMPARE(r.Pages.size(), pages.size() + 1);
        // The old page is still first, so the parsers counted from this query's first page, not
        // from the record's first page.
        QCOMPARE(r.Pages.first(), QStringLiteral("страница прошлого раунда"));
    }

    // Error pages end the query with their texts; the previous result stays.
    void errorKinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("state");
        // Each path is a simulator page of one error kind; state is the RequestState the record
        // must end in, compared as an int.
        QTest::newRow("84 over a log-in form") << "/handoff/page/server-error"
                                               << "Internal Server Error" << 2;
        QTest::newRow("85") << "/handoff/page/unavailable"
                            << "система временно недоступна" << 2;
        QTest::newRow("86") << "/handoff/page/unknown?is_account=1"
                            << "Неопознанная ошибка. Просмотрите загруженные страницы." << 2;
        QTest::newRow("87") << "/handoff/page/auth-error"
                            << "Ошибка аутентификации" << 3;
        QTest::newRow("88 page's own text") << "/handoff/page/own-error"
                                            << "Лицевой счёт закрыт" << 3;
        QTest::newRow("88 no balance") << "/handoff/page/no-balance"
                                       << "Баланс не доступен" << 3;
        QTest::newRow("89") << "/handoff/page/session?function=balance"
                            << "Время сеанса истекло" << 2;
        QTest::newRow("91") << "/handoff/xml-broken"
                            << "Ошибка в XML ответе." << 2;
        QTest::newRow("92") << "/handoff/page/wrong-password"
                            << "Пароль неверен!" << 3;
        QTest::newRow("93") << "/handoff/page/blocked"
                            << "Пользователь заблокирован!" << 3;
        // This kind leaves ErrorMsg empty, yet the query still fails with state 2.
        QTest::newRow("71 session ended") << "/handoff/page/session-ended" << QString() << 2;
    }
    void errorKinds()
    {
        QFETCH(QString, path);
        QFETCH(QString, error);
        QFETCH(int, state);
        HandoffFixture f;
        f.setEntry(path);
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, error);
        QCOMPARE(int(r.RequestState), state);
        // In every row the previous balance survives the failure.
        QCOMPARE(r.Balance, Money::fromDouble(55));
        QVERIFY(!r.Success);
    }

    // Pages handed over directly: the time-out already fired (90), a procedure's permanent
    // error (88), the page limit.
    void directPages_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("timerOn");
        QTest::addColumn<int>("keptBefore");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("address");
        const QString plain = QStringLiteral("<html><body><p>страница</p></body></html>");
        // timerOn false means the time-out has already fired, so even a plain page ends the query
        // with the session-expired text.
        QTest::newRow("90 after the time-out")
            << plain << plain << false << 1 << "Время сеанса истекло" << 2 << true << kAnyAddress;
        // With the time-out already fired, a server-error page still gets its own text rather than
        // the time-out's.
        QTest::newRow("90 loses to 84") << "<p>Internal Server Error</p>" << QString() << false << 1
                                        << "Internal Server Error" << 2 << true << kAnyAddress;
        // The html is the marker and the text is the message. The engine reports that text and
        // ends with state 3 while the timer still runs.
        QTest::newRow("permanent error") << "PermanentError"
                                         << "Номер не обслуживается" << true << 1 << "Номер не обслуживается" << 3
                                         << true << kAnyAddress;
        // 14 kept pages plus this one make 15, which is allowed: no error, state 1, and the query
        // is not done. With 15 kept, this page makes 16 and hits the limit.
        QTest::newRow("15 kept pages") << plain << plain << true << 14 << QString() << 1 << false << kAnyAddress;
        QTest::newRow("16 kept pages")
            << plain << plain << true << 15
            << "Загружено слишком много страниц (>15). Возможно, Интернет-сервис некорректно работает!" << 3 << true
            << kAnyAddress;
    }
    void directPages()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QFETCH(bool, timerOn);
        QFETCH(int, keptBefore);
        QFETCH(QString, error);
        QFETCH(int, state);
        QFETCH(bool, done);
        QFETCH(QString, address);
        HandoffFixture f;
        f.setPrevious();
        // setPrevious left one page; clearing it first makes the kept count exactly keptBefore.
        f.record().Pages.clear();
        for (int i = 0; i < keptBefore; ++i)
            f.record().Pages << QStringLiteral("страница %1").arg(i);
        // No run() here: the session is built by hand, and its phone ID, login and running state
        // are set as a started query would leave them.
        f.record().RequestState = RequestRunning;
        PageHandoffEngine handoff(f.hctx);
        QuerySession wb(f.host, f.ctx);
        wb.state().CurrentPhoneID = 1;
        wb.state().QueryEntry.Login = f.host.login;
        if (timerOn)
            wb.TimeOutTimer().start(60000);
        // Called on the engine directly, not through ctx.handoff, so only this one page is
        // handled.
        handoff.ProcessReceiveDocument(wb, html, text, address);
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, error);
        QCOMPARE(int(r.RequestState), state);
        QCOMPARE(wb.state().QueryDone, done);
        QCOMPARE(r.Balance, Money::fromDouble(55));
        // The page is kept in every row, including the rows where it ends the query.
        QCOMPARE(r.Pages.size(), keptBefore + 1);
    }

    // A page that reloads itself at once: each load is handled after the one before, none
    // inside another's waits, so the loads reach the hand-off and the page limit ends the
    // query (nested handlers never got there: the time-out or a full stack ended it).
    void selfReloadingPageEndsAtThePageLimit()
    {
        HandoffFixture f;
        f.setEntry(QStringLiteral("/loop/reload.html"));
        f.setPrevious();
        // Pages kept before the query count towards the limit: four loads reach it.
        while (f.record().Pages.size() < 12)
            f.record().Pages << QStringLiteral("страница прошлого раунда");
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, kTooManyPages);
        QCOMPARE(r.RequestState, quint8(RequestFailedUser));
        QCOMPARE(r.Balance, Money::fromDouble(55));
        // Twelve pages before the query plus four loads of the reloading page make 16, the first
        // count over 15.
        QCOMPARE(r.Pages.size(), 16);
        QVERIFY(r.Pages.last().contains(QStringLiteral("/loop/reload.html")));
        // Each handler ends before the next one starts.
        int running = 0;
        // Counts handlers open at once from the activity log. Each load line opens one and each
        // DocumentComplete exit line closes it, so a second load line before a close fails the
        // check.
        for (const QString &line : f.activityLog().split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("Загружен URL (1): ")))
                QVERIFY2(++running == 1, qPrintable(line));
            else if (line.contains(QStringLiteral("Выходим из метода DocumentComplete")))
                --running;
        }
    }

    // A log-in form that keeps coming back, the ISSA-type form (26) and the page prepared for
    // the program (59), gets the password twice; then the query ends with its own message and
    // keeps the previous result.
    void repeatedLoginFormGetsThePasswordTwice_data()
    {
        // The form column picks the simulator's /relogin page; the field names are those that
        // page's form uses.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("loginName");
        QTest::addColumn<QString>("passwName");
        QTest::newRow("26") << "issa"
                            << "mobnum"
                            << "pass";
        QTest::newRow("59") << "program"
                            << "login"
                            << "password";
    }
    void repeatedLoginFormGetsThePasswordTwice()
    {
        QFETCH(QString, form);
        QFETCH(QString, loginName);
        QFETCH(QString, passwName);
        HandoffFixture f;
        f.setEntry(QStringLiteral("/relogin/%1.html").arg(form), loginName, passwName);
        f.setPrevious();
        f.run();
        // Exactly two posts, each with the fixture host's default password "demo" under the form's
        // password field.
        const auto posts = sim().requestsTo(QStringLiteral("/relogin/post"));
        QCOMPARE(posts.size(), 2);
        for (const auto &post : posts)
            QVERIFY2(post.body.contains(QStringLiteral("%1=demo").arg(passwName).toLatin1()), post.body.constData());
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QStringLiteral("Пароль отправлен дважды, вход не выполнен: вероятно, неверный пароль "
                                            "или сайт изменился"));
        QCOMPARE(r.RequestState, quint8(RequestFailedUser));
        QCOMPARE(r.Balance, Money::fromDouble(55));
        QCOMPARE(r.TarifPlan, QStringLiteral("Прежний тариф"));
    }

    // MTS assistant: welcome (27) -> account status (28) -> services (65), the services list
    // kept in UslugiOn.ini; services not due: parsed at the account status, services kept
    // from before; the balance taken from the first page.
    void mtsAssistant_data()
    {
        // By the row names, 0 turns services off, and both 1 and 2 make them due unless they were
        // already fetched today.
        QTest::addColumn<int>("cbUslugiOn");
        QTest::addColumn<bool>("requestedToday");
        QTest::addColumn<bool>("fromFirstPage");
        QTest::addColumn<QStringList>("visited");
        QTest::addColumn<bool>("servicesStored");
        const QString welcome = QStringLiteral("/mts/selfcare/welcome.aspx");
        const QString status = QStringLiteral("/mts/selfcare/account-status.aspx");
        const QString services = QStringLiteral("/mts/selfcare/product-view.aspx");
        QTest::newRow("services due") << 1 << false << false << QStringList{welcome, status, services} << true;
        QTest::newRow("services greyed, due") << 2 << false << false << QStringList{welcome, status, services} << true;
        QTest::newRow("services fetched today") << 1 << true << false << QStringList{welcome, status} << false;
        QTest::newRow("services off") << 0 << false << false << QStringList{welcome, status} << false;
        QTest::newRow("balance from first page") << 1 << false << true << QStringList{welcome} << false;
    }
    void mtsAssistant()
    {
        QFETCH(int, cbUslugiOn);
        QFETCH(bool, requestedToday);
        QFETCH(bool, fromFirstPage);
        QFETCH(QStringList, visited);
        QFETCH(bool, servicesStored);
        HandoffFixture f;
        f.setEntry(QStringLiteral("/mts/selfcare/welcome.aspx"));
        f.setPrevious();
        f.hctx.settings.cbUslugiOn = cbUslugiOn;
        f.hctx.settings.mtsGetBalanceFromFirstPage = fromFirstPage;
        // A list stored with the clock's current time counts as fetched today, so the services
        // page is skipped and this list stays.
        if (requestedToday)
            f.services.storeServices(f.host.login, QStringLiteral("вчерашний список"), f.clock.now());
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QString());
        QVERIFY(r.Success);
        QCOMPARE(r.Balance, Money::fromDouble(150.25));
        QStringList paths;
        // The /mts/ paths in request order, compared as an exact list, so an extra, missing or
        // reordered page fails the row.
        for (const SimRequest &q : sim().requests())
            if (q.path.startsWith(QStringLiteral("/mts/")))
                paths << q.path;
        QCOMPARE(paths, visited);

        // A second store reads the file afresh, so the checks see what the query wrote to disk.
        UslugiOnStore reread(f.work.file(QStringLiteral("UslugiOn.ini")));
        reread.load();
        if (servicesStored) {
            QCOMPARE(
                reread.services(f.host.login),
                QStringLiteral("<Services format=\"MTS\">\r\n"
                               "<S><Name>Мобильный интернет</Name><DateOn>01.02.2025</DateOn><Cost>0</Cost></S>\r\n"
                               "<S><Name>Кто звонил</Name><DateOn>15.03.2025</DateOn><Cost>1.5</Cost></S>\r\n"
                               "</Services>"));
            QCOMPARE(reread.lastRequest(f.host.login).date(), f.clock.now().date());
            QCOMPARE(r.UslugiOnText, QString()); // the list lives in the store
            QCOMPARE(r.UslugiOn, QStringLiteral("1.50 [1/02]"));
        } else {
            // A page without services does not wipe the last known list.
            QCOMPARE(r.UslugiOn, QStringLiteral("прежние услуги"));
            // A list stored earlier today stays; otherwise the store holds nothing for this login.
            QCOMPARE(reread.services(f.host.login), requestedToday ? QStringLiteral("вчерашний список") : QString());
        }
    }

    // The assistant's balance drawn by its scripts seconds after the page: polled until it
    // shows, the intermediate page kept; without page scripts the query ends with the
    // scripting message.
    void mtsDynamicBalance_data()
    {
        QTest::addColumn<bool>("scripts");
        QTest::addColumn<QString>("error");
        QTest::newRow("balance appears") << true << QString();
        QTest::newRow("scripts off")
            << false
            << "В настройках браузера Internet Explorer выключена поддержка JavaScript (Активные сценарии)!\r\n"
               "Сервис->Свойства обозревателя->Безопасность->Другой->Сценарии->Активные сценарии";
    }
    void mtsDynamicBalance()
    {
        QFETCH(bool, scripts);
        QFETCH(QString, error);
        HandoffFixture f;
        // The query starts on an account-status page whose balance the page's scripts draw only
        // later.
        f.setEntry(QStringLiteral("/mtsdyn/selfcare/account-status.aspx"));
        f.setPrevious();
        if (!scripts) {
            // Switches page scripts off and returns false, so the program's request choice still
            // starts the query.
            f.procedures.start = [](QuerySession &wb) {
                wb.SetScriptsEnabled(false);
                return false;
            };
        }
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, error);
        if (scripts) {
            QCOMPARE(r.Balance, Money::fromDouble(150.25));
            // The page as it was before its balance showed is kept too.
            QVERIFY(r.Pages.size() >= 3);
            // Index 0 is the previous round's page from setPrevious, so index 1 is this query's
            // first page, still loading.
            QVERIFY(r.Pages.at(1).contains(QStringLiteral("Загрузка...")));
            QVERIFY(!r.Pages.last().contains(QStringLiteral("Загрузка...")));
        } else {
            QCOMPARE(r.RequestState, quint8(RequestFailedUser));
            QCOMPARE(r.Balance, Money::fromDouble(55));
        }
    }

    // MTS Belarus: the tariffs page is fetched beside the account-status page when the
    // blocking status is wanted, and the parser reads both as one page.
    void mtsBelarusTariffs_data()
    {
        QTest::addColumn<bool>("byBlockStatus");
        QTest::newRow("blocking status wanted") << true;
        QTest::newRow("not wanted") << false;
    }
    void mtsBelarusTariffs()
    {
        QFETCH(bool, byBlockStatus);
        HandoffFixture f;
        // Only this test sets the Belarus mark, here a full simulator address with a scheme.
        f.hosts.setValue(QStringLiteral("SiteMtsBy"), sim().url(QStringLiteral("/mtsby")));
        f.setEntry(QStringLiteral("/mtsby/account-status.aspx"));
        f.hctx.settings.byBlockStatus = byBlockStatus;
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QString());
        QCOMPARE(r.Balance, Money::fromDouble(12.34));
        // The tariffs page is fetched exactly once with the setting on, and not at all with it
        // off.
        QCOMPARE(requestCount(QStringLiteral("/mtsby/tariffs-and-services.aspx")), byBlockStatus ? 1 : 0);
        // The blocking status comes from the tariffs page, so it stays empty when that page is not
        // fetched.
        QCOMPARE(r.BlockStatus, byBlockStatus ? QStringLiteral("заблокирован") : QString());
    }

    // Light self-service: entry (15) -> input (17) -> menu (16) -> tariff (18, parsed);
    // the site's own error text ends the query.
    void lightDialogue_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("to the tariff page") << "demo" << QString();
        QTest::newRow("refused") << "wrong"
                                 << "Неверный пароль";
    }
    void lightDialogue()
    {
        QFETCH(QString, password);
        QFETCH(QString, error);
        HandoffFixture f;
        // The built-in log-in address asked for "MgfML" now points at the simulator's /light/
        // site.
        f.host.lightUrl = sim().url(QStringLiteral("/light/"));
        f.setEntry(QStringLiteral("/light/"));
        f.host.password = password;
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, error);
        const auto posts = sim().requestsTo(QStringLiteral("/light/menu.html"));
        QCOMPARE(posts.size(), 1);
        // Both rows reach the menu with the login posted as user_input_1; only the password
        // differs.
        QVERIFY(posts.first().body.contains("user_input_1=9001112233"));
        if (error.isEmpty()) {
            QVERIFY(r.Success);
            // The values between the comment markers of the document the browser holds;
            // the date is 49 days and 14 hours after the query's time.
            QCOMPARE(r.Balance, Money::fromDouble(42.10));
            QCOMPARE(r.TarifPlan, QStringLiteral("Лайт"));
            QCOMPARE(r.BeeExpired, QStringLiteral("2027-01-31"));
            // Whole days only: from 12.12.2026 10:00 to the start of 31.01.2027 is 49 days and 14
            // hours, which gives 49.
            QCOMPARE(r.TurnOff, 49);
            QCOMPARE(requestCount(QStringLiteral("/light/tarif.html")), 1);
        } else {
            QCOMPARE(r.RequestState, quint8(RequestFailedUser));
            QCOMPARE(r.Balance, Money::fromDouble(55));
        }
    }

    // MGTS: an ISSA-type form (26), then the account page (4) read as the second page of
    // this query; Skylink Kuban: the log-in lands on index.php?Action=Default, from where the
    // engine asks for the statistics page (64).
    void mgtsAndKuban_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("loginStr");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("lastPath");
        // lastPath is the page each row must request exactly once: the MGTS account page, or the
        // Kuban site's root.
        QTest::newRow("MGTS") << "/pstn/login.html" << QString() << 1234.56 << "/pstn/MGTS/account.html";
        QTest::newRow("Skylink Kuban") << "/skykr/login"
                                       << "login=<%PhoneNumber%>&password=<%Password%>" << 345.67 << "/";
    }
    void mgtsAndKuban()
    {
        QFETCH(QString, path);
        QFETCH(QString, loginStr);
        QFETCH(double, balance);
        QFETCH(QString, lastPath);
        HandoffFixture f;
        // The Kuban site's mark is a host, here the simulator's: any page of it would match.
        if (!loginStr.isEmpty())
            f.hosts.setValue(QStringLiteral("SiteSkyKuban"), QStringLiteral("127.0.0.1:%1").arg(sim().httpPort()));
        f.setEntry(path, QStringLiteral("mobnum"), QStringLiteral("pass"));
        // The Kuban row logs in with a query string whose placeholders take the phone and the
        // password; MGTS leaves it empty and fills the form fields.
        f.host.entry.LoginStr = loginStr;
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QString());
        QVERIFY(r.Success);
        QCOMPARE(r.Balance, Money::fromDouble(balance));
        QCOMPARE(requestCount(lastPath), 1);
    }

    // The regional sites read line by line, each told by its host mark or a mark in the page,
    // to a completed record through the browser (the pages are in the browser's form).
    void regionalPages_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("hostMark"); // pointed at the site; none: the page tells
        QTest::addColumn<double>("balance");
        QTest::newRow("Megafon Siberia") << "mgfsib" << QString() << 87.65;
        QTest::newRow("Megafon Far East") << "mgfdv"
                                          << "SiteMgfDV" << 345.67;
        QTest::newRow("Megafon Povolzhye") << "mgsm"
                                           << "SiteMgsm" << 56.78;
        QTest::newRow("Megafon Centre") << "mgfcenter"
                                        << "SiteMgfCenter" << -45.5;
        QTest::newRow("Megafon South") << "mgfcentershop"
                                       << "SiteMgfCenterShop" << 123.4;
        QTest::newRow("Megafon North-West") << "mgfnorth" << QString() << 234.56;
        QTest::newRow("MTS Alania") << "alania" << QString() << 123.45;
        QTest::newRow("MTS Tatarstan") << "tatarstan"
                                       << "SiteMtsTatarstan" << 150.75;
        QTest::newRow("Skylink (SkyE)") << "skye" << QString() << 1234.5;
        QTest::newRow("Beeline, old page") << "bee" << QString() << 150.25;
    }
    void regionalPages()
    {
        QFETCH(QString, site);
        QFETCH(QString, hostMark);
        QFETCH(double, balance);
        HandoffFixture f;
        if (!hostMark.isEmpty())
            f.hosts.setValue(hostMark, QStringLiteral("127.0.0.1:%1/region/%2").arg(sim().httpPort()).arg(site));
        f.setEntry(QStringLiteral("/region-login/%1").arg(site), QStringLiteral("mobnum"), QStringLiteral("pass"));
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QString());
        QVERIFY(r.Success);
        // Compared as double, since the rows give plain numbers such as -45.5.
        QCOMPARE(r.Balance.toDouble(), balance);
        QVERIFY2(!r.UserName.isEmpty(), "the account page's other lines are read too");
    }

    // Beeline corporate with the real parsers: log-in (73) -> menu (74) -> filter (75) ->
    // financial information (81) -> balance (82) with the unbilled-calls pages; prepaid:
    // 77 -> 79 -> 80 -> 78 with services, or straight to the balance with "balance only".
    void beelineCorporate_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("onlyBalance");
        QTest::addColumn<QStringList>("visited");
        QTest::addColumn<QStringList>("notVisited");
        // Each expected entry is name=value for a non-empty or non-zero field; both lists are
        // sorted before comparing, so the order in a row does not matter.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("contract") << "9051112233" << false
                                  << QStringList{"/beecorp/OnLoadSubscriberProfileFilterAction.do",
                                                 "/beecorp/loadUnbilledAction.do", "/beecorp/unusedInclusive.do",
                                                 "/beecorp/logout.do"}
                                  << QStringList{"/beecorp/vip/prepaid/refreshedPrepaidBalance.jsp"}
                                  << QStringList{
                                         "Balance=777.7", "LicSchet=248123456",          "Minutes=95",
                                         "SMS=40",        "TarifPlan=Корпоративный 500", "UserName=ООО Ромашка"};
        QTest::newRow("prepaid with services")
            << "9035550000" << false
            << QStringList{"/beecorp/vip/prepaid/refreshedPrepaidBalance.jsp",
                           "/beecorp/VIPLoadPrepaidCtnFinancialInfoAction.do",
                           "/beecorp/VIPLoadPrepaidCtnServiceManagementAction.do"}
            << QStringList{"/beecorp/navigateMenu.do"}
            << QStringList{"Balance=88.8",         "BlockStatus=Активен",  "Currenc=Рубли",
                           "Internet=1024.5",      "LicSchet=310012345",   "SMS=25",
                           "TarifPlan=Мой Билайн", "UserName=Петров Пётр", "UslugiOn=(0/3.5) [1/2]"};
        QTest::newRow("prepaid, balance only")
            << "9035550000" << true << QStringList{"/beecorp/vip/prepaid/refreshedPrepaidBalance.jsp"}
            << QStringList{"/beecorp/VIPLoadPrepaidCtnFinancialInfoAction.do"}
            << QStringList{"Balance=88.8",         "BlockStatus=Активен",  "Currenc=Рубли",
                           "Internet=1024.5",      "LicSchet=310012345",   "SMS=25",
                           "TarifPlan=Мой Билайн", "UserName=Петров Пётр", "UslugiOn=прежние услуги"};
        // The older design's profile page (76) on the three sites.
        const QStringList profile{"/beecorp/SubscriberProfileFilterSwitchingAction.do", "/beecorp/logout.do"};
        // The profile rows must not reach the unbilled-calls page that the contract row visits.
        const QStringList noBalancePage{"/beecorp/loadUnbilledAction.do"};
        QTest::newRow("profile, Ukrainian site")
            << "380501234567" << false << profile << noBalancePage
            << QStringList{"Balance=1234.56",     "BeeExpired=31.12.2026", "BlockStatus=Активний",
                           "Internet=150.5",      "LicSchet=248123456",    "TarifPlan=Бізнес Оптимальний",
                           "UserName=ООО Ромашка"};
        QTest::newRow("profile, Kazakh site")
            << "77011234567" << false << profile << noBalancePage
            << QStringList{"Balance=-2500", "BlockStatus=Активен", "LicSchet=248123456",
                           "TarifPlan=Корпоративный Казахстан", "UserName=ООО Ромашка"};
        QTest::newRow("profile, Russian site")
            << "9061234567" << false << profile << noBalancePage
            << QStringList{"Balance=15.2",        "BeeExpired=01.01.2027", "BlockStatus=Заблокирован",
                           "Internet=2048",       "LicSchet=248123456",    "TarifPlan=Бизнес Безлимит",
                           "UserName=ООО Ромашка"};
    }
    void beelineCorporate()
    {
        QFETCH(QString, login);
        QFETCH(bool, onlyBalance);
        QFETCH(QStringList, visited);
        QFETCH(QStringList, notVisited);
        QFETCH(QStringList, expected);
        HandoffFixture f;
        f.setEntry(QStringLiteral("/beecorp/login.html"));
        f.host.login = login;
        f.setPrevious();
        f.hctx.settings.beelineOnlyBalance = onlyBalance;
        // Services are due in every row, but only the prepaid row without "balance only" stores a
        // list.
        f.hctx.settings.cbUslugiOn = 1;
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QString());
        QVERIFY(r.Success);
        for (const QString &path : visited)
            QVERIFY2(requestCount(path) >= 1, qPrintable(path));
        for (const QString &path : notVisited)
            QVERIFY2(requestCount(path) == 0, qPrintable(path));
        QStringList got;
        // Empty texts and zero numbers are left out, so a field expected to be empty is checked by
        // its absence. Numbers print with up to 15 significant digits: 1024.5 as "1024.5", -2500
        // as "-2500".
        auto text = [&](const char *name, const QString &v) {
            if (!v.isEmpty())
                got << QString::fromLatin1(name) + QLatin1Char('=') + v;
        };
        auto number = [&](const char *name, double v) {
            if (v != 0)
                got << QString::fromLatin1(name) + QLatin1Char('=') + QString::number(v, 'g', 15);
        };
        number("Balance", r.Balance.toDouble());
        text("BeeExpired", r.BeeExpired);
        text("BlockStatus", r.BlockStatus);
        text("Currenc", r.Currenc);
        number("Internet", r.Internet);
        text("LicSchet", r.LicSchet);
        number("Minutes", r.Minutes);
        number("SMS", r.SMS);
        text("TarifPlan", r.TarifPlan);
        text("UserName", r.UserName);
        text("UslugiOn", r.UslugiOn);
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        UslugiOnStore reread(f.work.file(QStringLiteral("UslugiOn.ini")));
        reread.load();
        // Only the "prepaid with services" row must leave a list for its login in UslugiOn.ini.
        const bool withServices = QTest::currentDataTag() == QByteArray("prepaid with services");
        QCOMPARE(reread.hasServices(login), withServices);
        if (withServices) {
            QCOMPARE(
                reread.services(login),
                QStringList({"<Services format=\"BeeLine\">",
                             "<S><Name>Определитель номера (0/3,5)</Name><Cost1>0.00</Cost1><Cost2>3.50</Cost2></S>",
                             "<S><Name>Мобильный интернет</Name><Cost1>0.00</Cost1><Cost2>0.00</Cost2></S>",
                             "</Services>"})
                    .join(QStringLiteral("\r\n")));
        }
    }

    // A profile page without records is a temporary failure: the previous result stays.
    void beelineProfileWithoutRecords()
    {
        HandoffFixture f;
        f.setEntry(QStringLiteral("/beecorp/login.html"));
        // A login whose profile page on the simulator carries no records.
        f.host.login = QStringLiteral("9069000000");
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QStringLiteral("Ошибка БиОфис: Нет записей"));
        QCOMPARE(r.RequestState, quint8(RequestFailedPassing));
        QVERIFY(!r.Success);
        QCOMPARE(r.Balance, Money::fromDouble(55));
    }

    // Where the wait page is asked for again, and the Beeline site of the current page.
    void addresses()
    {
        // With a first address, that address gets ?r=<n> (42 gives "?r=42"). When the first is
        // empty, the second is used with its query replaced, so "?y=1" becomes "?r=7".
        QCOMPARE(GoToCheckingUrl(QStringLiteral("http://a/main.aspx"), QStringLiteral("http://b/x?y=1"), 42),
                 QStringLiteral("http://a/main.aspx?r=42"));
        QCOMPARE(GoToCheckingUrl(QString(), QStringLiteral("http://b/wait.aspx?y=1"), 7),
                 QStringLiteral("http://b/wait.aspx?r=7"));
        OperatorHosts hosts;
        QCOMPARE(
            BeeSiteUrl(hosts, QStringLiteral("https://uslugi.beeline.kz/navigateMenu.do"), QStringLiteral("/x.do")),
            QStringLiteral("https://uslugi.beeline.kz/x.do"));
        QCOMPARE(BeeSiteUrl(hosts, QStringLiteral("http://elsewhere/"), QStringLiteral("/x.do")),
                 QStringLiteral("http://uslugi.beeline.ru/x.do"));
    }
};

// Builds the test program's main for this class.
SDM_ENGINE_TEST_MAIN(TestHandoffEngine)
#include "tst_handoffengine.moc"
