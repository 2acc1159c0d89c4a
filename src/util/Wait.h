#pragma once
// The one way a query pauses (in the query worker; the program's main process does not wait,
// its request cycle runs as steps on the event loop): the event loop keeps running (timers,
// browser events), and the wait ends early when the query is stopped or the program ends.
//
// The rule for nested waits. Whatever the event loop delivers runs inside the wait that is
// pumping it: a timer tick, a command of another copy, a menu click, a page the browser
// finished. Such a handler may read state, set flags (stop, exit) and record what was
// asked; it must not start work that waits in turn (a round, a query, a dialog) or delete
// an object that a caller further up the stack is still using. That work is queued and
// runs when the current work returns: the request cycle's queue for rounds, a queued call
// (QTimer::singleShot(0) / Qt::QueuedConnection) for everything else. A caller that
// resumes after a wait must expect the state it read before to have changed.

#include <atomic>

namespace sdm {

// Process-wide flags of the request cycle, owned by the application context.
struct RunFlags
{
    std::atomic_bool stopRequested{false};
    std::atomic_bool terminating{false};
};

// Waits ms milliseconds, or less when flags->stopRequested or flags->terminating becomes
// set (flags may be null) or the application is closing down. Errors are re-raised as
// "common.Wait -- > " + message.
void Wait(int ms, const RunFlags *flags = nullptr);

} // namespace sdm
