#pragma once
// The one way the program pauses: the event loop keeps running (timers, menu commands,
// browser events), and the wait ends early when a round is stopped or the program ends.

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
