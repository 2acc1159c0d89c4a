#pragma once
// The spending of all monitored accounts over a period, read off the main thread: over 1310
// accounts and years of rows the sum takes the database a while, and the windows must keep
// answering meanwhile. The read opens a connection of its own to the same history store.

#include "history/HistoryDatabase.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QStringList>

namespace sdm {

struct PeriodSpendingAnswer
{
    QHash<QString, double> spent; // by login; accounts without rows are missing
    QString error;                // the store's message when the read failed
};

// Starts the read on the shared thread pool. `now` fixes the period's end, so the read needs
// nothing of the caller once started; lastDays 0 means every row.
QFuture<PeriodSpendingAnswer> ReadPeriodSpending(const HistoryConfig &config, const QStringList &numbers, int lastDays,
                                                 const QDateTime &now);

} // namespace sdm
