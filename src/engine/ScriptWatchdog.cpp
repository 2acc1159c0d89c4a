/*
 * Watches a plug-in script from a second thread. The thread wakes every 20 ms and interrupts the
 * engine once the deadline has passed, but only while no call into the program is under way.
 * enterHost and leaveHost count nested calls, and leaving the outermost call checks the deadline
 * at once. Deadlines are milliseconds on a clock started at construction.
 */
#include "engine/ScriptWatchdog.h"

#include <QJSEngine>

namespace sdm {

namespace {
constexpr auto kPoll = std::chrono::milliseconds(20);
}

ScriptWatchdog::ScriptWatchdog(QJSEngine &engine) : m_engine(engine)
{
    // The clock starts before the thread exists, so due() never reads an unstarted timer.
    m_clock.start();
    m_thread = std::thread([this] { run(); });
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so the thread cannot miss it between its check and its wait. The
        // notify wakes it at once, and the join finishes before the members go.
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void ScriptWatchdog::setDeadlineIn(qint64 ms)
{
    // Negative values clamp to zero: -5 makes the script due immediately.
    m_deadline = ms == kNoDeadline ? kNoDeadline : m_clock.elapsed() + qMax<qint64>(0, ms);
}

void ScriptWatchdog::limitDeadlineTo(qint64 ms)
{
    // At elapsed 500 with deadline 1000, a limit of 200 gives 700, while a limit of 800 leaves
    // 1000.
    m_deadline = qMin<qint64>(m_deadline, m_clock.elapsed() + qMax<qint64>(0, ms));
}

bool ScriptWatchdog::due() const { return m_deadline != kNoDeadline && m_clock.elapsed() >= m_deadline; }

void ScriptWatchdog::leaveHost()
{
    // A script that calls the program in a tight loop would rarely be caught between calls.
    if (--m_inHost == 0 && due()) {
        m_fired = true;
        m_engine.setInterrupted(true);
    }
}

void ScriptWatchdog::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop) {
        // Returns on a notify or after 20 ms; a spurious wake only repeats the check.
        m_wake.wait_for(lock, kPoll);
        if (!m_stop && m_inHost == 0 && due()) {
            m_fired = true;
            m_engine.setInterrupted(true);
        }
    }
}

} // namespace sdm
