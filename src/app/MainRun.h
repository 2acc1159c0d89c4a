#pragma once
// The normal, tray-resident run without its windows: what the hidden main window does with
// the commands of other copies, the start-up work and the exit. The windows plug in through
// AppWindows and reach the request cycle from there.

#include "app/AppWindows.h"
#include "app/EmergencyStop.h"
#include "app/RemoteControl.h"
#include "app/RequestCycle.h"

#include <QObject>
#include <functional>

namespace sdm {

class MainRun : public QObject
{
    Q_OBJECT
public:
    MainRun(AppContext &ctx, RequestCycle &cycle, AppWindows &windows, QObject *parent = nullptr);

    // A message of another copy (1035..1038).
    void HandleCommand(const RemoteCommand &command);
    // Start-up work, one second after creation: first-start question, options, the newest
    // stored results, the timers.
    void StartWork();
    // Exit as from the menu: the round is told to stop, options and accounts are saved and
    // the event loop ends. A process still alive two seconds later is ended by force.
    void Exit();
    bool exiting() const { return m_exiting; }

    // How the event loop is ended (tests replace it).
    std::function<void()> quit;
    std::function<void()> trimWorkingSet;
    EmergencyStop &emergencyStop() { return m_emergencyStop; }

Q_SIGNALS:
    // The start-up work has loaded the options and the stored results; what follows the
    // options outside the windows (the web server) applies them now.
    void optionsLoaded();

private:
    void atBoundary(const std::function<void()> &f);

    AppContext &m_ctx;
    RequestCycle &m_cycle;
    AppWindows &m_windows;
    EmergencyStop m_emergencyStop;
    bool m_exiting = false;
};

} // namespace sdm
