// JavaScript plug-ins on the real Qt WebEngine against the operator simulator
// (tools/simulator/flows/plugins.py): the example plug-ins through the program's request
// choice, page hand-off completion and history rule; failures of every kind ending with
// their error and the previous result kept; the host functions, `document` and the HTTP
// request object; stop and time-out inside the waits; an endless loop; the host's lifetime.

#include "EngineTest.h"
#include "QueryFixture.h"

#include "engine/EmbeddedBrowser.h"
#include "engine/JsPlugin.h"
#include "engine/JsPluginQuery.h"
#include "engine/PageHandoffEngine.h"
#include "engine/RequestIssa.h"
#include "handoff/PageKinds.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

using namespace sdm;
using namespace sdmtest;

namespace {

// The login the fixture puts on the host. The POST example must send it as is, which shows in the
// expected form body "login=9001112233".
const QString kLogin = QStringLiteral("9001112233");
// Holds a double quote, an apostrophe and an ampersand so that a plug-in has to encode it. In the
// POST body it arrives as pa%22ss'%26word: the quote and "&" are percent-encoded and the
// apostrophe is left alone.
const QString kPassword = QStringLiteral("pa\"ss'&word");
// The site address written inside the example plug-ins. exampleText swaps it for the simulator's
// base URL, so the unchanged examples talk to the simulator.
const QString kExampleSite = QStringLiteral("http://127.0.0.1:19780");

// Reads an example plug-in from the source tree, decodes it from code page 1251 as plug-in files
// are stored, and points its site address at the simulator.
QString exampleText(const QString &name)
{
    // SALDOMIR_SOURCE_DIR must expand to a string literal, because it is joined to the folder name
    // at compile time.
    const QString path = QStringLiteral(SALDOMIR_SOURCE_DIR "/plugins/examples/") + name;
    return fromCp1251(sdmtest::readBytes(path)).replace(kExampleSite, sim().url(QString()));
}

// A plug-in file with a header and this body.
QString pluginText(const QString &body)
{
    // The header lines end with CRLF, and the empty line after them separates the header from the
    // body the test supplies.
    return QStringLiteral("// FullName : Тестовый плагин\r\n// ShortName : TestPlug\r\n// Version : 1\r\n"
                          "// Author : Тест\r\n\r\n")
           + body;
}

// Gives an empty string when the file can't be read. The checks on saved() and errorsTxt()
// therefore treat a missing file as empty text.
QString slurp(const QString &path)
{
    QString text;
    return readTextFile(path, &text) ? text : QString();
}

// One account's query on a plug-in operator with the program's request choice and hand-off.
struct PluginFixture
{
    // The temporary working folder. It holds the log, Errors.txt, the plugins folder and the file
    // that SaveStrToLogFile writes.
    TempWorkDir work;
    RunFlags flags;
    TEngineState state;
    OperatorHosts hosts;
    std::unique_ptr<TLogger> log;
    std::unique_ptr<TErrorLog> errors;
    TestHost host;
    // A fixed time, so that examples can compare LastQueryTime exactly with
    // toOleDate(clock.now()).
    FixedClock clock{QDateTime(QDate(2026, 12, 12), QTime(10, 0))};
    // Members are built in declaration order, so clock already exists when hctx takes it.
    HandoffContext hctx{clock};
    // The catalogue, the procedures and the hand-off engine are created only in run(), after the
    // test has written its plug-in and changed the fixture.
    std::unique_ptr<TOperatorCatalogue> catalogue;
    TProcedureContext pctx;
    std::unique_ptr<TRequestIssa> procedures;
    std::unique_ptr<PageHandoffEngine> handoff;
    // Copied from the session at the end of run(), because the session is a local there and is
    // gone before the test checks the log.
    QStringList logLines;
    // The browser's user agent after the query. Tests compare it with QuerySession::kUserAgent to
    // show that a plug-in's own user agent did not stay.
    QString userAgentAfter;

    // Lets a test change the query before the plug-in runs (a short time-out).
    struct Start : TRequestProcedures
    {
        // Set by the constructor. StartRequest dereferences it and its procedures, so a request
        // may start only after run() has created them.
        PluginFixture *f = nullptr;
        std::function<void(QuerySession &)> before;
        // Runs the optional hook first, so a change to the session is in place before the
        // program's real request choice sees it.
        void StartRequest(QuerySession &wb) override
        {
            if (before)
                before(wb);
            f->procedures->StartRequest(wb);
        }
    } start;
    // Built from references to flags, state, hosts, start and clock, all declared above. A test
    // that sets flags.stopRequested is therefore changing the very flags the running query reads.
    TQueryContext ctx{flags, state, hosts, start, clock};

