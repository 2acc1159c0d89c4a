/*
 * Runs the spending query on a QtConcurrent worker with a HistoryStore reader of its own. The
 * reader's clock is frozen at the caller's `now`, and any exception becomes the answer's error
 * text.
 */
#include "face/PeriodSpendingRead.h"

#include "history/HistoryStore.h"
#include "util/SdmError.h"

#include <QtConcurrent/QtConcurrentRun>

namespace sdm {

namespace {

// A clock that always reports the moment it was given, so the period ends where the caller fixed
// it however late the task runs.
class FrozenClock : public Clock
{
public:
    explicit FrozenClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }

private:
    QDateTime m_at;
};

PeriodSpendingAnswer readSpending(const HistoryConfig &config, const QStringList &numbers, int lastDays,
                                  const QDateTime &now)
{
    PeriodSpendingAnswer answer;
    try {
        const FrozenClock clock(now);
        HistoryStore reader(config, {}, &clock);
        answer.spent = reader.SelectPeriodSpending(numbers, lastDays);
    } catch (...) {
        answer.error = currentExceptionMessage();
    }
    return answer;
}

} // namespace

QFuture<PeriodSpendingAnswer> ReadPeriodSpending(const HistoryConfig &config, const QStringList &numbers, int lastDays,
                                                 const QDateTime &now)
{
    // QtConcurrent::run copies the arguments into the task, so the caller's objects may go away
    // once this returns.
    return QtConcurrent::run(readSpending, config, numbers, lastDays, now);
}

} // namespace sdm
