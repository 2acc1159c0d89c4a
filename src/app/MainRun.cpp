#include "app/MainRun.h"

#include "app/SystemIntegration.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

namespace sdm {

namespace {
constexpr int kEmergencyStopMs = 2000;
}

MainRun::MainRun(AppContext &ctx, RequestCycle &cycle, AppWindows &windows, QObject *parent)
    : QObject(parent), quit([] { QCoreApplication::quit(); }), m_ctx(ctx), m_cycle(cycle), m_windows(windows)
{
    m_windows.AttachCycle(m_cycle);
}

void MainRun::atBoundary(const std::function<void()> &f)
{
    try {
        f();
    } catch (...) {
        const QString msg = currentExceptionMessage();
        m_ctx.log(QStringLiteral("Неожиданная ошибка: ") + msg, true);
        m_ctx.appendError(msg);
    }
}

void MainRun::HandleCommand(const RemoteCommand &command)
{
    if (m_exiting)
        return;
    atBoundary([&] {
        switch (command.message) {
        case MsgClose: Exit(); break;
        case MsgQuery: m_cycle.QueryRequested(command.param); break;
        case MsgQueryFailed: m_cycle.QueryFailedRequested(); break;
        default: m_windows.ShowHideBalanceTable(); break;
        }
    });
}

void MainRun::StartWork()
{
    if (m_exiting)
        return;
    // A round asked for by another copy in the first second may be running: loading the
    // options and the stored results under it would change the records it is filling.
    if (m_cycle.busy()) {
        QTimer::singleShot(1000, this, &MainRun::StartWork);
        return;
    }
    atBoundary([&] {
        if (!QFileInfo::exists(m_ctx.path(QStringLiteral("Options.ini"))))
            m_windows.FirstStart(m_ctx);
        LoadOptions(m_ctx);
        LoadHistoryIntoRecords(m_ctx);
        m_windows.StoredResultsLoaded();
        Q_EMIT optionsLoaded();
        m_cycle.StartTimers();
        if (trimWorkingSet)
            trimWorkingSet();
    });
}

void MainRun::Exit()
{
    if (m_exiting)
        return;
    m_exiting = true;
    // Armed first: whatever hangs from here on (saving, the browser's teardown, a plug-in
    // helper) ends with the process.
    m_emergencyStop.arm(kEmergencyStopMs, m_ctx.logger ? m_ctx.logger->FileName() : QString(),
                        m_ctx.errors ? m_ctx.errors->FileName() : QString());
    m_cycle.Stop();
    m_ctx.flags.stopRequested = true;
    m_ctx.flags.terminating = true;
    atBoundary([&] {
        SaveState(m_ctx);
        SaveProgramPathToRegistry(m_ctx.programPath);
    });
    m_ctx.log(QStringLiteral("Штатное завершение работы"));
    if (quit)
        quit();
}

} // namespace sdm
