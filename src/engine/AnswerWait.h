#pragma once
// The one blocking wait of the engine for something the event loop delivers: a script's
// answer, a completed document, the end of a query. The event loop keeps running, so browser
// events, timers and commands are handled inside the wait; the rule for such handlers is the
// nested-wait rule of util/Wait.h. A handler may itself wait (a document handler asks the
// page something): the inner wait ends on its own answer, and the outer one notices its own
// answer once the inner one has returned.

#include <functional>

namespace sdm {

enum class WaitEnd {
    Answered, // done() became true (also when it was true from the start)
    TimedOut, // timeoutMs passed first
    Aborted,  // abort() became true, or the application is closing down
};

// Waits until done() is true, timeoutMs milliseconds have passed (negative: no limit),
// abort() is true (abort may be empty) or the application closes down. The predicates are
// asked after every turn of the event loop and at least every 50 ms, so they may also read
// plain flags that nothing announces. An answer counts even when it comes with the end.
WaitEnd waitForAnswer(const std::function<bool()> &done, int timeoutMs, const std::function<bool()> &abort = {});

} // namespace sdm
