#pragma once
// The request cycle: when accounts are queried and in which order. Nothing here waits: a
// request (a round, the repeat of the failed accounts) is a chain of steps on the event
// loop, and whatever is asked for while one runs waits in the queue behind it. The
// accounts of a walk go to the query engine, either one after another (an engine that
// queries in this process) or all at once (workers that query side by side and report
// back); the work that follows a round (repeats, update check, mail, plug-ins,
// stale-balance warning) goes through hooks that the later parts of the program fill in.

#include "app/AppContext.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>
#include <vector>

namespace sdm {

// The accounts of one walk for an engine that queries several at a time.
struct AccountBatch
{
    QVector<int> accounts;               // to be queried, in the order of the walk
    std::function<int(int n)> pauseMs;   // before the account's request
    std::function<void(int n)> started;  // the account's query began
    std::function<void(int n)> finished; // its record is complete (or it was not queried)
    std::function<void()> done;          // every account of the walk is finished
};

// A query engine that runs in this process, one account at a time: query account n after
// a pause and return with the record in ctx.issas completed (Success, ErrorMsg,
// RequestState, results stored in the history). The query worker's engine and the tests'.
class AccountQuery
{
public:
    virtual ~AccountQuery() = default;
    virtual void RequestInfoForPhoneID(int n, int pauseMs, const TIssaUrlInfo &entry) = 0;
};

// A query engine that runs the queries elsewhere, side by side (the worker processes), and
// reports on the event loop.
class ParallelAccountQuery
{
public:
    virtual ~ParallelAccountQuery() = default;
    // Starts the walk and returns at once; the batch's callbacks report each account and
    // the end (`done` may come before this returns, when nothing could start).
    virtual void QueryAccounts(AccountBatch batch) = 0;
    // The user's stop: accounts not yet started are not queried, running queries end;
    // `done` follows when the last one has answered.
    virtual void StopQueries() = 0;
};

// An account whose balance has not changed for longer than its limit.
struct StaleAccount
{
    QString number;
    QString alias;
    int limitDays = 0;
    int noChangeDays = 0;
};

struct RequestCycleHooks
{
    std::function<void(bool enabled)> setMenusEnabled; // and the stop item the other way round
    std::function<void()> refreshTable;
    std::function<void()> updateTray;
    std::function<void(const QString &)> setHintStatus;
    // Starts the plug-ins of the stage before a full round; true when one was started, and
    // the walk then waits (at most kBeforePluginsWaitMs) while beforeRequestPluginsRunning.
    std::function<bool()> beforeRequestPlugins;
    std::function<bool()> beforeRequestPluginsRunning;
    std::function<void()> afterRequestPlugins;
    std::function<void()> pluginTimerTick;
    std::function<void(bool onlyAlarm)> sendMail;
    std::function<void()> autoUpdateCheck; // called when the automatic check is due
    std::function<void(const QVector<StaleAccount> &)> staleAlert;
    std::function<void()> trimWorkingSet;
};

// How long a full round's walk waits for the plug-ins started before it.
constexpr int kBeforePluginsWaitMs = 5000;

enum RequestMode { ModeAll = 0, ModeFailedOnly = 1, ModeOne = 2, ModeFromN = 3 };

// Told when a request's work is over: an empty text, or the error that ended it.
using RequestDone = std::function<void(const QString &error)>;

// One piece of work the cycle was asked for. Every trigger (menu, timers, schedule, other
// copies, batch mode) becomes one of these; they run one after another, never inside each
// other.
struct WalkRequest
{
    enum Kind { FullRound, RepeatFailed, Round, Exclusive };
    Kind kind = Round;
    int mode = ModeAll;     // Round only
    int n = -1;             // Round only
    bool automatic = false; // FullRound started by a timer
    // Exclusive only: started with the call that tells its end.
    std::function<void(std::function<void()> finished)> work;
    // Whoever waits for the end of this work. A request nobody waits for has its errors
    // written to the logs.
    std::vector<RequestDone> done;
    // The same work, whoever asked for it; exclusive work is never the same as other work.
    bool sameWork(const WalkRequest &o) const
    {
        return kind == o.kind && kind != Exclusive && mode == o.mode && n == o.n;
    }
};

class RequestCycle : public QObject
{
    Q_OBJECT
public:
    RequestCycle(AppContext &ctx, AccountQuery &engine, RequestCycleHooks hooks = {}, QObject *parent = nullptr);
    RequestCycle(AppContext &ctx, ParallelAccountQuery &engine, RequestCycleHooks hooks = {},
                 QObject *parent = nullptr);

