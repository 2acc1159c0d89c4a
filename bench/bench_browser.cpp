// The log-in-then-balance flow of the demo operator site, measured three ways in one run:
// plain Qt WebEngine loading the same pages (the floor: load, let the page's scripts finish,
// fill and submit, load the answer), the query engine with its settle waits, and the query
// engine with the fixed waits. Once for a static log-in page and once for a page whose
// scripts keep changing it for about a second after load.

#include "engine/EngineTest.h"
#include "support/OperatorSimulator.h"

#include "accounts/Logger.h"
#include "accounts/OperatorCatalogue.h"
#include "accounts/OperatorHosts.h"
#include "engine/QuerySession.h"
#include "engine/RequestIssa.h"
#include "parsers/BalanceParser_MegafonVolga_XML.h"
#include "util/DateTime.h"
#include "util/Wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace sdm;

namespace {

// The balance the simulator's demo account answers with. engineRun compares the parsed Money
// against it, while floorRun looks for the literal text "250.75" in the answer page, so the two
// must change together.
constexpr double kExpectedBalance = 250.75; // demo login 9001112233

// Polls done about every 5 ms and returns true as soon as it holds. The check comes before the
// time test, so a condition that is already true returns true even with a zero timeout. Returns
// false once more than timeoutMs has passed with done still false.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // A fresh nested loop, quit by a 5 ms single-shot timer, keeps delivering signals and
        // script callbacks while the caller waits. Those are what eventually make done true; a
        // plain sleep would never see it change.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Runs the script in world 0 and blocks until its callback stores the result. If no callback
// arrives within 10 s, the false from waitFor is ignored and an invalid QVariant is returned.
QVariant runScript(QWebEnginePage &page, const QString &script)
{
    bool done = false;
    QVariant result;
    page.runJavaScript(script, 0, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    waitFor([&] { return done; }, 10000);
    return result;
}

// Plain Qt WebEngine: the least any browser-driven query has to wait.
qint64 floorRun(const QString &loginUrl, bool waitForScripts)
{
    // A default-constructed profile is off-the-record, so no cookies or cache carry over from one
    // measured run to the next.
    QWebEngineProfile profile;
    auto page = std::make_unique<QWebEnginePage>(&profile);
    page->setVisible(true);
    // Counts loadFinished signals. The first load is the log-in page and the second is the page
    // the submitted form leads to; the waits below test for exactly 1 and then exactly 2.
    int finished = 0;
    QObject::connect(page.get(), &QWebEnginePage::loadFinished, [&](bool) { ++finished; });
    QElapsedTimer t;
    t.start();
    page->load(QUrl(loginUrl));
    // Every timeout in this flow returns -1, which median turns into a failed row.
    if (!waitFor([&] { return finished == 1; }, 30000))
        return -1;
    page->setVisible(true);
    // On the busy flow the fields are filled only after the page title reads "settled". That title
    // is the sign the floor uses that the page's scripts are done changing it.
    if (waitForScripts && !waitFor([&] { return page->title() == QLatin1String("settled"); }, 30000))
        return -1;
    // Fills the fields named login and password and submits the first form. These are the same
    // names engineRun gives the engine through LoginName and PasswName.
    runScript(*page, QStringLiteral("document.getElementsByName('login')[0].value='9001112233';"
                                    "document.getElementsByName('password')[0].value='demo';"
                                    "document.forms[0].submit();"));
    if (!waitFor([&] { return finished == 2; }, 30000))
        return -1;
    // The time is taken before the answer's HTML is read, so reading the answer is not part of the
    // floor.
    const qint64 ms = t.elapsed();
    const QString answer = runScript(*page, QStringLiteral("document.documentElement.outerHTML")).toString();
    page.reset();
    // A run counts only if the answer page contains the expected balance text; otherwise it
    // returns -1.
    return answer.contains(QStringLiteral("250.75")) ? ms : -1;
}

// Serves one fixed account to QuerySession: the same URL entry for any phone, plus the demo login,
// password and region. The session writes its results into issas, which engineRun reads back at
// index 1.
struct BenchHost : TQueryHost
{
    IssaArray issas;
    TIssaUrlInfo entry;
    TIssa &Issa(int n) override { return issas[n]; }
    TIssaUrlInfo IssaUrlForPhone(int) override { return entry; }
    QString UserPhone(int) override { return QStringLiteral("9001112233"); }
    QString Password(int) override { return QStringLiteral("demo"); }
    QString Region(int) override { return QStringLiteral("ТЕСТ"); }
};

// Stands in for the page hand-off: the log-in page is submitted, the answer is parsed.
struct BenchHandoff : PageHandoffSink
{
    // Chooses by content. A document with that marker text is the log-in page, so the session is
    // told to submit it. A document whose address contains SC_TRAY_INFO is the balance answer: it
    // is parsed into the session's current record, and QueryDone ends the query. Any other
    // document is ignored.
    void ProcessReceiveDocument(QuerySession &wb, const QString &html, const QString &, const QString &address) override
    {
        if (html.contains(QStringLiteral("Submit Form For Saldomir"))) {
            wb.SubmitIssa();
        } else if (address.contains(QStringLiteral("SC_TRAY_INFO"))) {
            ParseBalance_MegafonVolga_XML(html, wb.Issa());
            wb.state().QueryDone = true;
        }
    }
};

// One engine query of the demo account, with settle waits or fixed waits. Returns the elapsed ms,
// or -1 if the record did not end idle with the expected balance.
qint64 engineRun(const QString &loginUrl, bool fixedWaits)
{
    RunFlags flags;
    TEngineState state;
    OperatorHosts hosts;
    BenchHost host;
    BenchHandoff handoff;
    // The entry supplies the log-in URL and the names of the form fields the engine fills.
    host.entry.ShortName = QStringLiteral("ТЕСТ");
    host.entry.LongName = QStringLiteral("Демо-оператор");
    host.entry.LoginURL = loginUrl;
    host.entry.LoginName = QStringLiteral("login");
    host.entry.PasswName = QStringLiteral("password");
    TOperatorCatalogue catalogue(hosts);
    catalogue.unical_ChangeStaticOperators();
    TProcedureContext pctx;
    pctx.catalogue = &catalogue;
    TRequestIssa procedures(pctx);
    const Clock clock;
    TQueryContext ctx(flags, state, hosts, procedures, clock);
    ctx.handoff = &handoff;
    ctx.settings.Settle.fixedWaits = fixedWaits;
    // SALDOMIR_BENCH_LOG=<file>: the engine's activity log of every run, to see where time goes.
    static const QString logFile = qEnvironmentVariable("SALDOMIR_BENCH_LOG");
    static TLogger logger(logFile, true);
    if (!logFile.isEmpty())
        ctx.log = &logger;
    QElapsedTimer t;
    t.start();
    {
        // The session exists only inside this block, and elapsed is read after it, so the
        // session's destruction is part of the measured time.
        QuerySession wb(host, ctx);
        wb.RequestInfoForPhoneID(1, 0);
    }
    const qint64 ms = t.elapsed();
    const TIssa &issa = host.issas[1];
    // Success needs record 1 back in RequestIdle and holding exactly the expected balance as
    // Money.
    return issa.RequestState == RequestIdle && issa.Balance == Money::fromDouble(kExpectedBalance) ? ms : -1;
}

// A single failed run (-1) makes the whole median -1, which marks the row failed. With an even
// count the upper middle is taken: for 4 values, index 2.
qint64 median(std::vector<qint64> v)
{
    if (std::find(v.begin(), v.end(), -1) != v.end())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One printed line: the median floor and settle times plus the single fixed-waits run, in ms,
// where -1 marks a failure.
struct Row
{
    const char *name;
    qint64 floor, settle, fixed;
};

} // namespace

int main(int argc, char **argv)
{
    sdmtest::prepareEngineEnvironment();
    QGuiApplication app(argc, argv);
    // The first argument is clamped to at least 1, so "0" or a non-number (atoi gives 0) means one
    // run. Without an argument there are 3 runs.
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 3;

    sdmtest::OperatorSimulator sim;
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "bench_browser: the simulator did not start: %s\n", qPrintable(error));
        return 1;
    }
    struct Flow
    {
        const char *name;
        QString url;
        bool busy;
    };
    // busy makes floorRun wait for the "settled" title. The busy page's URL carries ms=1000 as its
    // query.
    const Flow flows[] = {
        {"static", sim.url(QStringLiteral("/demo/login.html")), false},
        {"busy 1 s", sim.url(QStringLiteral("/bench/busy/login.html?ms=1000")), true},
    };