    // Wires the logger and error log into the context, uses the temporary folder as the data
    // folder with a two-minute time-out, and creates the plugins folder. It then gives the host
    // its login, password and region and stores a known previous result.
    PluginFixture()
    {
        start.f = this;
        log = std::make_unique<TLogger>(work.file(QStringLiteral("Saldomir.log.txt")), true);
        errors = std::make_unique<TErrorLog>(work.file(QStringLiteral("Errors.txt")));
        ctx.log = log.get();
        ctx.errors = errors.get();
        ctx.settings.DataFolder = work.path();
        // The setting is text. Tests that need a shorter limit call external.SetTimeOut from the
        // script instead.
        ctx.settings.TimeOutMinutes = QStringLiteral("2");
        hctx.dataDir = work.path();
        QDir(work.path()).mkdir(QStringLiteral("plugins"));
        host.login = kLogin;
        host.password = kPassword;
        host.region = QStringLiteral("TestPlug");
        setPrevious();
    }

    // Resets record 1 to a fresh TIssa first, so only balance 55, the old tariff and one page
    // remain. verifyPreviousKept checks these values after a failure, and examples expects that
    // one page plus the report.
    void setPrevious()
    {
        TIssa &r = record();
        r = TIssa();
        r.Balance = Money::fromDouble(55);
        r.TarifPlan = QStringLiteral("Прежний тариф");
        r.Pages = QStringList{QStringLiteral("страница прошлого раунда")};
    }

    // The record that the query for phone 1 in run() fills.
    TIssa &record() { return host.issas[1]; }

    // Saves the text in code page 1251 as plugins/test.jssdm. It then replaces the host's entry
    // with one that names TestPlug and points at that file by its path relative to the working
    // folder.
    void writePlugin(const QString &text)
    {
        writeBytes(work.file(QStringLiteral("plugins/test.jssdm")), toCp1251(text));
        host.entry = TIssaUrlInfo();
        host.entry.ShortName = QStringLiteral("TestPlug");
        host.entry.LongName = QStringLiteral("Тестовый плагин");
        host.entry.PluginPath = QStringLiteral("plugins/test.jssdm");
    }

    // Builds the catalogue, derives the hand-off kinds from it, and makes the hand-off engine. It
    // then sets up the procedure context with a plug-in runner, runs one query for phone 1, and
    // keeps the log lines and user agent before the session is destroyed.
    void run()
    {
        catalogue = std::make_unique<TOperatorCatalogue>(hosts);
        catalogue->unical_ChangeStaticOperators();
        hctx.kinds = KindContextFromCatalogue(*catalogue);
        handoff = std::make_unique<PageHandoffEngine>(hctx);
        pctx.catalogue = catalogue.get();
        pctx.pluginDir = work.path();
        // The runner captures this fixture. After the script, its finish callback passes the
        // record's state from before the run to the hand-off engine, which completes the record.
        pctx.runJsPlugin = [this](QuerySession &wb, const QString &path) {
            TJsPluginQueryContext jc;
            jc.workDir = work.path();
            jc.finish = [this](QuerySession &w, const TIssa &before) { handoff->FinishRecord(w, before); };
            RunJsPluginQuery(wb, path, jc);
        };
        procedures = std::make_unique<TRequestIssa>(pctx);
        // Must be set before the session is made from ctx.
        ctx.handoff = handoff.get();
        QuerySession wb(host, ctx);
        wb.RequestInfoForPhoneID(1, 0);
        // Taken here, while wb still exists.
        logLines = wb.LogLines();
        userAgentAfter = wb.Browser().UserAgent();
    }

    // A substring search over the captured log lines, so a test can look for a fragment of a
    // longer line.
    bool logged(const QString &text) const
    {
        for (const QString &line : logLines)
            if (line.contains(text))
                return true;
        return false;
    }

    QString errorsTxt() const { return slurp(work.file(QStringLiteral("Errors.txt"))); }
    QString saved() const { return slurp(work.file(QStringLiteral("PluginSaveToLogFile.txt"))); }
};

// After a failed run, the balance and tariff from setPrevious must survive, Success must be false
// and the state must be RequestFailedPassing.
void verifyPreviousKept(const TIssa &r)
{
    QCOMPARE(r.Balance, Money::fromDouble(55));
    QCOMPARE(r.TarifPlan, QStringLiteral("Прежний тариф"));
    QVERIFY(!r.Success);
    QCOMPARE(int(r.RequestState), int(RequestFailedPassing));
}

} // namespace

