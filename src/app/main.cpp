// Process entry: the password encoder, remote control of a running copy, batch mode, the
// one-shot query, and the normal tray-resident run.
#include "accounts/PasswordEncoderCli.h"
#include "app/AppContext.h"
#include "app/AppWindows.h"
#include "app/BatchMode.h"
#include "app/CommandLine.h"
#include "app/MainRun.h"
#include "app/RemoteControl.h"
#include "app/RequestCycle.h"
#include "app/SystemIntegration.h"
#include "app/WorkDirLock.h"
#include "app/bridge/EngineBridge.h"
#include "util/SdmError.h"
#include "util/Version.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <malloc.h>
#endif

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void trimWorkingSet()
{
#ifdef Q_OS_LINUX
    malloc_trim(0);
#endif
}

void printLines(const QStringList &lines)
{
    QTextStream out(stdout);
    for (const QString &l : lines)
        out << l << '\n';
}

// Without a display the program still runs (batch mode, a server without a desktop): the
// browser then renders off screen.
void chooseHeadlessPlatformIfNeeded()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Qt's and the browser's own messages go to the activity log, not to the terminal of the
// program that started us; only fatal ones also reach stderr.
sdm::TLogger *g_qtLog = nullptr;
void qtMessageToLog(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // The browser's dump of its graphics set-up (every start without a GPU) is no news.
    if (context.category && qstrcmp(context.category, "qt.webenginecontext") == 0)
        return;
    if (g_qtLog)
        g_qtLog->Log(QStringLiteral("Qt: ") + msg, type >= QtCriticalMsg);
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", msg.toLocal8Bit().constData());
}

// The installer: copies the program into its folder (the one of the last installed copy,
// or ~/Saldomir) and puts a shortcut on the desktop. On a terminal it asks before it
// replaces an installed copy.
int runInstaller(const QStringList &args)
{
    QTextStream out(stdout);
    QString folder = sdm::prefixedValue(args, QStringLiteral("/Folder="));
    if (folder.isEmpty()) {
        const QString last = sdm::ProgramPathFromRegistry();
        folder = last.isEmpty() ? QDir::homePath() + QStringLiteral("/Saldomir") : QFileInfo(last).absolutePath();
    }
    sdm::InstallRequest r;
    r.folder = folder;
    r.sourceProgram = QCoreApplication::applicationFilePath();
    r.desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    r.menuDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    r.menuShortcut = sdm::hasSwitch(args, QStringLiteral("MenuShortcut"));
    out << QStringLiteral("Установка программы \"Saldomir\" v.%1 в ").arg(QLatin1String(sdm::kProgramVersion)) << folder
        << Qt::endl;
    QString installed, message;
    sdm::InstallResult res = sdm::InstallProgram(r, &installed, &message);
    if (res == sdm::InstallResult::AlreadyInstalled && isatty(fileno(stdin))) {
        out << message << QStringLiteral(" [y/N] ") << Qt::flush;
        QTextStream in(stdin);
        if (in.readLine().trimmed().toLower().startsWith(QLatin1Char('y'))) {
            r.replaceExisting = true;
            res = sdm::InstallProgram(r, &installed, &message);
        } else {
            return 1;
        }
    }
    if (!message.isEmpty())
        out << message << Qt::endl;
    if (res != sdm::InstallResult::Installed)
        return 1;
    out << QStringLiteral("Программа \"Saldomir\" успешно установлена: ") << installed << Qt::endl;
    return 0;
}

volatile std::sig_atomic_t g_terminate = 0;
void onTerminateSignal(int) { g_terminate = 1; }

} // namespace

