#pragma once
// Query workers seen from the program: worker processes that each run one account's query
// at a time, spoken to through the worker protocol (query/WorkerProtocol.h). The pool
// starts workers on demand up to a number, hands out jobs in the order they came while
// keeping at most a number of queries on one operator site at a time, and turns whatever
// goes wrong with a worker (it cannot start, crashes, hangs, grows too big, prints garbage,
// answers for another account) into the failure of that one job; the worker is then
// ended and the next job gets a fresh one. Nothing here blocks: the pool runs on the event
// loop and reports through signals.

#include "query/WorkerProtocol.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

namespace sdm {

struct WorkerPoolSettings
{
    QString program; // the worker executable
    QStringList arguments;
    int workers = 1;        // processes at most
    int queriesPerSite = 1; // running jobs of one site at most
    // From the start of a process to its "ready".
    int startTimeoutMs = 60000;
    // A worker is ended after this many queries and replaced when needed (memory stays flat).
    int recycleAfterQueries = 100;
    // Resident memory of a worker and its browser processes; 0: no limit.
    qint64 memoryLimitKiB = 0;
    int memoryCheckMs = 1000;
};

struct PoolJob
{
    QueryJob job;
    QString site;            // jobs with the same site take turns (queriesPerSite)
    int answerTimeoutMs = 0; // from hand-over to answer; the worker is ended after it
    // When the worker says its query's time-out was set anew, it gets that long and this much
    // more before it counts as hung.
    int hangMarginMs = 60000;
};

class WorkerPool : public QObject
{
    Q_OBJECT
public:
    explicit WorkerPool(WorkerPoolSettings settings, QObject *parent = nullptr);
    ~WorkerPool() override;

    // Queues a job; it starts as soon as a worker and its site are free.
    void submit(PoolJob job);
    // The user's stop: waiting jobs fail with `reason` at once, running workers are asked to
    // end their query (they answer with it ended).
    void stop(const QString &reason);
    // Ends every worker (running jobs fail with `reason`); waiting jobs are dropped likewise.
    void shutdown(const QString &reason);
    // The jobs of a site that have not reached a worker yet fail with `reason` at once;
    // running ones go on. Meant for a handler of jobAnswered or jobFailed: the pool says
    // whether it became idle when that handler returns.
    void dropWaiting(const QString &site, const QString &reason);

    int waiting() const { return int(m_waiting.size()); }
    int running() const;
    int processes() const { return int(m_workers.size()); }
    bool idle() const { return m_waiting.empty() && running() == 0; }
    const WorkerPoolSettings &settings() const { return m_settings; }

Q_SIGNALS:
    void jobStarted(int n, quint64 id);
    void jobAnswered(const sdm::QueryAnswer &answer);
    void jobFailed(const sdm::QueryJob &job, const QString &reason);
    // A line of a worker's activity log (n of its job, 0 between jobs); the worker's own
    // stderr comes here too.
    void logLine(int n, const QString &line, bool isError);
    // No job waits or runs any more.
    void becameIdle();

private:
    class Worker;
    void dispatch();
    void onWorkerMessage(Worker *w, const QCborMap &message);
    void onWorkerLost(Worker *w, const QString &reason);
    // graceful: the worker is idle and asked to quit; otherwise it is killed.
    void removeWorker(Worker *w, bool graceful);
    void checkMemory();
    int runningOnSite(const QString &site) const;

    WorkerPoolSettings m_settings;
    std::deque<PoolJob> m_waiting;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::vector<std::unique_ptr<Worker>> m_ending; // ended, their processes on the way out
    QTimer m_memoryTimer;
};

} // namespace sdm