class TestJsPlugin : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Starts the simulator once for all tests and turns the proxy off, so the sessions' requests
    // go straight to the simulator.
    void initTestCase()
    {
        SDM_START_SIMULATOR();
        TProxyOptions p;
        p.Proxy_Type = QStringLiteral("NoProxy");
        QuerySession::ApplyConnectionSettings(p);
    }

    // init runs before each data row, so requestsTo counts only the requests of the current row.
    void init() { sim().clearRequests(); }

    // The example plug-ins complete the record through the real browser; the POST example
    // sends a password with quotes and "&" and the site accepts it.
    void examples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("checkedPath");
        QTest::addColumn<int>("pages"); // kept pages before the report
        // The GET example runs with the password "demo" instead of the fixture's password.
        QTest::newRow("GET") << "get_balance.jssdm"
                             << "demo"
                             << "/plugin/balance" << 1;
        QTest::newRow("POST log-in") << "post_login.jssdm" << kPassword << "/plugin/account" << 1;
        QTest::newRow("form and XMLHTTP") << "xmlhttp_info.jssdm" << kPassword << "/plugin/api/info" << 1;
    }
    // Runs each example through the whole query. It checks the parsed fields, the idle state and
    // the time from the fixed clock. It also checks that the report page is appended after the
    // kept pages, that the checked path was asked for exactly once, and that the user agent is
    // back to the program's own.
    void examples()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QString, checkedPath);
        QFETCH(int, pages);
        PluginFixture f;
        f.host.password = password;
        f.writePlugin(exampleText(file));
        f.run();
        const TIssa &r = f.record();
        // On failure, prints the error message together with Errors.txt.
        QVERIFY2(r.Success, qPrintable(r.ErrorMsg + QStringLiteral(" | ") + f.errorsTxt()));
        QCOMPARE(r.Balance, Money::fromDouble(123.45));
        QCOMPARE(r.UserName, QStringLiteral("Иванов Иван"));
        QCOMPARE(r.TarifPlan, QStringLiteral("Плагинный"));
        QCOMPARE(int(r.RequestState), int(RequestIdle));
        QCOMPARE(r.LastQueryTime, toOleDate(f.clock.now()));
        // For example, one page kept by setPrevious plus the plug-in's report makes 2.
        QCOMPARE(r.Pages.size(), pages + 1);
        QVERIFY(r.Pages.last().contains(QStringLiteral("Плагин вернул следующие результаты")));
        QVERIFY(r.Pages.last().contains(QStringLiteral("<tr><td>Balance</td><td>123.45</td>")));
        QCOMPARE(sim().requestsTo(checkedPath).size(), 1);
        QCOMPARE(f.userAgentAfter, QuerySession::kUserAgent);
        if (file == QLatin1String("post_login.jssdm")) {
            const SimRequest post = sim().requestsTo(QStringLiteral("/plugin/login")).value(0);
            QCOMPARE(post.method, QStringLiteral("POST"));
            QCOMPARE(post.headers.value(QStringLiteral("content-type")),
                     QStringLiteral("application/x-www-form-urlencoded"));
            QCOMPARE(QString::fromLatin1(post.body), QStringLiteral("login=9001112233&password=pa%22ss'%26word"));
            // The password must appear in no captured log line.
            QVERIFY(!f.logged(password)); // the log masks the password
        }
    }

    // Every way a plug-in fails ends with its error; the previous results stay.
    void failures_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("error");
        // The expected text is a substring of ErrorMsg. The syntax row gives only the start of the
        // general script error, followed by CRLF.
        QTest::newRow("syntax error") << "var x = ;"
                                      << "При выполнении плагина произошла ошибка: \r\n";
        QTest::newRow("exception") << "response.Balance = 5; throw new Error('сломалось');"
                                   << "сломалось";
        QTest::newRow("AddResponse with one argument")
            << "external.AddResponse('Balance');"
            << "Внутренняя ошибка получения результатов работы плагина. Должно быть две переменных!";
        QTest::newRow("Navigate with no argument") << "external.Navigate();"
                                                   << "Navigate (URL, [PostString], [Headers])";
        QTest::newRow("not a number") << "response.Balance = 'много'; response.UserName = 'x';"
                                      << "При получении ответа из плагина по переменной \"Balance\" произошла ошибка";
        QTest::newRow("own error") << "response.Balance = 5; response.ErrorMsg = 'Неверный пароль';"
                                   << "Неверный пароль";
        // The %1 in this row is replaced with the simulator URL in failures(). The script reads
        // the page at once without WaitBrowser, so the lookup of 'balance' fails and the run ends
        // with the general script error.
        QTest::newRow("never waits for the page")
            << "external.Navigate('" + QStringLiteral("%1")
                   + "/plugin/slow');"
                     "response.Balance = document.getElementById('balance').innerText;"
            << "При выполнении плагина произошла ошибка";
        // An empty body leaves no balance, and the query must report the zero-balance text.
        QTest::newRow("returns nothing") << ""
                                         << "Баланс равен нулю.";
        // %2 becomes the simulator's HTTPS address. The certificate is expected to be refused, so
        // WaitBrowser returns false and the script saves 'refused', which failures() checks for
        // this row only.
        QTest::newRow("refused certificate")
            << "external.Navigate('%2/plugin/balance?login=1');"
               "if (external.WaitBrowser(30)) response.Balance = 1; else external.SaveStrToLogFile('refused');"
            << "сертификат";
    }
    // Substitutes %1 and %2 in the fetched body, runs it, and checks the error substring and the
    // kept previous result.
    void failures()
    {
        QFETCH(QString, body);
        QFETCH(QString, error);
        PluginFixture f;
        f.writePlugin(pluginText(body.replace(QStringLiteral("%1"), sim().url(QString()))
                                     .replace(QStringLiteral("%2"), sim().httpsUrl(QString()))));
        f.run();
        const TIssa &r = f.record();
        QVERIFY2(r.ErrorMsg.contains(error), qPrintable(r.ErrorMsg));
        verifyPreviousKept(r);
        if (QTest::currentDataTag() == QLatin1String("refused certificate"))
            QCOMPARE(f.saved(), QStringLiteral("refused"));
        // Only rows whose expected text starts with these prefixes are looked for in Errors.txt,
        // and only by their first 20 characters.
        if (error.startsWith(QStringLiteral("При ")) || error.startsWith(QStringLiteral("Внутр")))
            QVERIFY(f.errorsTxt().contains(error.left(20)));
    }

    // A plug-in never gets at the files of the computer: every way to a file address (the
    // browser's own navigation with or without a body, a page of the site that opens, frames,
    // asks for or redirects to a file, the HTTP object inside a local page) is refused. The
    // secret of the working folder's phones.ini reaches neither the script nor the log, and
    // where the program itself refused the load the query ends with its reason.
    void localFilesStayClosed_data()
    {
        QTest::addColumn<QString>("door");
        QTest::addColumn<bool>("refusedByProgram"); // else the browser's own rules stop it first
        QTest::addColumn<QString>("leak");          // what the script must not see
        // The marker value that phones.ini holds. No check may find it anywhere.
        const QString secret = QStringLiteral("secret-4711");
        const QString wait = QStringLiteral("external.WaitBrowser(10);");
        // Opens a simulator page first, so the steps after it run from a site's page rather than
        // the blank start page.
        const QString onSite = QStringLiteral("external.Navigate('%1/plugin/frame.html');") + wait;
        // The placeholders %F, %P, %L and %D become the file URL of phones.ini, the file URL of
        // local.html, the bare path of phones.ini and the folder URL; localFilesStayClosed
        // replaces them.
        QTest::newRow("Navigate") << "external.Navigate('%F');" + wait << true << secret;
        QTest::newRow("Navigate with a body") << "external.Navigate('%F', 'a=1');" + wait << true << secret;
        QTest::newRow("path without a scheme") << "external.Navigate('%L');" + wait << false << secret;
        // A listing would show file names rather than contents, so the leak looked for is the name
        // local.html.
        QTest::newRow("folder listing") << "external.Navigate('%D');" + wait << true << "local.html";
        // Opens local.html from disk first, then asks for phones.ini through the HTTP object from
        // that page.
        QTest::newRow("XMLHTTP in a local page")
            << "external.Navigate('%P');" + wait
                   + "var x = external.getXmlHttp(); x.open('GET', '%F', false); x.send(); seen += x.responseText;"
            << true << secret;
        QTest::newRow("new window of a site's page")
            << onSite + "document.parentWindow.open('%F');" + wait << false << secret;
        QTest::newRow("location set by a site's page")
            << onSite + "document.parentWindow.location.href = '%F';" + wait << false << secret;
        // Waits with Sleep(1500) instead of WaitBrowser. It then reads the frame's document only
        // if the page lets the script reach it.
        QTest::newRow("frame of a site's page")
            << onSite
                   + "document.body.innerHTML = '<iframe id=\"lf\" src=\"%F\"></iframe>'; external.Sleep(1500);"
                     "var d = document.getElementById('lf').contentDocument; if (d) seen += d.body.innerHTML;"
            << false << secret;
        QTest::newRow("XMLHTTP in a site's page")
            << onSite + "var x = external.getXmlHttp(); x.open('GET', '%F', false); x.send(); seen += x.responseText;"
            << false << secret;
        QTest::newRow("redirect of the site")
            << "external.Navigate('%1/redirect?to=' + encodeURIComponent('%F'));" + wait << false << secret;
    }
    // Writes phones.ini with the marker and a local page into the working folder. Each door runs
    // inside try/catch, so a thrown refusal doesn't end the script. Whatever it saw, plus the
    // page's Source and outerHTML, is saved, returned as UserName, and a balance of 1 is set.
    void localFilesStayClosed()
    {
        QFETCH(QString, door);
        QFETCH(bool, refusedByProgram);
        QFETCH(QString, leak);
        PluginFixture f;
        const QString secret = QStringLiteral("secret-4711");
        writeBytes(f.work.file(QStringLiteral("phones.ini")), "[Phone_1]\r\nPassword=" + secret.toLatin1() + "\r\n");
        writeBytes(f.work.file(QStringLiteral("local.html")), "<html><body><p>local</p></body></html>");
        const QString body
            = QStringLiteral("external.SetTimeOut(30); var seen = '';") + QStringLiteral("try { ") + door
              + QStringLiteral(" } catch (e) {}"
                               "try { seen += external.Source() + external.outerHTML(); } catch (e) {}"
                               "external.SaveStrToLogFile(seen); response.UserName = seen; response.Balance = 1;");
        f.writePlugin(pluginText(
            QString(body)
                .replace(QStringLiteral("%1"), sim().url(QString()))
                .replace(QStringLiteral("%F"),
                         QUrl::fromLocalFile(f.work.file(QStringLiteral("phones.ini"))).toString())
                .replace(QStringLiteral("%P"),
                         QUrl::fromLocalFile(f.work.file(QStringLiteral("local.html"))).toString())
                .replace(QStringLiteral("%L"), f.work.file(QStringLiteral("phones.ini")))
                .replace(QStringLiteral("%D"), QUrl::fromLocalFile(f.work.path() + QLatin1Char('/')).toString())));
        f.run();
        const TIssa &r = f.record();
        // The marker is looked for in five places: the saved file, UserName, the pages, the
        // captured log lines and the log file on disk.
        QVERIFY2(!f.saved().contains(leak), qPrintable(f.saved()));
        QVERIFY(!r.UserName.contains(secret));
        QVERIFY(!r.Pages.join(QString()).contains(secret));
        QVERIFY(!f.logLines.join(QString()).contains(secret));
        QVERIFY(!slurp(f.work.file(QStringLiteral("Saldomir.log.txt"))).contains(secret));
        // Only here must the query fail with the refusal text and keep the previous result. In the
        // other rows the script may finish with its balance of 1.
        if (refusedByProgram) {
            QVERIFY2(r.ErrorMsg.contains(QStringLiteral("не разрешён: запросы открывают только http и https")),
                     qPrintable(r.ErrorMsg));
            verifyPreviousKept(r);
        }
    }

    // WaitBrowser and Sleep end early on a stop and at the time-out, and say so; the query
    // then ends with its stop or time-out text and keeps the previous results.
    void stopAndTimeOut_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<bool>("stop"); // else time-out
        QTest::addColumn<QString>("error");
        // WaitBrowser has no limit here, so only the stop or the query's time-out can end the wait
        // on the slow page.
        const QString waitSlow
            = QStringLiteral("external.Navigate('%1/plugin/slow'); var ok = external.WaitBrowser();");
        // 30 seconds, far beyond both the stop after 3000 ms and the 3-second time-out that
        // stopAndTimeOut sets.
        const QString sleep = QStringLiteral("external.Sleep(30000); var ok = 'slept';");
        QTest::newRow("WaitBrowser, stop") << waitSlow << true << "Запрос остановлен пользователем";
        QTest::newRow("Sleep, stop") << sleep << true << "Запрос остановлен пользователем";
        QTest::newRow("WaitBrowser, time-out") << waitSlow << false << "TimeOut:";
        QTest::newRow("Sleep, time-out") << sleep << false << "TimeOut:";
        // A one-second limit on WaitBrowser also counts as a time-out. The saved line must show
        // TimeOut() true, and the query ends with its time-out text.
        QTest::newRow("WaitBrowser limit")
            << QStringLiteral("external.Navigate('%1/plugin/slow'); var ok = external.WaitBrowser(1);") << false
            << "TimeOut:";
    }
    void stopAndTimeOut()
    {
        QFETCH(QString, wait);
        QFETCH(bool, stop);
        QFETCH(QString, error);
        PluginFixture f;
        // Time-out rows add SetTimeOut(3). The saved line is ok, Canceled(), TimeOut() and
        // Location(), separated by spaces. The script sets a balance of 7 after the wait, which
        // must not replace the previous 55.
        const QString body = (stop ? QString() : QStringLiteral("external.SetTimeOut(3);")) + wait
                             + QStringLiteral("external.SaveStrToLogFile(ok + ' ' + external.Canceled() + ' ' + "
                                              "external.TimeOut() + ' ' + external.Location());"
                                              "response.Balance = 7;");
        f.writePlugin(pluginText(QString(body).replace(QStringLiteral("%1"), sim().url(QString()))));
        // The single shot can fire only if events are processed while run() is in the plug-in's
        // wait.
        if (stop)
            QTimer::singleShot(3000, [&f] { f.flags.stopRequested = true; });
        f.run();
        // A stop gives Canceled true and TimeOut false. For example, the line "false true false
        // <location>" contains " true false ". A time-out gives the reverse.
        const QString expectedLine = stop ? QStringLiteral(" true false ") : QStringLiteral(" false true ");
        QVERIFY2(f.saved().contains(expectedLine), qPrintable(f.saved()));
        // The wait must not report success. For the Sleep rows ok is 'slept', which passes this
        // check too.
        QVERIFY(!f.saved().startsWith(QStringLiteral("true")));
        // Location must not be the slow page, because that page never finished loading.
        QVERIFY(!f.saved().contains(QStringLiteral("/plugin/slow"))); // the slow page never came
        QVERIFY2(f.record().ErrorMsg.contains(error), qPrintable(f.record().ErrorMsg));
        verifyPreviousKept(f.record());
    }

    // An endless loop is interrupted at the query's time-out.
    void endlessLoop()
    {
        // The busy loop makes no host calls, so only the query's 2-second time-out can interrupt
        // the script engine. The balance of 1 set before the loop must not be kept, and the log
        // must note the interruption.
        PluginFixture f;
        f.writePlugin(pluginText(QStringLiteral("external.SetTimeOut(2); response.Balance = 1; while (true) {}")));
        f.run();
        QVERIFY2(f.record().ErrorMsg.contains(QStringLiteral("TimeOut:")), qPrintable(f.record().ErrorMsg));
        verifyPreviousKept(f.record());
        QVERIFY(f.logged(QStringLiteral("Выполнение плагина прервано")));
    }

    // A script that keeps calling the program after its time has run out, or after a stop,
    // is interrupted all the same: each call returns at once and the loop ends with the
    // query's time-out or stop text.
    void loopsOfHostCallsEnd_data()
    {
        QTest::addColumn<QString>("loop");
        QTest::addColumn<bool>("stop"); // else time-out
        QTest::addColumn<QString>("error");
        // Each loop calls the host on every turn: Sleep, WaitBrowser and a read of document.
        const QString sleep = QStringLiteral("while (true) { external.Sleep(50); }");
        const QString wait = QStringLiteral("while (true) { external.WaitBrowser(1); }");
        const QString page = QStringLiteral("while (true) { document.title; }");
        QTest::newRow("Sleep, time-out") << sleep << false << "TimeOut:";
        QTest::newRow("WaitBrowser, time-out") << wait << false << "TimeOut:";
        QTest::newRow("document, time-out") << page << false << "TimeOut:";
        QTest::newRow("Sleep, stop") << sleep << true << "Запрос остановлен пользователем";
    }
    // The script first opens the login page, so document has a page to read. Time-out rows set 2
    // seconds. The stop row sets 60, so only the stop after 3000 ms can end that loop.
    void loopsOfHostCallsEnd()
    {
        QFETCH(QString, loop);
        QFETCH(bool, stop);
        QFETCH(QString, error);
        PluginFixture f;
        // arg fills %1 with the time-out and %2 with the simulator URL.
        f.writePlugin(pluginText(QStringLiteral("external.SetTimeOut(%1); external.Navigate('%2/plugin/login.html');"
                                                "external.WaitBrowser(30); response.Balance = 1; ")
                                     .arg(stop ? 60 : 2)
                                     .arg(sim().url(QString()))
                                 + loop));
        if (stop)
            QTimer::singleShot(3000, [&f] { f.flags.stopRequested = true; });
        f.run();
        QVERIFY2(f.record().ErrorMsg.contains(error), qPrintable(f.record().ErrorMsg));
        verifyPreviousKept(f.record());
        QVERIFY(f.logged(QStringLiteral("Выполнение плагина прервано")));
    }

    // WaitBrowser right after a click waits for the page the click leads to, also when that
    // page is slow to come or the site's script sends the form only after asking the site
    // first; a click that leads nowhere (or to an anchor of the page) lets it return with the
    // page as it is.
    void clickThenWaitBrowser_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        // The expected text is WaitBrowser's result, the path shown after the click and the text
        // of the balance or hint element, joined by "|".
        QTest::newRow("next page slow to come") << "slow"
                                                << "enter"
                                                << "true|/plugin/account|123.45";
        QTest::newRow("the page checks before it sends") << "check"
                                                         << "enter"
                                                         << "true|/plugin/account|123.45";
        // Clicking the hint button navigates nowhere. The page stays on login.html and the hint
        // text is read.
        QTest::newRow("click that does not navigate") << "plain"
                                                      << "hint"
                                                      << "true|/plugin/login.html|Пароль из СМС";
        QTest::newRow("link to an anchor") << "plain"
                                           << "rules"
                                           << "true|/plugin/login.html|Правила";
    }
    // Opens the login page in the given mode, fills the fields from the request, clicks the given
    // element and calls WaitBrowser with no limit. It then reports the result, the path and the
    // text shown.
    void clickThenWaitBrowser()
    {
        QFETCH(QString, mode);
        QFETCH(QString, button);
        QFETCH(QString, expected);
        PluginFixture f;
        const QString body = QStringLiteral(
            "external.SetTimeOut(30);"
            "external.Navigate('%1/plugin/login.html?mode=%2'); external.WaitBrowser(30);"
            "document.getElementById('login').value = request.loginValue;"
            "document.getElementById('password').value = request.passwValue;"
            "document.getElementById('%3').click();"
            "var ok = external.WaitBrowser();"
            "var shown = document.getElementById('balance') || document.getElementById('hinttext');"
            "response.AnyString = [ok, external.Location().replace(/^https?:\\/\\/[^\\/]+|\\?.*$/g, ''),"
            "                      shown ? shown.innerText : 'ничего'].join('|');"
            "response.Balance = 1;");
        // One arg call fills %1, %2 and %3 in a single pass.
        f.writePlugin(pluginText(QString(body).arg(sim().url(QString()), mode, button)));
        f.run();
        QVERIFY2(f.record().Success, qPrintable(f.record().ErrorMsg));
        QCOMPARE(f.record().AnyString, expected);
    }

    // What a plug-in does with `document`: lookups, collections, values, attributes, markup,
    // clicks, and an element of a page that is gone.
    void documentSurface()
    {
        // Each probe pushes its result in order, and the joined string is compared whole.
        PluginFixture f;
        const QString body = QStringLiteral(
            "var out = [];"
            "external.Navigate('%1/plugin/login.html'); external.WaitBrowser(30);"
            "out.push(document.getElementsByTagName('input').length);"
            "out.push(document.forms.length, document.forms[0].name, document.forms['LoginForm'].elements.length);"
            "out.push(document.all.login.type, document.all('password').type, document.getElementById('nope'));"
            "var l = document.getElementById('login'); l.value = 'а\"б'; out.push(l.value, l.getAttribute('name'));"
            "out.push('enter' in document.forms[0], document.forms[0] === document.forms['LoginForm']);"
            "document.body.insertAdjacentHTML('beforeend', '<p id=\"added\">новый</p>');"
            "out.push(document.getElementById('added').innerText, document.title, typeof document.parentWindow.alert);"
            "out.push(external.outerHTML().indexOf('added') > 0, external.innerText().indexOf('новый') >= 0);"
            "out.push(external.Source().indexOf('added') < 0, external.Location().indexOf('/plugin/login.html') > 0);"
            "l.value = request.loginValue; document.getElementById('password').value = request.passwValue;"
            "document.forms[0].enter.click(); external.Sleep(200); out.push(external.WaitBrowser(30));"
            "out.push(document.getElementById('balance').innerText);"
            "try { l.value; out.push('stale read'); } catch (e) { out.push('stale'); }"
            "response.AnyString = out.join('|'); response.Balance = 1;");
        f.writePlugin(pluginText(QString(body).replace(QStringLiteral("%1"), sim().url(QString()))));
        f.run();
        QVERIFY2(f.record().Success, qPrintable(f.record().ErrorMsg));
        // For example, the expected string starts with 3 inputs, 1 form named LoginForm with 3
        // elements, then types text and password. The missing id gives null, which join turns into
        // the empty field between "password" and "а\"б". Source() lacks the added paragraph while
        // outerHTML() has it.
        QCOMPARE(f.record().AnyString, QStringLiteral("3|1|LoginForm|3|text|password||а\"б|login|true|true|новый|Вход|"
                                                      "function|true|true|true|true|true|123.45|stale"));
    }

    // The host functions beside the browser: the HTTP object (POST with headers, other
    // automation objects refused), the user agent, frames, the code-page helpers, the debug
    // flag and the one log file.
    void hostFunctions()
    {
        // Covers the user agent, a POST navigation, a synchronous XMLHTTP POST with a header, the
        // refusal of other object names, frames switched off, the code-page round trip, the debug
        // flag, an unknown name and the log file.
        PluginFixture f;
        const QString body = QStringLiteral(
            "var out = [];"
            "external.userAgent('PluginAgent/1.0');"
            "external.Navigate('%1/plugin/login', 'login=9004445566&password=demo'); external.WaitBrowser(30);"
            "var x = external.newActiveXObject('Msxml2.XMLHTTP');"
            "x.open('POST', '%1/plugin/api/info', false); x.setRequestHeader('X-Test', 'yes'); x.send('a=1&b=\"2\"');"
            "out.push(x.status, x.readyState, x.getResponseHeader('content-type'));"
            "try { external.NEWACTIVEXOBJECT('Scripting.FileSystemObject'); out.push('created'); }"
            "catch (e) { out.push(String(e).indexOf('XMLHTTP') > 0); }"
            "out.push(external.EnableFrames(), external.EnableFrames(false));"
            "external.Navigate('%1/plugin/frames.html'); external.WaitBrowser(30);"
            "out.push(external.AnsiToUtf8('ж').length, external.Utf8ToAnsi(external.AnsiToUtf8('жук')));"
            "out.push(external.isdebugmode(), typeof external.NoSuchFunction);"
            "external.SaveStrToLogFile('../../escape.txt');"
            "response.AnyString = out.join('|'); response.Balance = 1;");
        f.writePlugin(pluginText(QString(body).replace(QStringLiteral("%1"), sim().url(QString()))));
        f.run();
        QVERIFY2(f.record().Success, qPrintable(f.record().ErrorMsg));
        // Read in order: status 200, readyState 4 and the content type. The refusal's text names
        // XMLHTTP. EnableFrames() gives true and EnableFrames(false) gives false. 'ж' becomes 2
        // characters, 'жук' survives the round trip, the debug flag is false and the unknown name
        // is undefined.
        QCOMPARE(f.record().AnyString,
                 QStringLiteral("200|4|application/json; charset=utf-8|true|true|false|2|жук|false|undefined"));
        const SimRequest api = sim().requestsTo(QStringLiteral("/plugin/api/info")).value(0);
        QCOMPARE(api.method, QStringLiteral("POST"));
        QCOMPARE(api.body, QByteArray("a=1&b=\"2\""));
        QCOMPARE(api.headers.value(QStringLiteral("x-test")), QStringLiteral("yes"));
        // The plug-in's user agent reaches the HTTP object's request, yet userAgentAfter below
        // must be the program's own agent again.
        QCOMPARE(api.headers.value(QStringLiteral("user-agent")), QStringLiteral("PluginAgent/1.0"));
        QCOMPARE(sim().requestsTo(QStringLiteral("/plugin/frames.html")).size(), 1);
        // With frames off, the frame page inside frames.html is never fetched.
        QCOMPARE(sim().requestsTo(QStringLiteral("/plugin/frame.html")).size(), 0);
        QCOMPARE(f.userAgentAfter, QuerySession::kUserAgent);
        // The argument is only the text written to the log file. No file appears at the relative
        // path above the working folder.
        QCOMPARE(f.saved(), QStringLiteral("../../escape.txt"));
        QVERIFY(!QFile::exists(QDir(f.work.path()).filePath(QStringLiteral("../../escape.txt"))));
    }

    // A run on an existing host sees the previous run's script state and request; a new host
    // starts over. Values with quotes and backslashes arrive unchanged.
    void hostLifetime()
    {
        // Runs TJSPlugin directly on a plain query session, without the request choice or the
        // hand-off.
        QueryFixture q;
        QuerySession wb(q.host, q.ctx);
        // Gives the runs a 60-second time-out on the session's timer.
        wb.TimeOutTimer().start(60000);
        // The query's start leaves the browser on the empty page.
        wb.NavigateNoCache(QStringLiteral("about:blank"));
        wb.WaitForDocument();
        TJSPlugin plugin;
        // The body is set in memory, with no file read. runs counts the runs that share one script
        // state.
        plugin.file().Body = QStringList{
            QStringLiteral("var runs = (typeof runs == 'undefined') ? 1 : runs + 1;"),
            QStringLiteral("response.AnyString = runs + ':' + request.loginValue + ':' + request.passwValue + ':' + "
                           "request.infoWindowVisible + ':' + request.lastRequest;"),
            QStringLiteral("response.Balance = 1;")};
        TJsRunOptions options;
        options.workDir = q.work.path();
        auto run = [&](const QString &login, bool newHost) {
            TPluginRequest request;
            request.loginValue = login;
            // A backslash, an apostrophe and a double quote must reach the script unchanged.
            request.passwValue = QStringLiteral("p\\'\"");
            request.infoWindowVisible = newHost;
            request.lastRequest = QStringLiteral("20261212100000");
            options.newHost = newHost;
            TIssa record;
            const TJsRunResult result = plugin.Execute(wb, record, request, options);
            // Script errors are put before AnyString, so any error shows in the compared text.
            return result.scriptErrors.join(QString()) + record.AnyString;
        };
        QCOMPARE(run(QStringLiteral("A\"1"), true), QStringLiteral("1:A\"1:p\\'\":true:20261212100000"));
        // On the existing host, runs becomes 2 and the request is still the first one: the login
        // reads A"1, not B.
        QCOMPARE(run(QStringLiteral("B"), false), QStringLiteral("2:A\"1:p\\'\":true:20261212100000"));
        // A new host starts over: runs is 1 again and the login is C.
        QCOMPARE(run(QStringLiteral("C"), true), QStringLiteral("1:C:p\\'\":true:20261212100000"));
    }
};

SDM_ENGINE_TEST_MAIN(TestJsPlugin)
#include "tst_jsplugin.moc"
