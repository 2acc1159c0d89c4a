#pragma once
// Where the history store reports: the activity log, the error log (Errors.txt) and a
// warning the user must see. The application wires these to its logger and windows;
// any of them may be left empty.

#include <QString>
#include <functional>

namespace sdm {

struct HistoryHooks
{
    std::function<void(const QString &)> log;
    std::function<void(const QString &)> appendError;
    std::function<void(const QString &)> warn;

    void logLine(const QString &text) const
    {
        if (log)
            log(text);
    }
    void errorLine(const QString &text) const
    {
        if (appendError)
            appendError(text);
    }
    void warnUser(const QString &text) const
    {
        if (warn)
            warn(text);
    }
};

} // namespace sdm
