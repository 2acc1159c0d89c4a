/*
 * Ends the process by force when its exit takes too long. arm starts a thread that waits on a
 * condition variable for the given time, and disarm wakes that thread and joins it. The thread
 * holds the shared state too, so the countdown can outlive the object.
 */
#include "app/EmergencyStop.h"

#include "util/Cp1251.h"
#include "util/DateTime.h"

#include <QDateTime>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace sdm {

// Shared with the countdown thread, which may outlive the EmergencyStop object.
struct EmergencyStop::State
{
    std::mutex mutex;
    std::condition_variable wake;
    bool armed = false;
    bool cancelled = false;
    std::thread thread;
};

namespace {

// Plain appends: none of the program's own objects may be needed any more.
void appendLine(const QString &fileName, const QString &line)
{
    // A new file gets owner-only permissions, and the text is written in CP1251 with CRLF. A
    // failed open is ignored.
    if (fileName.isEmpty())
        return;
    QFile f(fileName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        f.write(toCp1251(line + QStringLiteral("\r\n")));
}

} // namespace

EmergencyStop::EmergencyStop() : m_state(std::make_shared<State>()) {}

// Detaching keeps an armed countdown running after the object is gone, since the thread still
// holds the state.
EmergencyStop::~EmergencyStop()
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->thread.joinable())
        m_state->thread.detach();
}

void EmergencyStop::arm(int ms, const QString &activityLog, const QString &errorLog)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (m_state->armed)
        return;
    m_state->armed = true;
    m_state->cancelled = false;
    m_state->thread = std::thread(countdown, m_state, ms, activityLog, errorLog);
}

// The thread is moved out under the lock but joined after the lock is released. The countdown
// needs the mutex to return from its wait, so joining while holding it would hang.
void EmergencyStop::disarm()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (!m_state->armed)
            return;
        m_state->cancelled = true;
        m_state->armed = false;
        thread = std::move(m_state->thread);
    }
    m_state->wake.notify_all();
    if (thread.joinable())
        thread.join();
}

bool EmergencyStop::armed() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->armed;
}

void EmergencyStop::countdown(std::shared_ptr<State> state, int ms, QString activityLog, QString errorLog)
{
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        // wait_for returns true when cancelled was set, before or during the wait; false means the
        // time ran out.
        if (state->wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state->cancelled; }))
            return;
    }
    const QDateTime now = QDateTime::currentDateTime();
    appendLine(activityLog, formatDateTimeLog(now) + QStringLiteral(":\tERR\tВыходим через HALT"));
    appendLine(errorLog, formatDateTimeRu(now) + QStringLiteral(": HaltTimerTimer"));
    // _Exit runs no destructors and no exit handlers. The two log lines above have already been
    // written and closed by then.
    std::_Exit(0);
}

} // namespace sdm
