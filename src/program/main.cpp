// Process entry: the password encoder, remote control of a running copy, batch mode, the
// one-shot query, and the normal tray-resident run.
#include "accounts/PasswordEncoderCli.h"
#include "app/AppContext.h"
#include "app/AppWindows.h"
#include "app/BatchMode.h"
#include "app/CommandLine.h"
#include "app/CommandLineHelp.h"
#include "app/ConsoleInstaller.h"
#include "app/HeadlessPlatform.h"
#include "app/MainRun.h"
#include "app/ProgressLines.h"
#include "app/QtMessageRouting.h"
#include "app/RemoteControl.h"
#include "app/RequestCycle.h"
#include "app/StartUp.h"
#include "app/SystemIntegration.h"
#include "app/WorkDirLock.h"
#include "app/WorkerEngine.h"
#include "face/DesktopWindows.h"
#include "face/services/InstallWindow.h"
#include "plugins/ExternalPlugins.h"
#include "program/CabinetWindow.h"
#include "program/CustomTrialOpener.h"
#include "program/LoadedPagesWindow.h"
#include "program/PluginEditorMode.h"
#include "program/QueryWorker.h"
#include "program/SmsWindow.h"
#include "share/InfoPage.h"
#include "share/InfoWebServer.h"
#include "share/MailReport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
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

int printOutcome(const sdm::CommandLineOutcome &outcome)
{
    for (const QString &l : outcome.errorLines)
        std::fprintf(stderr, "%s\n", l.toLocal8Bit().constData());
    QTextStream out(stdout);
    for (const QString &l : outcome.outputLines)
        out << l << '\n';
    return outcome.exitCode;
}

volatile std::sig_atomic_t g_terminate = 0;
void onTerminateSignal(int) { g_terminate = 1; }

} // namespace

