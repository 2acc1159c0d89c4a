// A whole round over many accounts spread over several operator sites (the simulator's demo
// flow under eight host names, two pages per account), measured three ways in one run:
//   (a) the sequential engine in this process with the fixed waits of the first design
//       (Connection/FixedBrowserWaits), over a sample, extrapolated to all accounts;
//   (b) one worker process with settle waits;
//   (c) the default workers (Connection/Workers), one query per site at a time, three rounds.
// Printed: whole-round times, their ratios, CPU time and the resident memory of the program
// and all its worker and browser processes at the start, after one round and after three.
//
//   bench_workers [accounts=1310] [sample=50]
#include "accounts/OperatorHosts.h"
#include "app/BatchMode.h"
#include "app/RequestCycle.h"
#include "app/WorkerEngine.h"
#include "program/EngineBridge.h"
#include "support/OperatorSimulator.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"
#include "util/ProcessMemory.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace sdm;

namespace {

// serversIni writes one section per site, and prepare spreads the accounts over these sites in
// turn.
const int kSites = 8;

// Returns user plus system CPU seconds for who; for RUSAGE_CHILDREN only child processes that have
// ended and been waited for are counted.
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    // Seconds and microseconds are summed separately: 1 s 600000 µs user plus 0 s 500000 µs system
    // gives 1 + 1.1 = 2.1.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Each section's LoginURL points at site<N>.localhost on the simulator's port, so the sites differ
// in host name but reach the same simulator.
QString serversIni(int port)
{
    QString text;
    for (int s = 0; s < kSites; ++s) {
        text
            += QStringLiteral("[Демо %1]\r\nShortName=Демо%1\r\nLoginURL=http://site%1.localhost:%2/demo/login.html\r\n"
                              "LoginName=login\r\nPasswName=password\r\n\r\n")
                   .arg(s)
                   .arg(port);
    }
    return text;
}

// The option file must be flushed before LoadOptions reads it back; the catalogue is then rebuilt
// and the rows are replaced for this run.
void prepare(AppContext &ctx, int accounts, int port, bool fixedWaits)
{
    IniFile &ini = ctx.optionsIni;
    ini.setFileName(ctx.path(QStringLiteral("Options.ini")));
    ini.writeBool(QStringLiteral("Connection"), QStringLiteral("FixedBrowserWaits"), fixedWaits);
    ini.writeBool(QStringLiteral("Debug"), QStringLiteral("EnableLogFile"), false);
    ini.flush();
    LoadOptions(ctx);
    // The catalogue is built from OperatorHosts.ini in workDir; the static operators are changed,
    // and then the servers text from serversIni is set.
    ctx.catalogue = TOperatorCatalogue(OperatorHosts::load(ctx.workDir));
    ctx.catalogue.unical_ChangeStaticOperators();
    ctx.catalogue.setServersIniText(serversIni(port));
    ctx.phones.setPhoneCount(accounts);
    const QStringList logins{QStringLiteral("9001112233"), QStringLiteral("9004445566"), QStringLiteral("9007778899")};
    for (int n = 1; n <= accounts; ++n) {
        TPhoneSetting r;
        // Regions cycle through Демо0 to Демо7: both row 1 and row 9 get Демо0.
        r.Region = QStringLiteral("Демо%1").arg((n - 1) % kSites);
        // The login is picked by n % 3, so row 1 takes the second login.
        r.Number = logins[n % logins.size()];
        r.Password = QStringLiteral("demo");
        r.Monitor = true;
        ctx.phones.setRow(n, r);
        // Clearing the record makes successes count only the answers of this run.
        ClearIssa(ctx.issas[n]);
    }
}

int successes(const AppContext &ctx, int accounts)
{
    int ok = 0;
    for (int n = 1; n <= accounts; ++n)
        ok += ctx.issas[n].Success ? 1 : 0;
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // The account count is clamped to 1..kMaxPhones; an argument that is not a number reads as 0
    // and becomes 1.
    const int accounts = argc > 1 ? qBound(1, QByteArray(argv[1]).toInt(), kMaxPhones) : kMaxPhones;
    // The sample is at least 1 and never more than accounts; it defaults to 50.
    const int sample = qMin(accounts, argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 50);
    const QString program = QStringLiteral(SALDOMIR_BINARY_DIR "/bin/Saldomir");

    // The simulator is started with the HTTPS port set to -1; only its HTTP port is used below.
    sdmtest::OperatorSimulator sim({QStringLiteral("--https-port"), QStringLiteral("-1")});
    QString error;
    if (!sim.start(&error)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(error));
        return 1;
    }
    QTemporaryDir dir;
    const QString workDir = dir.path() + QLatin1Char('/');
    writeTextFileAtomic(workDir + QStringLiteral("OperatorHosts.ini"),
                        QStringLiteral("[Hosts]\r\nDemoSite=http://127.0.0.1:%1\r\n").arg(sim.httpPort()));
    writeTextFileAtomic(workDir + QStringLiteral("servers.ini"), serversIni(sim.httpPort()));
    QTextStream out(stdout);
    // Memory is taken before any engine or browser has started.
    const qint64 rssStart = processTreeResidentKiB(getpid());