int main(int argc, char *argv[])
{
    const QStringList args = argumentsOf(argc, argv);
    {
        // The password encoder ends the process before any application object exists.
        const sdm::EncoderCliOutcome encoder = sdm::RunPasswordEncoderCli(args);
        if (encoder.handled)
            return encoder.exitCode;
    }

    chooseHeadlessPlatformIfNeeded();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS") && geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"); // Chromium refuses its sandbox as root
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(qtMessageToLog);
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);

    if (sdm::IsInstallerName(QCoreApplication::applicationFilePath()))
        return runInstaller(args);

    sdm::AppContext ctx;
    ctx.programPath = QCoreApplication::applicationFilePath();
    QString workDirWarning;
    ctx.workDir = sdm::resolveWorkDir(ctx.programPath, args, &workDirWarning);
    QDir::setCurrent(ctx.workDir);
    sdm::resolveProgramName(ctx, args);
    if (!workDirWarning.isEmpty())
        std::fprintf(stderr, "%s\n", workDirWarning.toLocal8Bit().constData());

    if (sdm::hasSwitch(args, QStringLiteral("CreateEditPlugin"))) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("Редактор плагинов в этой версии ещё не доступен").toLocal8Bit().constData());
        return 2;
    }

    // Remote control: a running copy takes the command; without one such a switch ends quietly.
    const bool remoteSwitch = sdm::isRemoteControlSwitch(args);
    const sdm::BatchArgs batch = sdm::parseBatchArgs(args);
    const sdm::OnePhoneArgs onePhone = sdm::parseOnePhoneArgs(args);
    const bool standalone = batch.active || onePhone.active;
    if (remoteSwitch || !standalone) {
        if (sdm::sendToRunningInstance(ctx.programName, sdm::remoteCommandsFor(args), 5000) || remoteSwitch)
            return 0;
    }

    // One copy per working directory: a batch run or a one-shot query next to a running copy
    // would truncate its logs and write over its files.
    sdm::WorkDirLock workDirLock(ctx.workDir);
    {
        QString busy;
        if (!workDirLock.tryLock(&busy)) {
            std::fprintf(stderr, "%s\n", busy.toLocal8Bit().constData());
            return 3;
        }
    }

    // The user interface plugs in here; until it exists the program runs without windows.
    sdm::AppWindows windows;
    try {
        sdm::InitCommon(ctx);
        g_qtLog = ctx.logger.get();
        if (!workDirWarning.isEmpty())
            ctx.appendError(workDirWarning);
        sdm::TruncateFile(ctx.path(QStringLiteral("Errors.txt")));
        // Running from the desktop or a temporary folder loses data sooner or later: say so.
        const QString where = sdm::LocationWarning(
            ctx.workDir, QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QDir::tempPath());
        if (!where.isEmpty()) {
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("Предупреждение: ")
                             .append(where.section(QLatin1Char('\n'), 0, 1))
                             .toLocal8Bit()
                             .constData());
            ctx.log(where, true);
            if (!windows.ConfirmLocation(where))
                return 1;
        }
        sdm::LoadCatalogueAndAccounts(ctx);
        windows.CreateWindows(ctx);
    } catch (...) {
        std::fprintf(stderr, "%s\n", sdm::currentExceptionMessage().toLocal8Bit().constData());
        return 1;
    }

    sdm::EngineBridge engine(ctx);
    sdm::RequestCycleHooks hooks = windows.CycleHooks();
    hooks.trimWorkingSet = trimWorkingSet;
    sdm::RequestCycle cycle(ctx, engine, hooks);

    if (batch.active) {
        QString error;
        const int rc = sdm::RunAsCommandStr(ctx, cycle, batch, &error);
        if (!error.isEmpty())
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        printLines(sdm::roundSummary(ctx));
        try {
            sdm::SaveState(ctx);
        } catch (...) {
            ctx.appendError(sdm::currentExceptionMessage());
        }
        ctx.log(QStringLiteral("Штатное завершение работы"));
        return rc;
    }
    if (onePhone.active) {
        QStringList table;
        QString error;
        const int rc = sdm::RunQueryOnePhone(ctx, cycle, onePhone, batch.outFile, &table, &error);
        if (!error.isEmpty())
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        printLines(table);
        ctx.log(QStringLiteral("Штатное завершение работы"));
        return rc;
    }

    // Normal run: hidden, driven by timers and by commands of other copies.
    sdm::InstanceServer server;
    if (!server.listen(ctx.programName)) {
        std::fprintf(stderr, "%s\n", QStringLiteral("Программа уже запущена").toLocal8Bit().constData());
        return 0;
    }
    std::fprintf(
        stderr, "%s\n",
        QStringLiteral("Saldomir работает в фоне; рабочая папка %1. Запрос: Saldomir /QueryNow, выход: Saldomir /Close")
            .arg(QDir::toNativeSeparators(ctx.workDir))
            .toLocal8Bit()
            .constData());
    sdm::MainRun run(ctx, cycle, windows);
    run.trimWorkingSet = trimWorkingSet;
    // Commands arrive outside the socket's handler; one that comes during a round waits
    // for it in the cycle's queue.
    QObject::connect(&server, &sdm::InstanceServer::commandReceived, &run, &sdm::MainRun::HandleCommand);

    std::signal(SIGTERM, onTerminateSignal);
    std::signal(SIGINT, onTerminateSignal);
    QTimer signalPoll;
    QObject::connect(&signalPoll, &QTimer::timeout, &app, [&] {
        if (g_terminate) {
            signalPoll.stop();
            run.Exit();
        }
    });
    signalPoll.start(200);

    QTimer clearMemory;
    QObject::connect(&clearMemory, &QTimer::timeout, &app, trimWorkingSet);
    clearMemory.start(30000);

    // Start-up work, one second after creation.
    QTimer::singleShot(1000, &run, &sdm::MainRun::StartWork);
    return app.exec();
}