    // Warm-up runs whose results are discarded, so start-up of the browser processes is not
    // counted in the first measured run.
    floorRun(flows[0].url, false); // start the browser processes before measuring
    engineRun(flows[0].url, false);

    std::vector<Row> rows;
    for (const Flow &f : flows) {
        std::vector<qint64> floors, settles;
        for (int i = 0; i < runs; ++i) {
            floors.push_back(floorRun(f.url, f.busy));
            settles.push_back(engineRun(f.url, false));
        }
        // The fixed-waits column is a single run rather than a median.
        rows.push_back({f.name, median(floors), median(settles), engineRun(f.url, true)});
    }

    std::printf("bench_browser: log-in then balance on the demo site (median of %d runs; fixed waits: one run)\n",
                runs);
    std::printf("%-10s %10s %10s %10s %13s %13s\n", "page", "floor ms", "settle ms", "fixed ms", "settle/fixed",
                "settle/floor");
    bool ok = true;
    for (const Row &r : rows) {
        // A failed row is printed with its raw values, and the exit code becomes 1.
        if (r.floor < 0 || r.settle < 0 || r.fixed < 0) {
            std::printf("%-10s a run failed (floor %lld, settle %lld, fixed %lld)\n", r.name, (long long)r.floor,
                        (long long)r.settle, (long long)r.fixed);
            ok = false;
            continue;
        }
        // For example, settle 300, fixed 3000 and floor 200 print 0.100 and 1.50.
        std::printf("%-10s %10lld %10lld %10lld %13.3f %13.2f\n", r.name, (long long)r.floor, (long long)r.settle,
                    (long long)r.fixed, double(r.settle) / double(r.fixed), double(r.settle) / double(r.floor));
    }
    // The targets are only printed. The exit code depends only on failed runs, not on whether the
    // ratios meet them.
    std::printf("targets: settle/fixed <= 0.15 on the static page; settle/floor <= 2 on the busy page\n");
    return ok ? 0 : 1;
}
