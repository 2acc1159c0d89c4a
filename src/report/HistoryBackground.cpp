/*
 * Each public function copies its arguments into QtConcurrent::run, which runs a private worker on
 * Qt's global thread pool. The worker opens a HistoryStore of its own from the config, with a
 * FrozenClock pinned to the caller's `now`, so the period ends at the same moment however late the
 * job starts. Every worker catches what the store raises and puts the message into the answer's
 * error field, so the future finishes with an answer rather than an exception.
 */
#include "report/HistoryBackground.h"

#include "history/HistoryStore.h"
#include "util/SdmError.h"

#include <QtConcurrent/QtConcurrentRun>

namespace sdm {

namespace {

// Returns the one moment it was built with on every call. It sits on the worker's stack and the
// store is given its address, so it is declared before the store and outlives it.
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

HistoryTableAnswer readTable(const HistoryConfig &config, const QString &number, const HistoryPeriod &period,
                             const HistoryAverages &averages, const QDateTime &now)
{
    HistoryTableAnswer answer;
    try {
        const FrozenClock clock(now);
        // The connection is part of the read: a store that cannot be opened fails it.
        const auto reader = guarded("TmdbStore.SelectRows",
                                    [&] { return std::make_unique<HistoryStore>(config, HistoryHooks{}, &clock); });
        // A failed SelectRows or BuildHistoryTable leaves answer.table default-built, with only
        // error set.
        const std::vector<HistoryRow> rows = reader->SelectRows(number, period.mode, period.count);
        answer.table = BuildHistoryTable(rows, period.onlyLastPerDay, averages);
    } catch (...) {
        answer.error = currentExceptionMessage();
    }
    return answer;
}

// keepDays of zero or below deletes every row, so a negative count clears the store as well.
HistoryCleanAnswer clean(const HistoryConfig &config, int keepDays, const QDateTime &now)
{
    HistoryCleanAnswer answer;
    try {
        const FrozenClock clock(now);
        HistoryStore store(config, {}, &clock);
        // The size is taken before deleting, so freedBytes covers both the deletion and the
        // compaction.
        const qint64 before = store.DatabaseSizeBytes();
        if (keepDays > 0)
            store.DeleteRowsOlderThan(keepDays);
        else
            store.DeleteAllRows();
        store.CompactHistoryBase();
        // Clamped at zero: if compaction leaves the file as large as before or larger, the answer
        // reports 0 rather than a negative number.
        answer.freedBytes = qMax<qint64>(0, before - store.DatabaseSizeBytes());
    } catch (...) {
        answer.error = currentExceptionMessage();
    }
    return answer;
}

} // namespace

QFuture<PeriodSpendingAnswer> ReadPeriodSpending(const HistoryConfig &config, const QStringList &numbers, int lastDays,
                                                 const QDateTime &now)
{
    // QtConcurrent::run stores copies of the arguments, so the caller's objects may go away once
    // this returns.
    return QtConcurrent::run(readSpending, config, numbers, lastDays, now);
}

QFuture<HistoryTableAnswer> ReadHistoryTable(const HistoryConfig &config, const QString &number,
                                             const HistoryPeriod &period, const HistoryAverages &averages,
                                             const QDateTime &now)
{
    return QtConcurrent::run(readTable, config, number, period, averages, now);
}

QFuture<HistoryCleanAnswer> CleanHistory(const HistoryConfig &config, int keepDays, const QDateTime &now)
{
    return QtConcurrent::run(clean, config, keepDays, now);
}

} // namespace sdm
