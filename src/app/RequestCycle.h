#pragma once
// The request cycle: when accounts are queried and in which order. One account at a time
// goes to the query engine through the AccountQuery seam; the work that follows a round
// (repeats, update check, mail, plug-ins, stale-balance warning) goes through hooks that
// the later parts of the program fill in.

#include "app/AppContext.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>

namespace sdm {

// The accounts of one walk for an engine that queries several at a time.
struct AccountBatch
{
    QVector<int> accounts;               // to be queried, in the order of the walk
    std::function<int(int n)> pauseMs;   // before the account's request
    std::function<void(int n)> started;  // the account's query began
    std::function<void(int n)> finished; // its record is complete (or it was not queried)
};

// The query engine as the cycle sees it: query account n after a pause, leaving the record
// in ctx.issas completed (Success, ErrorMsg, RequestState, results stored in the history).
class AccountQuery
{
public:
    virtual ~AccountQuery() = default;
    virtual void RequestInfoForPhoneID(int n, int pauseMs, const TIssaUrlInfo &entry) = 0;
    // An engine that runs queries side by side takes a whole walk at once and returns when
    // every account of it is done or the walk was stopped; the others are handed one
    // account after another.
    virtual bool queriesInParallel() const { return false; }
    virtual void QueryAccounts(const AccountBatch &batch) { Q_UNUSED(batch) }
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
    std::function<void()> beforeRequestPlugins;
    std::function<void()> afterRequestPlugins;
    std::function<void()> pluginTimerTick;
    std::function<void(bool onlyAlarm)> sendMail;
    std::function<void()> autoUpdateCheck; // called when the automatic check is due
    std::function<void(const QVector<StaleAccount> &)> staleAlert;
    std::function<void()> trimWorkingSet;
};

enum RequestMode { ModeAll = 0, ModeFailedOnly = 1, ModeOne = 2, ModeFromN = 3 };

// One piece of work the cycle was asked for. Every trigger (menu, timers, schedule, other
// copies, batch mode) becomes one of these; they run one after another, never inside each
// other.
struct WalkRequest
{
    enum Kind { FullRound, RepeatFailed, Round };
    Kind kind = Round;
    int mode = ModeAll;     // Round only
    int n = -1;             // Round only
    bool automatic = false; // FullRound started by a timer
    // The same work, whoever asked for it.
    bool sameWork(const WalkRequest &o) const { return kind == o.kind && mode == o.mode && n == o.n; }
};

class RequestCycle : public QObject
{
    Q_OBJECT
public:
    RequestCycle(AppContext &ctx, AccountQuery &engine, RequestCycleHooks hooks = {}, QObject *parent = nullptr);

    // Each request below runs at once when the cycle is idle and returns when it (and
    // whatever was asked for meanwhile) is done. Asked while a walk runs (from a timer, a
    // command or a menu reached through the waits of a query), it joins the queue and runs
    // after the current walk, in order; an identical request already waiting is not added
    // twice. Errors of the caller's own request reach the caller; those of requests it
    // served for others go to the logs.
    void RequestInformation(int mode, int n);
    // A full round and its follow-up work; `automatic` for rounds started by timers.
    void TimeForRequestIsGone(bool automatic);
    // The menu command "Повторить \"неудачные\" попытки" and message 1037.
    void RepeatFailed();
    // Ends the walk after the current account and drops the waiting requests.
    void Stop();
    // Message 1036: n <= 0 a full round, 1..PhoneCount one account, beyond: ignored.
    void QueryRequested(int n);
    // Message 1037.
    void QueryFailedRequested();
    // Requests waiting behind the running walk.
    const QVector<WalkRequest> &pending() const { return m_pending; }
    bool HasBadPhones() const;
    // Updates/AutoUpdate is on and at least AutoUpdateDays whole days passed since the last check.
    bool AutoUpdateDue() const;
    void ConfigureRequestTimers();

    bool busy() const { return m_busy; }
    // Accounts of the running walk: how many are to be queried and how many are done.
    int roundTotal() const { return m_total; }
    int roundDone() const { return m_done; }
    bool roundRunning() const { return m_roundRunning; }
    const QVector<int> &schedule() const { return m_schedule; }
    QTimer &requestTimer() { return m_requestTimer; }

    // The skip rules of the walk for account i.
    bool ShouldQuery(int i, bool automaticRound) const;

    // One tick of the task timer at the given second of the day (0..86399).
    void TaskTick(int secondOfDay);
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

private:
    void submit(const WalkRequest &request);
    void run(const WalkRequest &request);
    void fullRound(bool automatic);
    void round(int mode, int n);
    void walk(int mode, int n);
    // cbAutoReRquest: up to two more rounds over the failed accounts.
    void RepeatFailedWhenSet();
    QVector<StaleAccount> staleAccounts() const;

    AppContext &m_ctx;
    AccountQuery &m_engine;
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
    QTimer m_execAfterRunTimer;
};

} // namespace sdm
