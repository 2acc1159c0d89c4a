// The operator request procedures on the real Qt WebEngine against the operator simulator
// (tools/simulator/flows/procedures.py), through the real page hand-off: each procedure to
// a completed record or to its stated error, with the previous result kept and the page
// handler restored after failures (missing form element, captcha, slow site).

#include "EngineTest.h"
#include "QueryFixture.h"

#include "accounts/UslugiOnStore.h"
#include "engine/PageHandoffEngine.h"
#include "engine/RequestIssa.h"
#include "handoff/PageKinds.h"
#include "history/HistoryStore.h"
#include "query/HandoffTable.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace sdm;
using namespace sdmtest;

namespace {

// The error text missingFormElement expects when a procedure fails on a page it cannot fill. The
// details go to Errors.txt, where that test looks for the chain of procedure names.
const QString kUnrecognised = QStringLiteral("Произошла нераспознанная ошибка. Подробности см. в Errors.txt");
// The tests that never set host.login still expect these digits in the sent forms (the Kavkaz
// body, the MTS IDToken1), so they match the login TestHost starts with.
const QString kLogin = QStringLiteral("9001112233");
// Used only by the mtsLogInFailures row that expects the MTS captcha error.
const QString kCaptchaLogin = QStringLiteral("9005550000");
// Used only by the "slow guide" row of endsAtTimeOut. That row alone is exempt from its check that
// no /proc/ request was made.
const QString kSlowLogin = QStringLiteral("9009990000");

// Joins a relative path onto the build directory given by SALDOMIR_BINARY_DIR at compile time, so
// the tests find the built plug-in and helper wherever the build tree lives.
QString binary(const QString &relative) { return QDir(QStringLiteral(SALDOMIR_BINARY_DIR)).filePath(relative); }

// The example plug-in library, with the platform's extension. pluginLibrary checks that it exists
// before each row, so an unbuilt library fails with its path in the message.
QString pluginLibraryPath()
{
#ifdef Q_OS_WIN
    return binary(QStringLiteral("tests/plugins/IssaPluginExample.dll"));
#else
    return binary(QStringLiteral("tests/plugins/IssaPluginExample.so"));
#endif
}

// The helper program given to pctx.pluginRunner. pluginLibrary clears that field for its "in
// process" rows.
QString pluginRunner()
{
#ifdef Q_OS_WIN
    return binary(QStringLiteral("bin/SaldomirPluginRunner.exe"));
#else
    return binary(QStringLiteral("bin/SaldomirPluginRunner"));
#endif
}

// Shortens the query's time-out once the query has started it, then chooses as the
// program does.
class ShortTimeOut : public TRequestProcedures
{
public:
    // The program's own procedures, set by ProcFixture::run before the query starts. StartRequest
    // goes through it unconditionally, so it must be set by then.
    TRequestProcedures *inner = nullptr;
    // Zero leaves the query's own time-out alone. A positive value replaces the interval of the
    // session's timer.
    int timeOutMs = 0;
    // Changes the interval of the timer the session has already started, then delegates, so the
    // choice of procedure is unchanged. For example, endsAtTimeOut sets TimeOutMinutes to "1" and
    // runs with 6000, so the expected text still says one minute, yet the query ends after about
    // six seconds.
    void StartRequest(QuerySession &wb) override
    {
        if (timeOutMs > 0)
            wb.TimeOutTimer().setInterval(timeOutMs);
        inner->StartRequest(wb);
    }
};

// One account's query with the program's procedures and hand-off, every operator site on
// the simulator.
struct ProcFixture
{
    // Holds UslugiOn.ini, the log and Errors.txt, so each fixture starts with empty files.
    TempWorkDir work;
    RunFlags flags;
    TEngineState state;
    // Filled with simulator addresses in the constructor. A test may replace a key afterwards but
    // must do so before run, which builds the catalogue from this map.
    OperatorHosts hosts;
    // Built in the constructor body and handed to ctx as a raw pointer, so the fixture must
    // outlive the query.
    std::unique_ptr<TLogger> log;
    std::unique_ptr<TErrorLog> errors;
    // Supplies the entry, login and password to the session and keeps the records the query fills.
    TestHost host;
    // ctx below takes this object as its procedures, so every query passes through ShortTimeOut
    // and only reaches TRequestProcedures through inner.
    ShortTimeOut shortTimeOut;
    // A fixed clock, so the time-dependent values the procedures and the hand-off compute repeat
    // from run to run.
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(10, 0))};
    // Members are built in declaration order, so ctx must stay below flags, state, hosts,
    // shortTimeOut and clock, which it is given.
    TQueryContext ctx{flags, state, hosts, shortTimeOut, clock};
    // Built in the initialiser list because it needs work's path before the constructor body runs.
    UslugiOnStore services;
    std::unique_ptr<TOperatorCatalogue> catalogue;
    HandoffContext hctx{clock};
    TProcedureContext pctx;
    // Returned by pctx.needServicesRefresh. The lambda reads it at call time, so setting it after
    // construction but before run takes effect, as mtsFamily does.
    bool servicesDue = false;
    // After the query: the page handler installed and the log lines.
    QuerySession::CompleteHandler handlerAfter = QuerySession::CompleteHandler::Store;
    QStringList logLines;

    // Points every operator host at the simulator and connects the log, the error log, the data
    // folder and the plug-in settings to the contexts.
    ProcFixture() : services(work.file(QStringLiteral("UslugiOn.ini")))
    {
        log = std::make_unique<TLogger>(work.file(QStringLiteral("Saldomir.log.txt")), true);
        errors = std::make_unique<TErrorLog>(work.file(QStringLiteral("Errors.txt")));
        // Pairs each host key of the catalogue with the simulator path that stands in for that
        // site.
        const struct
        {
            const char *name;
            const char *path;
        } sites[] = {
            {"HostMgfVolgaGuide", "/proc/mgf-volga"},
            {"HostMgfKavkazGuide", "/proc/mgf-kavkaz"},
            {"HostMgfNWGuide", "/proc/mgf-nw"},
            {"HostMgfMoscowGuide", "/proc/mgf-moscow"},
            {"HostMgfLK", "/proc/mgflk"},
            {"MgfBalanceWidget", "/proc/mgfwidget/"},
            {"HostMtsLogin", "/proc/mtslogin"},
            {"HostMtsApi", "/proc/mtsapi"},
            {"HostMtsGadget", "/proc/mtsgadget"},
            {"HostMtsIP", "/proc/mtsip"},
            {"HostMtsTraffic", "/proc/mtstraffic"},
            {"HostBeeApi", "/proc/beeapi"},
            {"HostTele2LK", "/proc/tele2"},
            {"HostTele2Login", "/proc/tele2login"},
            {"SiteUtel", "/proc/utel/"},
            {"SiteVelcom", "/proc/velcom/"},
            {"HostSkylinkService", "/proc/skyservice"},
            {"HostSkylinkLK", "/proc/skylk"},
            {"HostSkype", "/proc/skype"},
            {"HostSkypeLogin", "/proc/skypelogin"},
            {"HostTMobile", "/proc/tmobile"},
        };
        // Each key gets the full simulator URL of its path, replacing anything the map held
        // before.
        for (const auto &s : sites)
            hosts.setValue(QString::fromLatin1(s.name), sim().url(QString::fromLatin1(s.path)));
        ctx.log = log.get();
        ctx.errors = errors.get();
        ctx.settings.DataFolder = work.path();
        // Two minutes, the time-out the pollingLimits rows must finish well before.
        ctx.settings.TimeOutMinutes = QStringLiteral("2");
        hctx.services = &services;
        hctx.dataDir = work.path();
        // Every phone id gets the same alias.
        hctx.alias = [](int) { return QStringLiteral("Рабочий"); };
        // Plug-ins are looked for in the temporary work directory.
        pctx.pluginDir = work.path();
        pctx.pluginRunner = pluginRunner();
        // Every id gets the simulator's LANBilling path. The LANBilling row of otherOperators
        // expects its last request there.
        pctx.addUrl = [](int) { return sim().url(QStringLiteral("/proc/lanb/")); };
        // Captures this, so the fixture must stay where it was built. The tests only ever use it
        // as a local.
        pctx.needServicesRefresh = [this](QuerySession &, const QString &) { return servicesDue; };
        pctx.webClientTimeoutMs = 20000;
    }

    // Replaces the whole entry with a fresh TIssaUrlInfo, which also resets PluginPath and
    // LoginStr. That is why tests set those fields only after calling setEntry.
    void setEntry(const QString &shortName, const QString &loginUrl,
                  const QString &longName = QStringLiteral("Оператор"))
    {
        host.entry = TIssaUrlInfo();
        host.entry.ShortName = shortName;
        host.entry.LongName = longName;
        host.entry.LoginURL = loginUrl;
    }

    // The record for phone id 1, the id run queries.
    TIssa &record() { return host.issas[1]; }

    // Plants values that a failed query must leave alone: a balance of 55 and a named tariff.
    // withPage=false starts Pages empty, so pollingLimits counts only the pages of its own query.
    void setPrevious(bool withPage = true)
    {
        TIssa &r = record();
        r.Balance = Money::fromDouble(55);
        r.TarifPlan = QStringLiteral("Прежний тариф");
        if (withPage)
            r.Pages = QStringList{QStringLiteral("страница прошлого раунда")};
    }

    // Builds the catalogue, procedures and hand-off engine afresh for each query. Because they are
    // locals of this call, everything the tests inspect later is either copied out here (handler,
    // log lines) or lives in host.
    void run(int timeOutMs = 0)
    {
        catalogue = std::make_unique<TOperatorCatalogue>(hosts);
        catalogue->unical_ChangeStaticOperators();
        // The hand-off's page kinds come from this catalogue, so they follow any host override the
        // test made before run.
        hctx.kinds = KindContextFromCatalogue(*catalogue);
        pctx.catalogue = catalogue.get();
        TRequestIssa procedures(pctx);
        PageHandoffEngine handoff(hctx);
        // The procedures object is a local, so inner is only valid while this call runs.
        shortTimeOut.inner = &procedures;
        // Zero keeps the two-minute setting; endsAtTimeOut and unreachableSite pass their own
        // values.
        shortTimeOut.timeOutMs = timeOutMs;
        ctx.handoff = &handoff;
        QuerySession wb(host, ctx);
        // Queries phone id 1. The following lines read its outcome straight away, so the call
        // returns only once the query has ended.
        wb.RequestInfoForPhoneID(1, 0);
        // Every failure test checks this is Process, meaning the processing page handler was put
        // back after the query.
        handlerAfter = wb.DocumentCompleteHandler();
        logLines = wb.LogLines();
    }

    // A substring match over every log line of the query. The first hit answers true.
    bool logged(const QString &text) const
    {
        for (const QString &line : logLines)
            if (line.contains(text))
                return true;
        return false;
    }

    // Reads Errors.txt again on each call, so it reflects everything written up to that moment.
    QString errorsTxt() const { return QueryFixture::readText(work.file(QStringLiteral("Errors.txt"))); }
};

