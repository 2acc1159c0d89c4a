#pragma once
// The request cycle's engine when every query runs in a worker process (the program itself
// started with /QueryWorker). The program hands each account of a walk to the worker pool,
// and when an answer comes back it completes the account the way a query in the program
// would: the record replaced, its result stored in the history (the one writer), the
// services list kept in UslugiOn.ini, the worker's errors appended to Errors.txt, what the
// query wrote to the options put into the program's options (saved with them). Every job
// carries the options as the program holds them at the start of the walk, so a running
// worker follows a change of the settings. A worker that fails costs its account alone:
// state 2, the previous results kept, the reason in Errors.txt. A site that did not answer
// two queries of the walk in a row has its other accounts of the walk skipped.
//
// Settings (Options.ini, section Connection): Workers (default: the number of cores, at
// most 4), QueriesPerSite (default 1), WorkerRecycleQueries (100), WorkerMemoryLimitMB
// (1536; 0 for none).

#include "app/RequestCycle.h"
#include "app/WorkerPool.h"

#include <QHash>
#include <QObject>
#include <functional>

namespace sdm {

// The pool settings of the program: its own file as the worker, its working folder.
WorkerPoolSettings WorkerPoolSettingsFor(const AppContext &ctx);

// The operator site an account's queries go to: the host of its log-in address (of the
// catalogue entry, or the user-defined operator's address), else its Region.
QString SiteOfAccount(const AppContext &ctx, int n);

// How long the program waits for a worker's answer to one query: the pause, the query's own
// time-out as the worker counts it, and the margin after which a silent worker counts as hung.
int WorkerAnswerLimitMs(const TOptions &options, int pauseMs, int hangMarginMs);

class WorkerEngine : public QObject, public ParallelAccountQuery
{
    Q_OBJECT
public:
    WorkerEngine(AppContext &ctx, WorkerPoolSettings settings, QObject *parent = nullptr);
    ~WorkerEngine() override;

    void QueryAccounts(AccountBatch batch) override;
    void StopQueries() override;

    WorkerPool &pool() { return m_pool; }

    // Whether the balance table is on the screen (what plug-ins are told as the query
    // starts); null: it is not.
    std::function<bool()> infoWindowVisible;

Q_SIGNALS:
    // A parser's message for the user (it is in the log too).
    void operatorMessage(const QString &title, const QString &text);

private:
    PoolJob jobFor(int n, int pauseMs);
    void applyAnswer(const QueryAnswer &answer);
    void applyFailure(const QueryJob &job, const QString &reason);
    // The walk's accounts are all finished: tell the cycle.
    void finishBatch();

    // Two answers in a row from a site that did not answer: its other accounts of the walk
    // are skipped.
    void countSiteAnswer(const QueryAnswer &answer);

    AppContext &m_ctx;
    WorkerPool m_pool;
    QHash<QString, int> m_silentInARow; // site -> answers in a row of the walk it did not give
    quint64 m_lastId = 0;
    AccountBatch m_batch;
    QString m_options;         // Options.ini as the walk's jobs carry it
    bool m_walking = false;    // a batch is under way
    bool m_submitting = false; // its jobs are being handed to the pool
};

} // namespace sdm
