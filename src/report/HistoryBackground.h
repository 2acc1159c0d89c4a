#pragma once
// The history window's work on the database, off the main thread: over 1310 accounts and
// years of rows a read or a clean-up takes the database a while, and the program must keep
// answering meanwhile. Each job opens a connection of its own to the same store (a Qt SQL
// connection belongs to the thread that opened it) and needs nothing of the caller once
// started: `now` fixes the periods' ends.

#include "history/HistoryDatabase.h"
#include "report/HistoryRows.h"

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

// The spending of the accounts over the last lastDays days (0: every row).
QFuture<PeriodSpendingAnswer> ReadPeriodSpending(const HistoryConfig &config, const QStringList &numbers, int lastDays,
                                                 const QDateTime &now);

struct HistoryTableAnswer
{
    HistoryTable table;
    QString error; // the store's message when the read failed
};

// One account's table for the period: its rows (HistoryStore::SelectRows) made into the
// window's table (BuildHistoryTable).
QFuture<HistoryTableAnswer> ReadHistoryTable(const HistoryConfig &config, const QString &number,
                                             const HistoryPeriod &period, const HistoryAverages &averages,
                                             const QDateTime &now);

struct HistoryCleanAnswer
{
    qint64 freedBytes = 0; // what the store's files shrank by
    QString error;         // the store's message when the clean-up failed
};

// Deletes every row (keepDays 0) or the rows older than keepDays days, then compacts the
// store. It writes: start it only where nothing else writes meanwhile
// (RequestCycle::RunExclusive).
QFuture<HistoryCleanAnswer> CleanHistory(const HistoryConfig &config, int keepDays, const QDateTime &now);

} // namespace sdm