    // Each request below returns at once. When the cycle is idle its work begins (the first
    // steps may run before the call returns); asked while other work runs (from a timer, a
    // command, a menu), it joins the queue and runs after that work, in order; identical
    // work already waiting is not added twice. `done` is told when the work is over, with
    // the error that ended it; without `done` the error goes to the logs.
    void RequestInformation(int mode, int n, RequestDone done = {});
    // A full round and its follow-up work; `automatic` for rounds started by timers.
    void TimeForRequestIsGone(bool automatic, RequestDone done = {});
    // The menu command "Повторить \"неудачные\" попытки" and message 1037.
    void RepeatFailed(RequestDone done = {});
    // Work of another part of the program that must not run beside a round: the clean-up
    // of the history, which writes on a connection of its own while the rounds' results are
    // written on the store's. It waits in the queue like a request, then `work` is called;
    // everything asked for from then on waits until it calls `finished` (once, from the
    // main thread, at any later time). Stop does not drop it.
    void RunExclusive(std::function<void(std::function<void()> finished)> work);
    // Ends the walk (after the current account, or with the running queries ended) and
    // drops the waiting requests.
    void Stop();
    // Message 1036: n <= 0 a full round, 1..PhoneCount one account, beyond: ignored.
    void QueryRequested(int n);
    // Message 1037.
    void QueryFailedRequested();
    // Requests waiting behind the running work.
    const QVector<WalkRequest> &pending() const { return m_pending; }
    bool HasBadPhones() const;
    // Updates/AutoUpdate is on and at least AutoUpdateDays whole days passed since the last check.
    bool AutoUpdateDue() const;
    void ConfigureRequestTimers();

    // A request is being served (or waits for its turn).
    bool busy() const { return m_busy; }
    // Accounts of the running walk: how many are to be queried and how many are done.
    int roundTotal() const { return m_total; }
    int roundDone() const { return m_done; }
    bool roundRunning() const { return m_roundRunning; }
    const QVector<int> &schedule() const { return m_schedule; }
    QTimer &requestTimer() { return m_requestTimer; }

    // The skip rules of the walk for account i.
    bool ShouldQuery(int i, bool automaticRound) const;

    // One tick of the task timer at `now`. Every scheduled second and the daily mail's
    // second passed since the previous tick fire, each once: a tick that comes late (the
    // program was blocked, the machine slept) catches up at most one day back, so an item
    // missed meanwhile fires once when the program runs again. The first tick, and a tick
    // after the clock was set back, see only their own second.
    void TaskTick(const QDateTime &now);
    // Starts the task timer (every second) and, when chosen, the after-start round.
    void StartTimers();

Q_SIGNALS:
    // What windows and progress lines follow. A walk: roundStarted, then per account
    // accountStarted and accountFinished (its record is in the context) with progress,
    // then roundEnded. Accounts run side by side when the engine does so.
    void roundStarted(int total);
    void accountStarted(int n);
    void accountFinished(int n, const sdm::TIssa &record);
    void progress(int done, int total);
    void roundEnded();
    // The queue is empty and nothing runs.
    void becameIdle();

private:
    RequestCycle(AppContext &ctx, AccountQuery *sequential, ParallelAccountQuery *parallel, RequestCycleHooks hooks,
                 QObject *parent);
    using Step = std::function<void()>;

    void submit(WalkRequest request);
    void startNext();
    void begin(const WalkRequest &request);
    void fullRoundFollowUp();
    // Runs `then` when the before-round plug-ins have ended or the deadline has passed.
    void afterBeforePlugins(qint64 deadlineMs, Step then);
    // Runs a step of the current request; an error ends the request.
    void step(const Step &f);
    // Runs `next` as a step after ms milliseconds; a stop or the exit cuts the pause short.
    void after(int ms, Step next);
    void endRequest(const QString &error);

    // A round: resets, the walk, its end; `then` runs after it.
    void round(int mode, int n, Step then);
    void walkNextAccount();
    void nextAccountLater();
    void walkEnded();
    void endRound();
    // The pause before account i's request in the running round.
    int pauseBefore(int i) const;
    void accountStartedInWalk(int n);
    void accountFinishedInWalk(int n);
    // cbAutoReRquest: up to two more rounds over the failed accounts.
    void repeatFailedWhenSet(int repeatsLeft, Step then);
    QVector<StaleAccount> staleAccounts() const;

    AppContext &m_ctx;
    AccountQuery *m_sequential = nullptr;
    ParallelAccountQuery *m_parallel = nullptr;
    RequestCycleHooks m_hooks;
    bool m_busy = false; // a request is being served
    int m_total = 0;
    int m_done = 0;
    bool m_roundRunning = false;
    bool m_automatic = false;
    QVector<int> m_schedule;
    QVector<WalkRequest> m_pending;
    QTimer m_requestTimer;
    QTimer m_taskTimer;
    qint64 m_lastTickSecond = -1; // local wall-clock seconds of the last task tick handled
    QTimer m_execAfterRunTimer;

    // The request being served.
    WalkRequest m_current;
    std::vector<const char *> m_where; // its error prefixes, outermost first
    QTimer m_pause;
    Step m_afterPause;
    QElapsedTimer m_clockMs; // for the waits of a request
    // The round under way.
    bool m_inRound = false;
    int m_mode = ModeAll;
    quint64 m_roundId = 0; // tells a report of an earlier round from one of this round
    quint64 m_exclusiveCount = 0;
    quint64 m_exclusive = 0; // the exclusive work running, 0 for none
    int m_next = 0;          // the next account of a walk one after another
    int m_last = 0;
    Step m_afterRound;
};

} // namespace sdm
