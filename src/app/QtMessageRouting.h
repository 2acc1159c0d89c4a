#pragma once
// Qt's and the browser's own messages go to the activity log, not to the terminal of the
// program that started us; only fatal ones also reach stderr. Messages that come before
// the log exists are dropped.

#include <QtGlobal>

namespace sdm {

class TLogger;

class QtMessageRouting
{
public:
    // Installs the handler; the destructor puts the previous one back.
    QtMessageRouting();
    ~QtMessageRouting();
    QtMessageRouting(const QtMessageRouting &) = delete;
    QtMessageRouting &operator=(const QtMessageRouting &) = delete;

    // From now on messages go into `log` (null: dropped again).
    void attach(TLogger *log);

private:
    QtMessageHandler m_previous;
};

} // namespace sdm
