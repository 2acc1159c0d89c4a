#pragma once
// The emergency stop after exit: a process still alive some time after its exit began is
// ended by force. It waits on a thread of its own, so it fires even when the event loop
// has ended or the main thread hangs (the browser's teardown, a plug-in helper).

#include <QString>

#include <memory>

namespace sdm {

class EmergencyStop
{
public:
    EmergencyStop();
    // An armed countdown outlives this object: it runs on until the process ends.
    ~EmergencyStop();
    EmergencyStop(const EmergencyStop &) = delete;
    EmergencyStop &operator=(const EmergencyStop &) = delete;

    // Starts the countdown (once; later calls do nothing). When it runs out, "Выходим через
    // HALT" goes to the activity log, "HaltTimerTimer" to the error log, and the process
    // ends at once with exit code 0. Empty file names are skipped.
    void arm(int ms, const QString &activityLog, const QString &errorLog);
    // Calls off the countdown.
    void disarm();
    bool armed() const;

private:
    struct State;
    static void countdown(std::shared_ptr<State> state, int ms, QString activityLog, QString errorLog);
    std::shared_ptr<State> m_state;
};

} // namespace sdm
