#pragma once
// The request cycle: when accounts are queried and in which order. One account at a time
// goes to the query engine through the AccountQuery seam; the work that follows a round
// (repeats, update check, mail, plug-ins, stale-balance warning) goes through hooks that
// the later parts of the program fill in.

#include "app/AppContext.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace sdm {

// The query engine as the cycle sees it: query account n after a pause, leaving the record
// in ctx.issas completed (Success, ErrorMsg, RequestState, results stored in the history).
class AccountQuery
{
public:
    virtual ~AccountQuery() = default;
    virtual void RequestInfoForPhoneID(int n, int pauseMs, const TIssaUrlInfo &entry) = 0;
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

class RequestCycle : public QObject
{
    Q_OBJECT
public:
    RequestCycle(AppContext &ctx, AccountQuery &engine, RequestCycleHooks hooks = {}, QObject *parent = nullptr);

    void RequestInformation(int mode, int n);
    // A full round and its follow-up work; `automatic` for rounds started by timers.
    void TimeForRequestIsGone(bool automatic);
    void RepeatFailed();
    void Stop();
    // Message 1036: n <= 0 a full round, 1..PhoneCount through the request queue.
    void QueryRequested(int n);
    // Message 1037.
    void QueryFailedRequested();
    bool HaseBadPhones() const;
    // Updates/AutoUpdate is on and at least AutoUpdateDays whole days passed since the last check.
    bool AutoUpdateDue() const;
    void ConfigureRequestTimers();

    bool busy() const { return m_busy; }
    bool roundRunning() const { return m_roundRunning; }
    const QVector<int> &schedule() const { return m_schedule; }
    QTimer &requestTimer() { return m_requestTimer; }

    // The skip rules of the walk for account i.
    bool ShouldQuery(int i, bool automaticRound) const;

    // One tick of the task timer at the given second of the day (0..86399).
    void TaskTick(int secondOfDay);
    // Starts the task timer (every second) and, when chosen, the after-start round.
    void StartTimers();

private:
    void walk(int mode, int n);
    // cbAutoReRquest: up to two more rounds over the failed accounts.
    void RepeatFailedWhenSet();
    QVector<StaleAccount> staleAccounts() const;

    AppContext &m_ctx;
    AccountQuery &m_engine;
    RequestCycleHooks m_hooks;
    bool m_busy = false;
    bool m_roundRunning = false;
    bool m_automatic = false;
    QVector<int> m_schedule;
    QStringList m_queue;
    QTimer m_requestTimer;
    QTimer m_taskTimer;
    QTimer m_execAfterRunTimer;
};

} // namespace sdm
