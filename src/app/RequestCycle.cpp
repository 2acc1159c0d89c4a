#include "app/RequestCycle.h"

#include "util/SdmError.h"

#include <QScopeGuard>
#include <QTime>
#include <algorithm>
#include <exception>

namespace sdm {

namespace {
template <typename F, typename... A>
void call(const F &f, A &&...a)
{
    if (f)
        f(std::forward<A>(a)...);
}

// Runs a timer-triggered action; an error goes to the logs instead of the event loop.
template <typename F>
void atBoundary(AppContext &ctx, const char *where, F &&f)
{
    try {
        guarded(where, std::forward<F>(f));
    } catch (...) {
        const QString msg = currentExceptionMessage();
        ctx.log(QStringLiteral("Неожиданная ошибка: ") + msg, true);
        ctx.appendError(msg);
    }
}
} // namespace

RequestCycle::RequestCycle(AppContext &ctx, AccountQuery &engine, RequestCycleHooks hooks, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_engine(engine), m_hooks(std::move(hooks))
{
    connect(&m_requestTimer, &QTimer::timeout, this,
            [this] { atBoundary(m_ctx, "TfrmMain.RequestTimerTimer", [this] { TimeForRequestIsGone(true); }); });
    m_taskTimer.setInterval(1000);
    connect(&m_taskTimer, &QTimer::timeout, this, [this] {
        atBoundary(m_ctx, "TfrmMain.TaskTimerTimer",
                   [this] { TaskTick(m_ctx.now().time().msecsSinceStartOfDay() / 1000); });
    });
    m_execAfterRunTimer.setInterval(5000);
    m_execAfterRunTimer.setSingleShot(true);
    connect(&m_execAfterRunTimer, &QTimer::timeout, this,
            [this] { atBoundary(m_ctx, "TfrmMain.ExecAfterRunTimerTimer", [this] { TimeForRequestIsGone(true); }); });
}

bool RequestCycle::ShouldQuery(int i, bool automaticRound) const
{
    const TPhoneSetting &row = m_ctx.phones.row(i);
    const TIssa &issa = m_ctx.issas[i];
    const bool custom = row.Region.compare(kCustomShortName, Qt::CaseInsensitive) == 0;
    if (row.Number.isEmpty() && !custom)
        return false;
    if (row.Password.isEmpty() && !custom)
        return false;
    if (!row.Monitor || m_ctx.settingsWindowOpen || issa.Success || issa.RequestState == RequestFailedUser)
        return false;
    if (!custom && m_ctx.catalogue.GetIssaUrlByShortName(row.Region).LoginURL.isEmpty())
        return false;
    return !(row.ExSetup.IgnoreAutoRequest && automaticRound);
}

void RequestCycle::submit(const WalkRequest &request)
{
    auto waiting
        = std::find_if(m_pending.begin(), m_pending.end(), [&](const WalkRequest &w) { return w.sameWork(request); });
    if (waiting == m_pending.end())
        m_pending.append(request);
    else
        waiting->automatic = waiting->automatic && request.automatic; // a user's request skips no account
    if (m_busy)
        return; // the loop below, further up the stack, takes it in turn
    m_busy = true;
    auto idle = qScopeGuard([this] {
        m_busy = false;
        m_automatic = false;
    });
    std::exception_ptr own;
    bool first = true;
    while (!m_pending.isEmpty() && !m_ctx.flags.terminating) {
        const WalkRequest next = m_pending.takeFirst();
        try {
            run(next);
        } catch (...) {
            if (first) {
                own = std::current_exception();
            } else {
                const QString msg = currentExceptionMessage();
                m_ctx.log(QStringLiteral("Неожиданная ошибка: ") + msg, true);
                m_ctx.appendError(msg);
            }
        }
        first = false;
    }
    m_pending.clear();
    if (own)
        std::rethrow_exception(own);
}

void RequestCycle::run(const WalkRequest &request)
{
    switch (request.kind) {
    case WalkRequest::FullRound: fullRound(request.automatic); break;
    case WalkRequest::RepeatFailed:
        guarded("TfrmMain.ppmQueryBadClick", [&] {
            if (!HasBadPhones())
                return;
            round(ModeFailedOnly, -1);
            RepeatFailedWhenSet();
        });
        break;
    case WalkRequest::Round: round(request.mode, request.n); break;
    }
}

void RequestCycle::RequestInformation(int mode, int n)
{
    WalkRequest r;
    r.kind = WalkRequest::Round;
    r.mode = mode;
    r.n = n;
    submit(r);
}

void RequestCycle::round(int mode, int n)
{
    guarded("TfrmMain.RequestInformation", [&] {
        call(m_hooks.setMenusEnabled, false);
        try {
            walk(mode, n);
        } catch (...) {
            call(m_hooks.setMenusEnabled, true);
            call(m_hooks.trimWorkingSet);
            throw;
        }
        call(m_hooks.setMenusEnabled, true);
        call(m_hooks.trimWorkingSet);
    });
}

void RequestCycle::walk(int mode, int n)
{
    const int count = m_ctx.phones.PhoneCount();
    // 1. Reset the accounts of the mode.
    switch (mode) {
    case ModeAll:
        for (int i = 1; i <= count; ++i)
            SetNotSuccess(m_ctx.issas[i]);
        break;
    case ModeFailedOnly:
        // Accounts that failed for a reason the user must fix keep RequestState 3, so this
        // round skips them; only a full round resets them.
        for (int i = 1; i <= count; ++i) {
            if (!m_ctx.issas[i].Success && m_ctx.issas[i].RequestState != RequestFailedUser)
                SetNotSuccess(m_ctx.issas[i]);
        }
        break;
    case ModeOne: SetNotSuccess(m_ctx.issas[n]); break;
    case ModeFromN:
        for (int i = qMax(1, n); i <= count; ++i)
            SetNotSuccess(m_ctx.issas[i]);
        break;
    default: throw SdmError(QStringLiteral("Неизвестный режим запроса %1").arg(mode));
    }
    // 2. Reload phones.ini when edited by hand; start the round.
    m_ctx.phones.ReloadIfChanged(m_ctx.catalogue.regionResolver(), m_ctx.errors.get());
    m_ctx.flags.stopRequested = false;
    m_roundRunning = true;
    call(m_hooks.refreshTable);

    // 3. The walk, over the accounts as they are now (a hand edit may have added some).
    const int last = m_ctx.phones.PhoneCount();
    const int first = mode == ModeOne ? n : mode == ModeFromN ? qMax(1, n) : 1;
    const auto pauseOf = [this, mode](int i) {
        const int own = m_ctx.phones.row(i).ExSetup.PauseBeforeRequest;
        return mode != ModeOne && own > 0 ? own * 1000 : 500;
    };
    const auto announce = [this](int i) {
        call(m_hooks.setHintStatus,
             QStringLiteral("Запрос по телефону № %1: %2\r\n").arg(i).arg(PhoneAliasEx(m_ctx.issas[i])));
    };
    QVector<int> targets;
    for (int i = first; i <= (mode == ModeOne ? qMin(n, last) : last); ++i) {
        if (ShouldQuery(i, m_automatic))
            targets.append(i);
    }
    m_total = int(targets.size());
    m_done = 0;
    Q_EMIT roundStarted(m_total);
    const auto started = [this, &announce](int i) {
        announce(i);
        Q_EMIT accountStarted(i);
    };
    const auto finished = [this](int i) {
        m_done = qMin(m_done + 1, m_total);
        call(m_hooks.refreshTable);
        Q_EMIT accountFinished(i, m_ctx.issas[i]);
        Q_EMIT progress(m_done, m_total);
    };
    if (m_engine.queriesInParallel()) {
        AccountBatch batch;
        batch.accounts = targets;
        batch.pauseMs = pauseOf;
        batch.started = started;
        batch.finished = finished;
        m_engine.QueryAccounts(batch);
        call(m_hooks.trimWorkingSet);
    } else {
        int i = first;
        while (i <= last && !m_ctx.flags.stopRequested) {
            if (ShouldQuery(i, m_automatic)) {
                started(i);
                try {
                    const TIssaUrlInfo entry = m_ctx.catalogue.GetIssaUrlByShortName(m_ctx.phones.row(i).Region);
                    m_engine.RequestInfoForPhoneID(i, pauseOf(i), entry);
                } catch (...) {
                    m_ctx.appendError(currentExceptionMessage());
                }
                finished(i);
            } else {
                call(m_hooks.refreshTable);
            }
            if (m_ctx.flags.stopRequested || mode == ModeOne)
                break;
            ++i;
            call(m_hooks.trimWorkingSet);
        }
    }
    // 4. End of the round.
    Wait(100, &m_ctx.flags);
    if (!m_ctx.flags.terminating) {
        call(m_hooks.updateTray);
        call(m_hooks.refreshTable);
    }
    m_roundRunning = false;
    Q_EMIT roundEnded();
}

bool RequestCycle::HasBadPhones() const
{
    for (int i = 1; i <= m_ctx.phones.PhoneCount(); ++i) {
        if (m_ctx.phones.MonitorPhoneEnabled(i) && !m_ctx.issas[i].Success)
            return true;
    }
    return false;
}

bool RequestCycle::AutoUpdateDue() const
{
    if (!m_ctx.options.AutoUpdate)
        return false;
    const double days = toOleDate(m_ctx.now()) - m_ctx.misc.UpdatesLastRequest;
    return qint64(days) >= m_ctx.options.AutoUpdateDays;
}

QVector<StaleAccount> RequestCycle::staleAccounts() const
{
    QVector<StaleAccount> out;
    for (int i = 1; i <= m_ctx.phones.PhoneCount(); ++i) {
        const TPhoneSetting &r = m_ctx.phones.row(i);
        const int limit = r.ExSetup.BalanceNotChangedMoreThen;
        if (r.Monitor && limit != 0 && m_ctx.issas[i].NoChangeDays >= limit)
            out.append({r.Number, r.Alias, limit, m_ctx.issas[i].NoChangeDays});
    }
    return out;
}

void RequestCycle::TimeForRequestIsGone(bool automatic)
{
    WalkRequest r;
    r.kind = WalkRequest::FullRound;
    r.automatic = automatic;
    submit(r);
}

void RequestCycle::fullRound(bool automatic)
{
    m_automatic = automatic;
    auto clear = qScopeGuard([this] { m_automatic = false; });
    guarded("TfrmMain.TimeForRequestIsGone", [&] {
        Wait(100, &m_ctx.flags);
        call(m_hooks.beforeRequestPlugins);
        round(ModeAll, -1);
        RepeatFailedWhenSet();
        if (AutoUpdateDue())
            call(m_hooks.autoUpdateCheck);
        if (m_ctx.options.SendMail && m_ctx.options.EveryRequest && !m_ctx.flags.stopRequested)
            call(m_hooks.sendMail, m_ctx.options.SendOnlyRed);
        if (!m_ctx.flags.stopRequested)
            call(m_hooks.afterRequestPlugins);
        if (!m_ctx.flags.stopRequested) {
            const QVector<StaleAccount> stale = staleAccounts();
            if (!stale.isEmpty())
                call(m_hooks.staleAlert, stale);
        }
    });
}

void RequestCycle::RepeatFailedWhenSet()
{
    if (!m_ctx.options.cbAutoReRquest)
        return;
    for (int k = 0; k < 2; ++k) {
        if (!m_ctx.flags.stopRequested && HasBadPhones()) {
            Wait(3000, &m_ctx.flags);
            round(ModeFailedOnly, -1);
        }
    }
}

void RequestCycle::RepeatFailed()
{
    WalkRequest r;
    r.kind = WalkRequest::RepeatFailed;
    submit(r);
}

void RequestCycle::Stop()
{
    m_pending.clear();
    if (m_roundRunning)
        m_ctx.flags.stopRequested = true;
}

void RequestCycle::QueryFailedRequested()
{
    // The menu command is enabled only when some account failed; a request that arrives
    // during a walk is judged when its turn comes.
    if (m_busy || HasBadPhones())
        RepeatFailed();
}

void RequestCycle::QueryRequested(int n)
{
    if (n <= 0) {
        TimeForRequestIsGone(false);
        return;
    }
    if (n > m_ctx.phones.PhoneCount())
        return;
    RequestInformation(ModeOne, n);
}

void RequestCycle::ConfigureRequestTimers()
{
    guarded("TfrmMain.ConfigureRequestTimers", [&] {
        const TOptions &o = m_ctx.options;
        m_schedule.clear();
        if (o.Periodical) {
            const int interval = o.refreshHours() * 3600000;
            if (m_requestTimer.interval() != interval) {
                m_requestTimer.stop();
                m_requestTimer.setInterval(interval);
            }
            m_requestTimer.start();
        } else if (o.Task) {
            m_requestTimer.stop();
            for (int k = 0; k < 8; ++k) {
                if (o.cbTask[size_t(k)] && o.dtTask[size_t(k)].isValid())
                    m_schedule.append(o.dtTask[size_t(k)].msecsSinceStartOfDay() / 1000);
            }
        } else {
            m_requestTimer.stop();
        }
    });
}

void RequestCycle::TaskTick(int secondOfDay)
{
    if (m_schedule.contains(secondOfDay))
        TimeForRequestIsGone(true);
    const TOptions &o = m_ctx.options;
    if (o.SendMail && o.rbOneDay && o.dtOneDay.isValid() && o.dtOneDay.msecsSinceStartOfDay() / 1000 == secondOfDay)
        call(m_hooks.sendMail, o.SendOnlyRed);
    call(m_hooks.pluginTimerTick);
}

void RequestCycle::StartTimers()
{
    if (m_ctx.options.cbExecAfterRun)
        m_execAfterRunTimer.start();
    ConfigureRequestTimers();
    m_taskTimer.start();
}

} // namespace sdm