// Counts requests to an exact path since init last cleared the simulator's list.
int requests(const QString &path) { return sim().requestsTo(path).size(); }

QString url(const char *path) { return sim().url(QString::fromLatin1(path)); }

} // namespace

// Each test builds its own ProcFixture, so only the simulator and the proxy settings are shared
// between tests.
class TestRequestProcedures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once: the simulator must be up before any fixture asks it for URLs.
    void initTestCase()
    {
        SDM_START_SIMULATOR();
        // Applies the no-proxy connection settings through the static QuerySession call, once for
        // all tests.
        TPropagateNoProxy();
    }

    // Clears the request log before every test and data row, so requests() and requestsTo() count
    // only the current query.
    void init() { sim().clearRequests(); }

    // The self-service answers of the Megafon guides, each through its procedure to the
    // parser of its kind; a refused password keeps the previous result.
    void megafonAnswers_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("requestPath");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("success");

        // The one password that counts as accepted. A row's success column is true exactly when
        // its password equals it, so "bad" rows become failure rows.
        const QString p = QStringLiteral("demo");
        // Builds a row whose expected request path is given separately from the login URL, because
        // some procedures send the request to a different host.
        auto row = [&](const char *name, const char *code, const char *path, const char *requestPath,
                       const char *method, const QString &password = QStringLiteral("demo")) {
            QTest::newRow(name) << QString::fromUtf8(code) << url(path) << kLogin << password
                                << QString::fromLatin1(requestPath) << QString::fromLatin1(method) << (password == p);
        };
        // The Far East guide sends its form as a GET, so megafonAnswers reads the fields from the
        // query string.
        row("Far East tray", "Z", "/proc/sg-dv.megafon/ROBOTS/SC_TRAY_INFO", "/proc/sg-dv.megafon/ROBOTS/SC_TRAY_INFO",
            "GET");
        row("Far East refused", "Z", "/proc/sg-dv.megafon/ROBOTS/SC_TRAY_INFO",
            "/proc/sg-dv.megafon/ROBOTS/SC_TRAY_INFO", "GET", QStringLiteral("bad"));
        row("Centre tray", "Z", "/proc/sg-center.megafon/ROBOTS/SC_TRAY_INFO",
            "/proc/sg-center.megafon/ROBOTS/SC_TRAY_INFO", "GET");
        row("Siberia tray", "Z", "/proc/sg-sib.megafon/ROBOTS/SC_TRAY_INFO", "/proc/sg-sib.megafon/ROBOTS/SC_TRAY_INFO",
            "GET");
        row("North-West tray", "Z", "/proc/sg-nw.megafon/ROBOTS/SC_TRAY_INFO",
            "/proc/sg-nw.megafon/ROBOTS/SC_TRAY_INFO", "GET");
        // Ural is on the same kind of path as Far East but is expected to send a POST.
        row("Ural tray", "Z", "/proc/sg-ural.megafon/ROBOTS/SC_TRAY_INFO", "/proc/sg-ural.megafon/ROBOTS/SC_TRAY_INFO",
            "POST");
        // The login URL is on the sg-volga path, but the request is expected under
        // /proc/mgf-volga, the address the constructor gives HostMgfVolgaGuide.
        row("Volga tray", "Z", "/proc/sg-volga.megafon/ROBOTS/SC_TRAY_INFO", "/proc/mgf-volga/ROBOTS/SC_TRAY_INFO",
            "POST");
        row("Volga refused", "Z", "/proc/sg-volga.megafon/ROBOTS/SC_TRAY_INFO", "/proc/mgf-volga/ROBOTS/SC_TRAY_INFO",
            "POST", QStringLiteral("bad"));
        // Here the entry code, not the login URL, chooses the procedure. "/x" is never requested;
        // the expected path comes from the host keys.
        row("Caucasus", "MgfKV", "/x", "/proc/mgf-kavkaz/ROBOTS/SC_TRAY_INFO", "POST");
        row("North-West widget", "iFon2", "/x", "/proc/mgf-nw/WIDGET_INFO/GET_INFO", "POST");
        row("Moscow balance", "MgfM2", "/x", "/proc/mgf-moscow/MEGAFON_BALANCE/MGFSTF_GET_BALANCE", "POST");
    }
    // Sends one answer request per row with the right method and both credentials, then checks
    // either a fresh result or a failure that keeps the planted values.
    void megafonAnswers()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, loginUrl);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, requestPath);
        QFETCH(QString, method);
        QFETCH(bool, success);
        ProcFixture f;
        f.setEntry(shortName, loginUrl);
        f.host.login = login;
        f.host.password = password;
        f.setPrevious();
        f.run();
        // Exactly one request: neither a retry nor a second poll reaches the answer path.
        const auto sent = sim().requestsTo(requestPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, method);
        // GET carries the fields in the query string, POST in the body.
        const QString fields
            = method == QStringLiteral("GET") ? sent.first().query : QString::fromLatin1(sent.first().body);
        QVERIFY2(fields.contains(login) && fields.contains(password), qPrintable(fields));
        const TIssa &r = f.record();
        if (success) {
            QVERIFY2(r.Success, qPrintable(r.ErrorMsg));
            QCOMPARE(int(r.RequestState), int(RequestIdle));
            // The balance must differ from the planted 55 and must not be zero, so an untouched
            // record or a parse that found nothing both fail.
            QVERIFY(r.Balance != Money::fromDouble(55) && !r.Balance.isZero());
        } else {
            QVERIFY(!r.Success);
            // Any state from RequestFailedPassing upward counts as a failure here. The exact state
            // is left open.
            QVERIFY(r.RequestState >= RequestFailedPassing);
            QVERIFY(!r.ErrorMsg.isEmpty());
            QCOMPARE(r.Balance, Money::fromDouble(55));
            QCOMPARE(r.TarifPlan, QStringLiteral("Прежний тариф"));
        }
        // Checked on the refused rows too: a failed answer must still put the processing handler
        // back.
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

    // A password with the characters that end a form field reaches the site whole.
    void passwordStaysInItsField()
    {
        ProcFixture f;
        f.setEntry(QStringLiteral("MgfKV"), url("/x"));
        // Each of &, =, + and % would break the form if sent raw. The expected body shows them
        // percent-encoded: & as %26, = as %3D, + as %2B and % as %25.
        f.host.password = QStringLiteral("de&mo=1+%");
        f.run();
        // The Kavkaz procedure posts to HostMgfKavkazGuide regardless of the "/x" login URL.
        const auto sent = sim().requestsTo(QStringLiteral("/proc/mgf-kavkaz/ROBOTS/SC_TRAY_INFO"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromLatin1(sent.first().body),
                 QStringLiteral("X_Username=9001112233&X_Password=de%26mo%3D1%2B%25"));
    }

    // The guides' web pages: polled to the balance, every value of the page read from the
    // browser's form of it; a closed session is the query's error.
    void megafonPages_data()
    {
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("values"); // UserName, LicSchet, TarifPlan, SpendBalance
        QTest::newRow("Volga") << url("/proc/sg-volga.megafon/") << kLogin << QString()
                               << QStringList{"Сидоров Сидор", "630001234", "Волга 100", "45.6"};
        QTest::newRow("Ural") << url("/proc/sg-ural.megafon/") << kLogin << QString()
                              << QStringList{"Уральцев Иван", "660012345", "Урал Свободный", "0"};
        // A different login, with which the test expects the guide to report a closed session
        // instead of a balance.
        QTest::newRow("Volga, session closed") << url("/proc/sg-volga.megafon/") << QStringLiteral("9004440000")
                                               << QStringLiteral("Ошибка Сервис-Гида: Сессия закрыта") << QStringList{};
    }
    // Success rows compare four fields read from the page; the failure row expects the exact
    // error, the user-failure state and the untouched balance.
    void megafonPages()
    {
        QFETCH(QString, loginUrl);
        QFETCH(QString, login);
        QFETCH(QString, error);
        QFETCH(QStringList, values);
        ProcFixture f;
        f.setEntry(QStringLiteral("Z"), loginUrl);
        f.host.login = login;
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        if (error.isEmpty()) {
            QVERIFY2(r.Success, qPrintable(r.ErrorMsg));
            QVERIFY(r.Balance != Money::fromDouble(55));
            // QString::number drops trailing zeros, so a spend of 45.6 compares as "45.6" and a
            // zero spend as "0", matching the strings in the data.
            QCOMPARE(QStringList({r.UserName, r.LicSchet, r.TarifPlan, QString::number(r.SpendBalance.toDouble())}),
                     values);
        } else {
            QCOMPARE(r.ErrorMsg, error);
            QCOMPARE(int(r.RequestState), int(RequestFailedUser));
            QCOMPARE(r.Balance, Money::fromDouble(55));
        }
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

    // Pages that never show the balance: the procedures stop reading after their rounds
    // (Volga pages 30, UTEL 15, the widget 10 keeping a page each round) and hand over
    // what they have, well before the two-minute time-out.
    void pollingLimits_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("loginUrl");
        // A negative count skips the Pages check for that row.
        QTest::addColumn<int>("keptPages"); // -1: not counted
        QTest::newRow("Volga pages") << "Z" << url("/proc/sg-volga.megafon/") << -1;
        QTest::newRow("UTEL") << "Z" << url("/proc/utel/") << -1;
        // The widget page, one per round, and the page the hand-off keeps as it parses it.
        QTest::newRow("widget") << "MgfAll"
                                << "x" << 12;
    }
    // Every row must fail without the time-out text, which shows the procedure gave up after its
    // own rounds rather than being stopped by the timer.
    void pollingLimits()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, loginUrl);
        QFETCH(int, keptPages);
        ProcFixture f;
        f.setEntry(shortName, loginUrl);
        // A login that appears only in this test.
        f.host.login = QStringLiteral("9003330000");
        f.setPrevious(false);
        f.run();
        const TIssa &r = f.record();
        QVERIFY(!r.Success);
        // The message must be non-empty and must not come from the time-out. Either would mean the
        // round limit was never reached.
        QVERIFY2(!r.ErrorMsg.isEmpty() && !r.ErrorMsg.contains(QStringLiteral("TimeOut")), qPrintable(r.ErrorMsg));
        if (keptPages >= 0)
            QCOMPARE(r.Pages.size(), keptPages);
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

    // The cabinet: log-in, key and server time, three JSON answers and the remainders page.
    void megafonCabinet()
    {
        ProcFixture f;
        // The cabinet procedure goes by HostMgfLK, and every request checked below is under
        // /proc/mgflk, so this login URL is never requested.
        f.setEntry(QStringLiteral("MgfLK"), QStringLiteral("XXXXXXXXX"));
        f.run();
        const TIssa &r = f.record();
        QVERIFY2(r.Success, qPrintable(r.ErrorMsg));
        QVERIFY(!r.Balance.isZero());
        QCOMPARE(requests(QStringLiteral("/proc/mgflk/login")), 1);
        for (const char *path : {"/proc/mgflk/api/lk/main/atourexpense", "/proc/mgflk/api/profile/name",
                                 "/proc/mgflk/api/lk/mini/options"}) {
            const auto sent = sim().requestsTo(QString::fromLatin1(path));
            QCOMPARE(sent.size(), 1);
            // Each JSON call carries the key obtained at log-in and the server-time value in its
            // query string. The string must match exactly.
            QCOMPARE(sent.first().query, QStringLiteral("CSRF=k3y-42&_=1520000000000"));
        }
        QCOMPARE(requests(QStringLiteral("/proc/mgflk/remainders/")), 1);
    }

    // A refused password: two attempts, then no key; the parser reports the failure and
    // the previous result stays.
    void megafonCabinetTwoAttempts()
    {
        ProcFixture f;
        f.setEntry(QStringLiteral("MgfLK"), QStringLiteral("XXXXXXXXX"));
        f.host.password = QStringLiteral("bad");
        f.setPrevious();
        f.run();
        // The log-in is posted twice before the procedure gives up, as the log line below
        // confirms.
        QCOMPARE(requests(QStringLiteral("/proc/mgflk/login")), 2);
        QVERIFY(f.logged(QStringLiteral("Ключ не найден. Выходим.")));
        // Without a key the procedure never reaches the remainders page.
        QCOMPARE(requests(QStringLiteral("/proc/mgflk/remainders/")), 0);
        const TIssa &r = f.record();
        QVERIFY(!r.Success);
        QVERIFY(!r.ErrorMsg.isEmpty());
        QCOMPARE(r.Balance, Money::fromDouble(55));
    }

    void megafonCabinetCaptcha()
    {
        ProcFixture f;
        // Points the cabinet at the captcha variant of the simulated site before run builds the
        // catalogue.
        f.hosts.setValue(QStringLiteral("HostMgfLK"), url("/proc/mgflk-captcha"));
        f.setEntry(QStringLiteral("MgfLK"), QStringLiteral("XXXXXXXXX"));
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QStringLiteral("Сервер Мегафона просит ввести капчу (код с картинки). "
                                            "Автоматически это сделать невозможно!"));
        QCOMPARE(int(r.RequestState), int(RequestFailedUser));
        QCOMPARE(r.Balance, Money::fromDouble(55));
        // No log-in is posted to the captcha host, so the procedure stops at the captcha before
        // sending credentials.
        QCOMPARE(requests(QStringLiteral("/proc/mgflk-captcha/login")), 0);
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

    void megafonWidget()
    {
        ProcFixture f;
        f.setEntry(QStringLiteral("MgfAll"), QStringLiteral("x"));
        f.run();
        QVERIFY2(f.record().Success, qPrintable(f.record().ErrorMsg));
        // An exact balance, so the widget's figure must pass through the hand-off unchanged.
        QCOMPARE(f.record().Balance, Money::fromDouble(56.78));
        QCOMPARE(requests(QStringLiteral("/proc/mgfwidget/login")), 1);
    }

    // The MTS cabinet family: each procedure's pages through the hand-off to a completed
    // record. The cabinet's JSON answer gives balance, bonus points, name and plan on every
    // path; the cabinet blocks, the assistant's tables and the traffic page the rest.
    void mtsFamily_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<bool>("servicesDue");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("expected");
        // Fields every row expects, written as name=value the same way mtsFamily formats the
        // record.
        const QStringList cabinet = {"Balance=150.26", "Balance2=320", "UserName=Сидоров С. С.", "TarifPlan=Smart"};
        // The rows that go through the assistant expect the cabinet's fields plus the assistant's
        // tables.
        const QStringList assistant
            = cabinet + QStringList{"LicSchet=277012345678", "KreditLimit=300", "SpendBalance=-87.4",
                                    "Minutes=120",           "SMS=45",          "BeeExpired=31.12.2026"};
        QTest::newRow("cabinet") << QStringLiteral("МтсЛК") << false
                                 << QStringList{QStringLiteral("/proc/mtsgadget/wrs-4.1/gadgets/ifr"),
                                                QStringLiteral("/proc/mtslogin/profile/header")}
                                 << cabinet
                                        + QStringList{"LicSchet=277055556666", "Minutes=90", "Seconds=30", "SMS=40",
                                                      "Internet=2"};
        QTest::newRow("assistant") << QStringLiteral("МтсM") << false
                                   << QStringList{QStringLiteral("/proc/mtsip/selfcare/account-status.aspx")}
                                   << assistant + QStringList{"Internet=2048.5"};
        // The same entry as "assistant", but needServicesRefresh returns true, and the product
        // view page is then expected in place of the account status page.
        QTest::newRow("assistant with services")
            << QStringLiteral("МтсM") << true
            << QStringList{QStringLiteral("/proc/mtsip/selfcare//product-2-view.aspx")}
            << assistant + QStringList{"Internet=2048.5"};
        // Both the traffic page and the assistant's status page are expected. The Internet value
        // differs from the assistant-only rows (3.5 against 2048.5).
        QTest::newRow("cabinet and assistant")
            << QStringLiteral("МтсLkIp") << false
            << QStringList{QStringLiteral("/proc/mtstraffic/"),
                           QStringLiteral("/proc/mtsip/selfcare/account-status.aspx")}
            << assistant + QStringList{"Internet=3.5"};
    }
    // Every row must log in once with the default credentials, call the cabinet API once, fetch
    // its own pages once each, and complete the record with exactly the expected fields.
    void mtsFamily()
    {
        QFETCH(QString, shortName);
        QFETCH(bool, servicesDue);
        QFETCH(QStringList, paths);
        QFETCH(QStringList, expected);
        ProcFixture f;
        f.servicesDue = servicesDue;
        f.setEntry(shortName, QStringLiteral("x"));
        f.setPrevious();
        f.run();
        const auto posted = sim().requestsTo(QStringLiteral("/proc/mtslogin/amserver/UI/Login"));
        QCOMPARE(posted.size(), 1);
        // The default login and password end up in the IDToken fields.
        QCOMPARE(QString::fromLatin1(posted.first().body), QStringLiteral("IDToken1=9001112233&IDToken2=demo"));
        QCOMPARE(requests(QStringLiteral("/proc/mtsapi/webapi-1.4/api/customers/@me")), 1);
        for (const QString &path : paths)
            QVERIFY2(requests(path) == 1, qPrintable(path));
        const TIssa &r = f.record();
        QVERIFY2(r.Success, qPrintable(r.ErrorMsg));
        QStringList got;
        // Empty text fields are left out, so the expected list names only the fields the pages
        // fill.
        auto text = [&](const char *name, const QString &v) {
            if (!v.isEmpty())
                got << QString::fromLatin1(name) + QLatin1Char('=') + v;
        };
        // Zero values are left out, so an expected field can never be zero. Precision 15 keeps
        // values intact that six significant digits would round, e.g. 1234.567 instead of 1234.57.
        auto number = [&](const char *name, double v) {
            if (v != 0)
                got << QString::fromLatin1(name) + QLatin1Char('=') + QString::number(v, 'g', 15);
        };
        text("UserName", r.UserName);
        text("TarifPlan", r.TarifPlan);
        text("LicSchet", r.LicSchet);
        text("BeeExpired", r.BeeExpired);
        number("Balance", r.Balance.toDouble());
        number("Balance2", r.Balance2.toDouble());
        number("KreditLimit", r.KreditLimit.toDouble());
        number("SpendBalance", r.SpendBalance.toDouble());
        number("Minutes", r.Minutes);
        number("Seconds", r.Seconds);
        number("SMS", r.SMS);
        number("Internet", r.Internet);
        // Both lists are sorted, so the order in which fields are added does not matter.
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        // At least three pages kept, one per step of the family's path.
        QVERIFY(r.Pages.size() >= 3);
        // The procedure must log leaving the MTS cabinet after reading it.
        QVERIFY(f.logged(QStringLiteral("Выходим из ЛК МТС")));
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

    void mtsLogInFailures_data()
    {
        QTest::addColumn<QString>("loginHost");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("error");
        QTest::newRow("captcha") << "/proc/mtslogin" << kCaptchaLogin
                                 << QStringLiteral(
                                        "Сервер МТС просит ввести капчу. Автоматически это сделать невозможно!");
        // Points the log-in host at the simulator's path that shows no log-in form; the expected
        // error is the unavailable-service text.
        QTest::newRow("no log-in form") << "/proc/mtslogin-down" << kLogin << QStringLiteral("Сервис недоступен");
    }
    void mtsLogInFailures()
    {
        QFETCH(QString, loginHost);
        QFETCH(QString, login);
        QFETCH(QString, error);
        ProcFixture f;
        // Replaced before run, so the catalogue the procedure reads carries this address.
        f.hosts.setValue(QStringLiteral("HostMtsLogin"), sim().url(loginHost));
        f.setEntry(QStringLiteral("МтсЛК"), QStringLiteral("x"));
        f.host.login = login;
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, error);
        QCOMPARE(int(r.RequestState), int(RequestFailedUser));
        QCOMPARE(r.Balance, Money::fromDouble(55));
        // A failed log-in must stop before the cabinet gadget is requested.
        QCOMPARE(requests(QStringLiteral("/proc/mtsgadget/wrs-4.1/gadgets/ifr")), 0);
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

    // The Beeline cabinet interface over the web client; the browser is not prepared.
    void beelineInterface_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QStringList>("paths");
        const QString prepaid = QStringLiteral("/proc/beeapi/api/1.0/info/prepaidBalance");
        const QString postpaid = QStringLiteral("/proc/beeapi/api/1.0/info/postpaidBalance");
        // Only the prepaid balance is requested and it is non-zero.
        QTest::newRow("prepaid") << kLogin << "demo" << 123.45 << QStringList{prepaid};
        // The prepaid balance is requested first. The postpaid one is then fetched too and gives
        // -50.5.
        QTest::newRow("contract: prepaid 0") << "9006660000"
                                             << "demo" << -50.5 << QStringList{prepaid, postpaid};
        // Both balances are requested, yet the record keeps 55: neither answer gave a balance.
        QTest::newRow("no balance") << "9007770000"
                                    << "demo" << 55.0 << QStringList{prepaid, postpaid};
        // A refused password: the test expects no balance call after the auth request.
        QTest::newRow("refused") << kLogin << "bad" << 55.0 << QStringList{};
    }
    void beelineInterface()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(double, balance);
        QFETCH(QStringList, paths);
        ProcFixture f;
        // A loopback port-1 address as login URL, so a balance can only arrive through the web
        // client's calls to HostBeeApi.
        f.setEntry(QStringLiteral("BeeNew"), QStringLiteral("http://127.0.0.1:1/never"));
        f.host.login = login;
        f.host.password = password;
        f.setPrevious();
        f.run();
        QCOMPARE(requests(QStringLiteral("/proc/beeapi/api/1.0/auth/auth")), 1);
        for (const QString &path : paths)
            QVERIFY2(requests(path) == 1, qPrintable(path));
        QCOMPARE(f.record().Balance, Money::fromDouble(balance));
        // Success is expected exactly when the balance moved off the planted 55.
        QCOMPARE(f.record().Success, balance != 55.0);
        // Neither the blank-page load nor the cookie clearing may appear in the log, which shows
        // the browser was not prepared for this entry.
        QVERIFY(!f.logged(QStringLiteral("Загружаем страницу about:blank")));
        QVERIFY(!f.logged(QStringLiteral("Очищаем Cookies")));
        const QString kept = f.record().Pages.join(QString());
        // When the balance stays at 55, the kept pages must contain the API's message: the
        // login-and-password one for "bad", the balance-not-found one otherwise.
        if (balance == 55.0)
            QVERIFY2(kept.contains(password == QStringLiteral("bad")
                                       ? QStringLiteral("Info not found. Please check login and password")
                                       : QStringLiteral("Balance not found. Please check login and password")),
                     qPrintable(kept));
    }

    // The plug-in library: called through the helper program, or in this process; a library
    // that crashes or raises gives the error answer and its message in Errors.txt, a missing
    // library an empty answer.
    void pluginLibrary_data()
    {
        QTest::addColumn<bool>("helper");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("error");
        // Whether Errors.txt must contain the plug-in call chain.
        QTest::addColumn<bool>("errorsTxt");
        const QString lib = pluginLibraryPath();
        const QString pluginError = QStringLiteral("Неопознанная ошибка плагина. Подробности см. в Errors.txt");
        QTest::newRow("helper: answer") << true << lib << kLogin << QString() << false;
        QTest::newRow("helper: crash") << true << lib << "crash" << pluginError << true;
        QTest::newRow("helper: exception") << true << lib << "throw" << pluginError << true;
        // "*" accepts any error text. pluginLibrary then checks only failure and the kept balance.
        QTest::newRow("helper: no library") << true << "missing.so" << kLogin << "*" << false;
        QTest::newRow("in process: answer") << false << lib << kLogin << QString() << false;
        QTest::newRow("in process: exception") << false << lib << "throw" << pluginError << true;
        QTest::newRow("in process: no library") << false << "missing.so" << kLogin << "*" << false;
    }
    // Runs the example plug-in through the helper or in this process and checks the record, the
    // error text and the Errors.txt line per row.
    void pluginLibrary()
    {
        QFETCH(bool, helper);
        QFETCH(QString, library);
        QFETCH(QString, login);
        QFETCH(QString, error);
        QFETCH(bool, errorsTxt);
        // Fails first with the library's path, so an unbuilt plug-in does not look like a failing
        // procedure.
        QVERIFY2(QFileInfo::exists(pluginLibraryPath()), qPrintable(pluginLibraryPath()));
        ProcFixture f;
        // An empty runner makes the "in process" rows call the library without the helper.
        if (!helper)
            f.pctx.pluginRunner.clear();
        f.setEntry(QStringLiteral("MyOp"), kIssaPluginUrl);
        // Set after setEntry, which would otherwise reset it.
        f.host.entry.PluginPath = library;
        f.host.login = login;
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        if (error.isEmpty()) {
            QVERIFY2(r.Success, qPrintable(r.ErrorMsg));
            QCOMPARE(r.Balance, Money::fromDouble(123.45));
            // The test expects the plug-in to return the login as LicSchet, so "crash" and "throw"
            // reach it through the login.
            QCOMPARE(r.LicSchet, login);
            QCOMPARE(r.AnyString, QStringLiteral("Execute 00000000"));
        } else {
            QVERIFY(!r.Success);
            if (error != QStringLiteral("*"))
                QCOMPARE(r.ErrorMsg, error);
            QCOMPARE(r.Balance, Money::fromDouble(55));
        }
        QCOMPARE(f.errorsTxt().contains(QStringLiteral("TfrmWB.RequestIssaPluginDLL -- > ")), errorsTxt);
        // The default password "demo" must never be written to Errors.txt, even when the plug-in
        // fails.
        QVERIFY(!f.errorsTxt().contains(QStringLiteral("demo")));
    }

    // The other operators' procedures: each completes a record with the balance its site's
    // last page shows.
    void otherOperators_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("lastPath");
        QTest::addColumn<double>("balance"); // what the site's last page shows
        QTest::newRow("Tele2") << "TELE2"
                               << "x"
                               << "Оператор"
                               << "/proc/tele2/sso/logout" << 87.1;
        QTest::newRow("UTEL") << "Z" << url("/proc/utel/") << "Оператор"
                              << "/proc/utel/" << -15.75;
        QTest::newRow("Skype") << "Z" << url("/proc/skypelogin/login") << "Оператор"
                               << "/proc/skype/store/member/logout" << 12.34;
        QTest::newRow("Skylink cabinet (SkyM2)") << "SkyM2"
                                                 << "x"
                                                 << "Оператор"
                                                 << "/proc/skylk/login" << 234.56;
        // Differs from the other rows only by its long name. Its last path is the one pctx.addUrl
        // returns.
        QTest::newRow("LANBilling") << "Z"
                                    << "x"
                                    << "LANBilling"
                                    << "/proc/lanb/" << -20.5;
        QTest::newRow("Skylink service (SkyP2)") << "SkyP2"
                                                 << "x"
                                                 << "Оператор"
                                                 << "/proc/skyservice/abandon.aspx" << 77.7;
        QTest::newRow("Kyivstar") << "Z" << url("/proc/my.kyivstar.ua/login") << "Оператор"
                                  << "/proc/my.kyivstar.ua/tbmb/logout/perform.do" << 45.6;
        QTest::newRow("Velcom") << "Z" << url("/proc/velcom/") << "Оператор"
                                << "/proc/velcom/_exit" << 12.34;
        QTest::newRow("Motiv") << "Z" << url("/proc/motivtelecom.ru/login") << "Оператор"
                               << "/proc/motivtelecom.ru/logout/" << -12.34;
        QTest::newRow("T-Mobile") << "Z" << url("/proc/t-mobile") << "Оператор"
                                  << "/proc/tmobile/Account/" << 12.34;
        QTest::newRow("Beeline corporate") << "BeeС" << url("/proc/beecorp/vip/loginPage.jsp") << "Оператор"
                                           << "/proc/beecorp/filter.do" << 1234.56;
    }
    // Each site's closing request must be seen at least once, and the balance must equal the
    // figure its last page shows.
    void otherOperators()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, loginUrl);
        QFETCH(QString, longName);
        QFETCH(QString, lastPath);
        QFETCH(double, balance);
        ProcFixture f;
        f.setEntry(shortName, loginUrl, longName);
        // Each query follows the page the previous round left in Pages.
        f.setPrevious();
        f.run();
        // At least once, since some procedures reach the last path more than once.
        QVERIFY2(requests(lastPath) >= 1, qPrintable(lastPath));
        const TIssa &r = f.record();
        QVERIFY2(r.Success, qPrintable(r.ErrorMsg));
        // Compared as a double, so the figure must come through without rounding.
        QCOMPARE(r.Balance.toDouble(), balance);
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

    // The Skylink cabinet's newer form: its pages go to the cabinet's parser.
    void skylinkCabinetNewForm()
    {
        ProcFixture f;
        // HostSkylinkLK points at the newer form, yet the log-in request is expected on the
        // /proc/skylk path.
        f.hosts.setValue(QStringLiteral("HostSkylinkLK"), url("/proc/skylk-new"));
        f.setEntry(QStringLiteral("SkyP"), QStringLiteral("x"));
        f.run();
        QCOMPARE(requests(QStringLiteral("/proc/skylk/login")), 1);
        QVERIFY2(f.record().Success, qPrintable(f.record().ErrorMsg));
        QCOMPARE(f.record().Balance, Money::fromDouble(234.56));
    }

    // A page without the form the procedure fills: the error names the procedure, the
    // previous result stays and the page handler is the processing one again.
    void missingFormElement()
    {
        ProcFixture f;
        // A Kyivstar page that lacks the form the procedure fills, so the script step fails.
        f.setEntry(QStringLiteral("Z"), url("/proc/my.kyivstar.ua/elsewhere"));
        f.setPrevious();
        f.run();
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, kUnrecognised);
        // RequestFailedPassing here, unlike the user-failure state of captcha and refused log-ins.
        QCOMPARE(int(r.RequestState), int(RequestFailedPassing));
        QCOMPARE(r.Balance, Money::fromDouble(55));
        // Errors.txt gets the chain from the general request procedure through the Kyivstar one to
        // the script call.
        QVERIFY2(f.errorsTxt().contains(
                     QStringLiteral("TfrmWB.RequestIssa -- > TfrmWB.RequestKyivstar -- > TfrmWB.JS -- > ")),
                 qPrintable(f.errorsTxt()));
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

    // A site that answers after the time-out, and entries that make no request: the query
    // ends with the time-out text and keeps the previous result.
    void endsAtTimeOut_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("login");
        QTest::newRow("slow guide") << "Z" << url("/proc/sg-volga.megafon/ROBOTS/SC_TRAY_INFO") << QString()
                                    << kSlowLogin;
        QTest::newRow("unknown plug-in extension") << "Z" << kIssaPluginUrl << "op.txt" << kLogin;
        QTest::newRow("Centre without TRAY_INFO") << "Z" << url("/proc/sg-center.megafon/") << QString() << kLogin;
        QTest::newRow("Siberia without TRAY_INFO") << "Z" << url("/proc/sg-sib.megafon/") << QString() << kLogin;
    }
    void endsAtTimeOut()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, loginUrl);
        QFETCH(QString, plugin);
        QFETCH(QString, login);
        ProcFixture f;
        // One minute appears in the expected text, while run(6000) makes the query actually end
        // after six seconds.
        f.ctx.settings.TimeOutMinutes = QStringLiteral("1");
        f.setEntry(shortName, loginUrl);
        // Set after setEntry. "op.txt" gives the plug-in row a file extension the procedure does
        // not load.
        f.host.entry.PluginPath = plugin;
        f.host.login = login;
        f.setPrevious();
        f.run(6000);
        const TIssa &r = f.record();
        QCOMPARE(r.ErrorMsg, QStringLiteral("TimeOut: Нет информации о балансе в течение 1 минуты"));
        QCOMPARE(int(r.RequestState), int(RequestFailedPassing));
        QCOMPARE(r.Balance, Money::fromDouble(55));
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
        // Apart from the slow guide, these entries must make no request under /proc/ at all.
        if (login != kSlowLogin) {
            for (const SimRequest &q : sim().requests())
                QVERIFY2(!q.path.startsWith(QStringLiteral("/proc/")), qPrintable(q.path));
        }
    }

    // A site that cannot be reached gave no answer: the query ends with the address and the
    // network error, the previous result stays and the history gets no row.
    void unreachableSite_data()
    {
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("loginUrl");
        QTest::addColumn<QString>("loginStr");
        QTest::addColumn<QString>("hostKey");
        QTest::addColumn<QString>("failedAddress");
        QTest::addColumn<QString>("error");
        // A loopback port from closedLoopbackPort, on which the connection is refused.
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(sdmtest::closedLoopbackPort());
        // The .invalid top-level domain is reserved and never resolves, giving a name-resolution
        // error.
        const QString unknown = QStringLiteral("http://saldomir-no-such-host.invalid");
        // The host key is pointed at the closed port. The failed address is that host plus the
        // path the procedure asks for.
        QTest::newRow("Volga guide, connection refused")
            << "Z" << url("/proc/sg-volga.megafon/ROBOTS/SC_TRAY_INFO") << ""
            << "HostMgfVolgaGuide" << closed + "/ROBOTS/SC_TRAY_INFO"
            << "ERR_CONNECTION_REFUSED";
        QTest::newRow("Tele2 cabinet, connection refused") << "TELE2"
                                                           << "x"
                                                           << ""
                                                           << "HostTele2LK" << closed + "/sso/logout"
                                                           << "ERR_CONNECTION_REFUSED";
        // A template log-in: LoginStr holds the placeholders and no host key is replaced, so the
        // login URL itself fails.
        QTest::newRow("template POST, name not resolved") << "X" << unknown + "/login"
                                                          << "n=<%PhoneNumber%>&p=<%Password%>"
                                                          << "" << unknown + "/login"
                                                          << "ERR_NAME_NOT_RESOLVED";
        // The expected address in the message lacks the login URL's query string.
        QTest::newRow("first page, name not resolved") << "Kyiv" << unknown + "/login?function=is_login"
                                                       << ""
                                                       << "" << unknown + "/login"
                                                       << "ERR_NAME_NOT_RESOLVED";
    }
    // Builds a history store in the work directory, so the test can show that a query with no
    // answer writes no row.
    void unreachableSite()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, loginUrl);
        QFETCH(QString, loginStr);
        QFETCH(QString, hostKey);
        QFETCH(QString, failedAddress);
        QFETCH(QString, error);
        ProcFixture f;
        HistoryStartParams params;
        params.workDir = f.work.path();
        std::unique_ptr<HistoryStore> history = StartHistory(params, {}, &f.clock);
        QVERIFY(history);
        f.hctx.history = history.get();
        if (!hostKey.isEmpty())
            f.hosts.setValue(hostKey, failedAddress.left(failedAddress.indexOf(QLatin1Char('/'), 8)));
        f.setEntry(shortName, loginUrl);
        f.host.entry.LoginStr = loginStr;
        f.setPrevious();
        // Sets the number under which history would be written, so the empty SelectRows below is
        // meaningful.
        f.record().PhoneNumber = kLogin;
        // A 20-second time-out, long enough for the network error to arrive before the timer ends
        // the query.
        f.run(20000);
        const TIssa &r = f.record();
        QCOMPARE(int(r.RequestState), int(RequestFailedPassing));
        // The message must start with the failed address followed by ": ", and the network error
        // name must appear after it.
        QVERIFY2(r.ErrorMsg.startsWith(QStringLiteral("Не удалось загрузить страницу %1: ").arg(failedAddress)),
                 qPrintable(r.ErrorMsg));
        QVERIFY2(r.ErrorMsg.contains(error), qPrintable(r.ErrorMsg));
        QVERIFY(!r.Success);
        QCOMPARE(r.Balance, Money::fromDouble(55));
        QCOMPARE(r.TarifPlan, QStringLiteral("Прежний тариф"));
        // No history row for the number: a failed load records nothing.
        QVERIFY(history->SelectRows(kLogin, HistoryRowsMode::All, 0).empty());
        QCOMPARE(int(f.handlerAfter), int(QuerySession::CompleteHandler::Process));
    }

private:
    // Sets the proxy type to NoProxy through the static QuerySession call, before any fixture
    // exists.
    static void TPropagateNoProxy()
    {
        TProxyOptions p;
        p.Proxy_Type = QStringLiteral("NoProxy");
        QuerySession::ApplyConnectionSettings(p);
    }
};

// Expands to the test program's entry point for this class.
SDM_ENGINE_TEST_MAIN(TestRequestProcedures)
#include "tst_procedures.moc"