int main(int argc, char *argv[])
{
    const QStringList args = argumentsOf(argc, argv);
    if (const sdm::InfoSwitch info = sdm::infoSwitchOf(args); info != sdm::InfoSwitch::None) {
        const QString name = QStringLiteral("Saldomir");
        QTextStream(stdout) << (info == sdm::InfoSwitch::Help ? sdm::helpText(name) : sdm::versionText(name));
        return 0;
    }
    {
        // The password encoder ends the process before any application object exists.
        const sdm::EncoderCliOutcome encoder = sdm::RunPasswordEncoderCli(args);
        if (encoder.handled)
            return encoder.exitCode;
    }

    sdm::chooseHeadlessPlatformIfNeeded();
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS") && geteuid() == 0)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox"); // Chromium refuses its sandbox as root
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    sdm::QtMessageRouting qtMessages;
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    if (sdm::IsInstallerName(QCoreApplication::applicationFilePath())) {
        // The window on a desktop; the terminal form where nothing can be shown.
        if (sdm::hasDisplay())
            return sdm::RunInstallWindow(sdm::Installer::forThisProgram());
        QTextStream in(stdin);
        QTextStream out(stdout);
        return sdm::ConsoleInstaller::forThisProgram().run(args, in, out, isatty(fileno(stdin)));
    }

    sdm::AppContext ctx;
    // The log goes with the context; messages of the application's own shutdown, later,
    // must not reach it.
    struct DetachLog
    {
        sdm::QtMessageRouting &routing;
        ~DetachLog() { routing.attach(nullptr); }
    } detachLog{qtMessages};
    ctx.programPath = QCoreApplication::applicationFilePath();
    QString workDirWarning;
    ctx.workDir = sdm::resolveWorkDir(ctx.programPath, args, &workDirWarning);
    QDir::setCurrent(ctx.workDir);
    sdm::resolveProgramName(ctx, args);
    if (!workDirWarning.isEmpty())
        std::fprintf(stderr, "%s\n", workDirWarning.toLocal8Bit().constData());

    // A query worker of a running copy: no instance check, no lock, no files of its own.
    if (sdm::hasSwitch(args, QStringLiteral("QueryWorker")))
        return sdm::RunQueryWorker(ctx, &qtMessages);

    // The plug-in editor: its only window, next to a running copy if there is one.
    if (sdm::hasSwitch(args, QStringLiteral("CreateEditPlugin"))) {
        if (!sdm::hasDisplay()) {
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("Редактору плагинов нужен экран: запустите его в графическом сеансе")
                             .toLocal8Bit()
                             .constData());
            return 2;
        }
        return sdm::RunPluginEditor(ctx);
    }

    // Remote control: a running copy takes the command; without one such a switch ends quietly.
    const bool remoteSwitch = sdm::isRemoteControlSwitch(args);
    const sdm::BatchArgs batch = sdm::parseBatchArgs(args);
    const sdm::OnePhoneArgs onePhone = sdm::parseOnePhoneArgs(args);
    const bool standalone = batch.active || onePhone.active;
    const QString instance = sdm::instanceName(ctx.programName);
    if (remoteSwitch || !standalone) {
        if (sdm::sendToRunningInstance(instance, sdm::remoteCommandsFor(args), 5000) || remoteSwitch)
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

    // Windows where there is a screen to show them on; batch runs, the one-shot query and runs
    // without a display keep to the defaults (nothing shown, safe answers).
    sdm::AppWindows headless;
    std::unique_ptr<sdm::DesktopWindows> desktop;
    if (!standalone && sdm::hasDisplay()) {
        desktop = std::make_unique<sdm::DesktopWindows>();
        sdm::SetCustomTrialOpener(desktop->openers);
        sdm::SetSmsOpener(desktop->openers, ctx);
        sdm::SetLoadedPagesOpener(desktop->openers, ctx);
        sdm::SetCabinetOpener(desktop->openers, ctx);
        sdm::SetPluginEditorOpener(desktop->openers, ctx);
    }
    sdm::AppWindows &windows = desktop ? static_cast<sdm::AppWindows &>(*desktop) : headless;
    {
        sdm::StartUp startUp;
        startUp.workDirWarning = workDirWarning;
        startUp.desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        startUp.tempDir = QDir::tempPath();
        startUp.qtMessages = &qtMessages;
        QTextStream err(stderr);
        err.setEncoding(QStringConverter::System);
        if (!startUp.run(ctx, windows, err))
            return 1;
    }

    // External plug-ins run before and after full rounds and by their schedules.
    sdm::ExternalPlugins plugins(ctx);
    plugins.Reload();
    // The information page: served by the web server, and the mail's full-page format.
    const std::function<QString()> infoPage = [&ctx] { return sdm::WWW_InfoPage(sdm::InfoPageSnapshot(ctx)); };
    // The web server listens in the normal run only (below); the windows apply it again after a save.
    sdm::InfoWebServer www(ctx);
    if (desktop) {
        desktop->settingsSaved = [&plugins, &www, &batch, &onePhone] {
            plugins.Reload();
            if (!batch.active && !onePhone.active)
                www.apply();
        };
        desktop->runPlugin = [&plugins](const sdm::TPlugin &plugin) { plugins.RunPlugin(plugin); };
        desktop->infoPage = infoPage;
    }
    // Every query runs in a worker process; this process keeps the accounts and the files.
    sdm::WorkerEngine engine(ctx, sdm::WorkerPoolSettingsFor(ctx));
    engine.infoWindowVisible = [&windows] { return windows.BalanceTableVisible(); };
    sdm::RequestCycleHooks hooks = windows.CycleHooks();
    hooks.trimWorkingSet = trimWorkingSet;
    plugins.AttachTo(hooks);
    // The mail report after full rounds and at its daily time, sent in the background.
    // Batch mode waits for the mails under way before it ends; they would be cut off otherwise.
    int mailsUnderWay = 0;
    hooks.sendMail = [&ctx, &infoPage, &mailsUnderWay](bool onlyMarked) {
        ++mailsUnderWay;
        sdm::SendBalanceInfoToMail(ctx, onlyMarked, sdm::MailChannel{QCoreApplication::instance(), infoPage, {}},
                                   [&mailsUnderWay](const QString &) { --mailsUnderWay; });
    };
    sdm::RequestCycle cycle(ctx, engine, hooks);

    // On a terminal the accounts show up as they finish.
    std::unique_ptr<sdm::ProgressLines> progress;
    if (standalone && isatty(fileno(stderr))) {
        progress = std::make_unique<sdm::ProgressLines>(
            ctx, cycle, [](const QString &line) { std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData()); });
    }
    if (batch.active) {
        const sdm::CommandLineOutcome outcome = sdm::RunBatchMode(ctx, cycle, batch);
        // The plug-ins of the round get to finish before the process ends, and so does the mail
        // (the mail connection gives up by itself after three minutes).
        plugins.WaitUntilIdle();
        QDeadlineTimer mailDeadline(200000);
        while (mailsUnderWay > 0 && !mailDeadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return printOutcome(outcome);
    }
    if (onePhone.active)
        return printOutcome(sdm::RunOnePhoneMode(ctx, cycle, onePhone, batch.outFile));

    // Normal run: hidden, driven by timers and by commands of other copies.
    sdm::InstanceServer server;
    if (!server.listen(instance)) {
        if (!server.errorString().isEmpty()) {
            std::fprintf(stderr, "%s\n", server.errorString().toLocal8Bit().constData());
            return 1;
        }
        std::fprintf(stderr, "%s\n", QStringLiteral("Программа уже запущена").toLocal8Bit().constData());
        return 0;
    }
    std::fprintf(
        stderr, "%s\n",
        QStringLiteral("Saldomir работает в фоне; рабочая папка %1. Запрос: Saldomir /QueryNow, выход: Saldomir /Close")
            .arg(QDir::toNativeSeparators(ctx.workDir))
            .toLocal8Bit()
            .constData());
    // The information web page, served once the start-up work has loaded the options, and
    // rebuilt when an account's result changes.
    QObject::connect(&cycle, &sdm::RequestCycle::accountFinished, &www, &sdm::InfoWebServer::recordsChanged);
    sdm::MainRun run(ctx, cycle, windows);
    QObject::connect(&run, &sdm::MainRun::optionsLoaded, &www, [&www] { www.apply(); });
    run.trimWorkingSet = trimWorkingSet;
    if (desktop)
        desktop->exit = [&run] { run.Exit(); };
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
