#pragma once
// Ends a plug-in script that runs past its deadline. The script runs on the main thread, so
// nothing there can stop an endless loop; this thread interrupts the script engine instead.
// The deadline is only enforced while the script itself runs: inside a call into the
// program (a wait, a page request) the program's own waits watch the time.

#include <QElapsedTimer>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

class QJSEngine;

namespace sdm {

class ScriptWatchdog
{
public:
    static constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();

    // Watches engine until destroyed.
    explicit ScriptWatchdog(QJSEngine &engine);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // Milliseconds from now; kNoDeadline for none.
    void setDeadlineIn(qint64 ms);
    // Milliseconds from now, unless the deadline comes sooner already: a deadline set this
    // way is never moved later by calling again.
    void limitDeadlineTo(qint64 ms);
    // A call into the program begins or ends.
    void enterHost() { ++m_inHost; }
    void leaveHost();
    // The script was interrupted.
    bool fired() const { return m_fired; }

private:
    void run();
    bool due() const;

    QJSEngine &m_engine;
    QElapsedTimer m_clock;
    std::atomic<qint64> m_deadline{kNoDeadline};
    std::atomic<int> m_inHost{0};
    std::atomic<bool> m_fired{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace sdm
