// The request cycle's cost over the queries themselves, and the program's memory between
// rounds. One run: a batch-style round over N accounts on the simulator's demo flow
// (RequestCycle + EngineBridge, as the program runs it), next to the same N queries run
// straight through the engine (QuerySession::RunQuery with no pause), and the resident memory of
// the process and its browser processes before the first round, after one, after ten.
#include "app/BatchMode.h"
#include "app/RequestCycle.h"
#include "program/EngineBridge.h"
#include "support/OperatorSimulator.h"
#include "util/Cp1251.h"
#include "util/ProcessMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using namespace sdm;

namespace {

qint64 treeRssKiB() { return processTreeResidentKiB(getpid()); }

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    const int accounts = argc > 1 ? QByteArray(argv[1]).toInt() : 100;

    sdmtest::OperatorSimulator sim({QStringLiteral("--https-port"), QStringLiteral("-1")});
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    AppContext ctx;
    ctx.workDir = dir.path() + QLatin1Char('/');
    ctx.programPath = dir.filePath(QStringLiteral("Saldomir"));
    writeTextFileAtomic(ctx.path(QStringLiteral("OperatorHosts.ini")),
                        QStringLiteral("[Hosts]\r\nDemoSite=http://127.0.0.1:%1\r\n").arg(sim.httpPort()));
    writeTextFileAtomic(ctx.path(QStringLiteral("Options.ini")),
                        QStringLiteral("[Additional]\r\nBanUseDataBase=1\r\n[Debug]\r\nEnableLogFile=0\r\n"));
    InitCommon(ctx);
    LoadCatalogueAndAccounts(ctx);
    LoadOptions(ctx);
    ctx.phones.setPhoneCount(accounts);
    const QStringList logins = {QStringLiteral("9001112233"), QStringLiteral("9004445566")};
    for (int n = 1; n <= accounts; ++n) {
        TPhoneSetting &r = ctx.phones.editRow(n);
        r.Region = QStringLiteral("ТЕСТ");
        r.Number = logins[n % 2];
        r.setPassword(QStringLiteral("demo"));
        r.Monitor = true;
    }

    EngineBridge engine(ctx);
    RequestCycle cycle(ctx, engine);
    const qint64 rssStart = treeRssKiB();
    // The browser's own start-up belongs to neither side: one query warms it up.
    engine.RequestInfoForPhoneID(1, 0, TIssaUrlInfo());

    // The engine alone: the same queries, no pause, no cycle.
    QElapsedTimer t;
    t.start();
    int ok = 0;
    for (int n = 1; n <= accounts; ++n) {
        SetNotSuccess(ctx.issas[n]);
        engine.RequestInfoForPhoneID(n, 0, TIssaUrlInfo());
        ok += ctx.issas[n].Success ? 1 : 0;
    }
    const double engineMs = double(t.elapsed()) / accounts;
    if (ok != accounts)
        std::fprintf(stderr, "warning: %d of %d engine-only queries failed\n", accounts - ok, accounts);

    // The round as the program runs it; the pause before each account is the program's
    // rule (500 ms), so it is shown apart.
    t.restart();
    RunToEnd([&](RequestDone done) { cycle.RequestInformation(ModeAll, -1, std::move(done)); });
    const double roundMs = double(t.elapsed()) / accounts;
    int roundOk = 0;
    for (int n = 1; n <= accounts; ++n)
        roundOk += ctx.issas[n].Success ? 1 : 0;
    const qint64 rssOne = treeRssKiB();
    // Nine more rounds for the memory figure, over the first ten accounts to keep the run short.
    ctx.phones.setPhoneCount(qMin(accounts, 10));
    for (int k = 1; k < 10; ++k)
        RunToEnd([&](RequestDone done) { cycle.RequestInformation(ModeAll, -1, std::move(done)); });
    const qint64 rssTen = treeRssKiB();

    const double pauseMs = 500.0;
    QTextStream out(stdout);
    out << "accounts: " << accounts << ", successful in the round: " << roundOk << "\n";
    out << QString::asprintf("engine only, per account:            %8.1f ms\n", engineMs);
    out << QString::asprintf(
        "round, per account:                  %8.1f ms (of it %.0f ms the pause before each account)\n", roundMs,
        pauseMs);
    out << QString::asprintf("round overhead beyond query + pause: %+8.1f ms = %+.1f%% of the engine-only time\n",
                             roundMs - pauseMs - engineMs, 100.0 * (roundMs - pauseMs - engineMs) / engineMs);
    out << QString::asprintf("resident memory (program + browser processes): before %lld KiB, after 1 round %lld KiB, "
                             "after 10 rounds %lld KiB (rounds 2-10 over %d accounts)\n",
                             rssStart, rssOne, rssTen, qMin(accounts, 10));
    return 0;
}