    // Each line as soon as it is measured: a full run takes long.
    out << "accounts: " << accounts << " over " << kSites << " sites (two pages each); sample for (a): " << sample
        << "\n";
    out.flush();

    // (a) The sequential engine in this process, fixed waits, over the sample.
    double aMs = 0;
    int aOk = 0;
    {
        AppContext ctx;
        ctx.workDir = workDir;
        ctx.programPath = program;
        // Only the sample accounts are prepared, so this round covers sample rows.
        prepare(ctx, sample, sim.httpPort(), true);
        EngineBridge engine(ctx);
        RequestCycle cycle(ctx, engine);
        QElapsedTimer t;
        t.start();
        RunToEnd([&](RequestDone done) { cycle.RequestInformation(ModeAll, -1, std::move(done)); });
        // Elapsed time is scaled by accounts/sample: 60 s over 50 accounts becomes 1572 s for 1310
        // accounts.
        aMs = double(t.elapsed()) * accounts / sample;
        aOk = successes(ctx, sample);
    }
    out << QString::asprintf("(a) sequential, fixed waits, in process: %9.1f s (extrapolated; %d/%d answered)\n",
                             aMs / 1000, aOk, sample);
    out.flush();

    // (b) and (c): worker processes with settle waits.
    const auto workerRounds
        = [&](int workers, int rounds, qint64 *rssAfterOne, qint64 *rssAfterAll, int *ok, double *cpu) {
              // Child CPU is counted only once the workers have ended and been waited for, which
              // is why the second reading comes after the engine's scope closes.
              const double cpuBefore = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
              AppContext ctx;
              ctx.workDir = workDir;
              ctx.programPath = program;
              prepare(ctx, accounts, sim.httpPort(), false);
              // A worker count of 0 keeps the count that WorkerPoolSettingsFor derives from the
              // options.
              WorkerPoolSettings settings = WorkerPoolSettingsFor(ctx);
              if (workers > 0)
                  settings.workers = workers;
              double firstMs = 0;
              {
                  // The engine is scoped so that it is destroyed before the CPU is read, while
                  // rssAfterAll is taken while it is still alive.
                  WorkerEngine engine(ctx, settings);
                  RequestCycle cycle(ctx, engine);
                  for (int r = 0; r < rounds; ++r) {
                      QElapsedTimer t;
                      t.start();
                      RunToEnd([&](RequestDone done) { cycle.RequestInformation(ModeAll, -1, std::move(done)); });
                      // Only the first round is timed and counted; the further rounds serve the
                      // memory figure.
                      if (r == 0) {
                          firstMs = double(t.elapsed());
                          *ok = successes(ctx, accounts);
                          if (rssAfterOne)
                              *rssAfterOne = processTreeResidentKiB(getpid());
                      }
                  }
                  if (rssAfterAll)
                      *rssAfterAll = processTreeResidentKiB(getpid());
              }
              *cpu = cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
              // Returns the first round's time together with the worker count actually used.
              return std::make_pair(firstMs, settings.workers);
          };
    int bOk = 0, cOk = 0;
    double bCpu = 0, cCpu = 0;
    qint64 rssOne = 0, rssThree = 0;
    // Run (b) is one worker for one round and takes no memory readings.
    const auto b = workerRounds(1, 1, nullptr, nullptr, &bOk, &bCpu);
    out << QString::asprintf("(b) one worker, settle waits:            %9.1f s (%d/%d answered, CPU %.1f s)\n",
                             b.first / 1000, bOk, accounts, bCpu);
    out.flush();
    // Run (c) uses the default worker count for three rounds.
    const auto c = workerRounds(0, 3, &rssOne, &rssThree, &cOk, &cCpu);

    out << QString::asprintf(
        "(c) %d workers, settle waits:             %9.1f s (%d/%d answered, CPU %.1f s over 3 rounds)\n", c.second,
        c.first / 1000, cOk, accounts, cCpu);
    // Both ratios divide by the first round of (c); (a) is the extrapolated figure.
    out << QString::asprintf("ratios: (a)/(c) %.1fx, (b)/(c) %.1fx\n", aMs / c.first, b.first / c.first);
    // The percentage is the growth from after one round to after three; qMax keeps the divisor at
    // least 1.
    out << QString::asprintf("resident memory (program + workers + browser processes): start %lld KiB, after one round "
                             "of (c) %lld KiB, after three %lld KiB (%+.1f%%)\n",
                             rssStart, rssOne, rssThree,
                             100.0 * double(rssThree - rssOne) / double(qMax<qint64>(1, rssOne)));
    return 0;
}
