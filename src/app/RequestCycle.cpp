/*
 * Serialises every query request through one queue and walks the accounts of each round. submit()
 * merges a request into identical waiting work and starts it when idle; startNext() takes the
 * head, begin() runs it by kind, and every path ends in endRequest(), which tells the waiters and
 * takes the next request on a later event-loop turn. A round resets records, picks accounts with
 * ShouldQuery, then either walks them one per event-loop turn through the sequential engine or
 * hands them to the parallel engine, whose callbacks are dropped once the round id changes. All
 * pauses share m_pause and its single continuation m_afterPause, so Stop can cut them short.
 */
#include "app/RequestCycle.h"

#include "util/SdmError.h"

#include <QPointer>
#include <QTime>
#include <algorithm>
#include <exception>
#include <utility>

namespace sdm {

namespace {

// Errors of a round's steps name it.
const char *const kRoundWhere = "TfrmMain.RequestInformation";

// Calls a hook only when it is set, so hooks left empty in RequestCycleHooks are no-ops.
template <typename F, typename... A>
void call(const F &f, A &&...a)
{
    if (f)
        f(std::forward<A>(a)...);
}

} // namespace

RequestCycle::RequestCycle(AppContext &ctx, AccountQuery &engine, RequestCycleHooks hooks, QObject *parent)
    : RequestCycle(ctx, &engine, nullptr, std::move(hooks), parent)
{
}

RequestCycle::RequestCycle(AppContext &ctx, ParallelAccountQuery &engine, RequestCycleHooks hooks, QObject *parent)
    : RequestCycle(ctx, nullptr, &engine, std::move(hooks), parent)
{
}

RequestCycle::RequestCycle(AppContext &ctx, AccountQuery *sequential, ParallelAccountQuery *parallel,
                           RequestCycleHooks hooks, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_sequential(sequential), m_parallel(parallel), m_hooks(std::move(hooks))
{
    // A timer's round is an automatic full round; if one is already waiting, submit merges the
    // two.
    connect(&m_requestTimer, &QTimer::timeout, this,
            [this] { atBoundary(m_ctx, "TfrmMain.RequestTimerTimer", [this] { TimeForRequestIsGone(true); }); });
    // Each second drives TaskTick, which checks the schedule against ctx.now().
    m_taskTimer.setInterval(1000);
    connect(&m_taskTimer, &QTimer::timeout, this,
            [this] { atBoundary(m_ctx, "TfrmMain.TaskTimerTimer", [this] { TaskTick(m_ctx.now()); }); });
    // The after-start round fires once, five seconds after StartTimers.
    m_execAfterRunTimer.setInterval(5000);
    m_execAfterRunTimer.setSingleShot(true);
    connect(&m_execAfterRunTimer, &QTimer::timeout, this,
            [this] { atBoundary(m_ctx, "TfrmMain.ExecAfterRunTimerTimer", [this] { TimeForRequestIsGone(true); }); });
    m_clockMs.start();
    // The timeout swaps the continuation out before calling it, so a step that calls after() again
    // stores its own continuation without it being cleared.
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    connect(&m_pause, &QTimer::timeout, this, [this] { step(std::exchange(m_afterPause, Step())); });
}

// Accounts are numbered from 1, as in the round's loops.
bool RequestCycle::ShouldQuery(int i, bool automaticRound) const
{
    const TPhoneSetting &row = m_ctx.phones.row(i);
    const TIssa &issa = m_ctx.issas[i];
    // Only the exact code: "custom" in other letter case has no definition to query.
    const bool custom = row.Region == kCustomShortName;
    // A custom account may lack a number and a password; any other needs both.
    if (row.Number.isEmpty() && !custom)
        return false;
    if (row.Password.isEmpty() && !custom)
        return false;
    // Accounts that failed for a reason the user must fix (RequestFailedUser) are skipped until a
    // full round resets them.
    if (!row.Monitor || m_ctx.settingsWindowOpen || issa.Success || issa.RequestState == RequestFailedUser)
        return false;
    if (!custom && m_ctx.catalogue.GetIssaUrlByShortName(row.Region).LoginURL.isEmpty())
        return false;
    // IgnoreAutoRequest only skips timer-started full rounds; a user's round still queries the
    // account.
    return !(row.ExSetup.IgnoreAutoRequest && automaticRound);
}

// How a request runs. submit() queues it and, when nothing runs, begins it; its work is a
// chain of steps, each started by the previous one's end (a pause, the engine's report);
// endRequest() tells whoever waits and takes the next request on a later turn of the event
// loop. m_busy stays set from the first request to the empty queue, so that nothing asked
// meanwhile starts beside the running work.

void RequestCycle::submit(WalkRequest request)
{
    // Only waiting requests are matched, never the running one, so the same work asked during a
    // round runs again after it.
    auto waiting
        = std::find_if(m_pending.begin(), m_pending.end(), [&](const WalkRequest &w) { return w.sameWork(request); });
    if (waiting == m_pending.end()) {
        m_pending.append(std::move(request));
    } else {
        // Merging a user's request into an automatic one makes the merged round non-automatic, so
        // accounts with IgnoreAutoRequest are queried too.
        waiting->automatic = waiting->automatic && request.automatic; // a user's request skips no account
        for (RequestDone &d : request.done)
            waiting->done.push_back(std::move(d));
    }
    if (m_busy)
        return; // its turn comes when the running work ends
    // m_busy stays set across requests until startNext finds the queue empty.
    m_busy = true;
    startNext();
}

void RequestCycle::startNext()
{
    // On exit every waiting request is dropped, and its waiters hear an empty text, as if the work
    // had ended normally.
    if (m_pending.isEmpty() || m_ctx.flags.terminating) {
        const QVector<WalkRequest> dropped = std::exchange(m_pending, {});
        m_busy = false;
        m_automatic = false;
        for (const WalkRequest &w : dropped) {
            for (const RequestDone &d : w.done)
                d(QString());
        }
        Q_EMIT becameIdle();
        return;
    }
    m_current = m_pending.takeFirst();
    // The new request starts with no error prefixes; begin sets those of its kind.
    m_where.clear();
    const WalkRequest request = m_current;
    step([this, request] { begin(request); });
}

void RequestCycle::begin(const WalkRequest &request)
{
    switch (request.kind) {
    case WalkRequest::FullRound:
        m_where = {"TfrmMain.TimeForRequestIsGone"};
        m_automatic = request.automatic;
        // A full round: 100 ms, then the before-round plug-ins' wait if one started, the ModeAll
        // round, up to two repeats of the failed accounts, then the follow-up work.
        after(100, [this] {
            const Step walk
                = [this] { round(ModeAll, -1, [this] { repeatFailedWhenSet(2, [this] { fullRoundFollowUp(); }); }); };
            if (m_hooks.beforeRequestPlugins && m_hooks.beforeRequestPlugins())
                afterBeforePlugins(m_clockMs.elapsed() + kBeforePluginsWaitMs, walk);
            else
                walk();
        });
        break;
    case WalkRequest::RepeatFailed:
        m_where = {"TfrmMain.ppmQueryBadClick"};
        // With no failed account no round runs and the request ends at once without error.
        if (!HasBadPhones()) {
            endRequest(QString());
            return;
        }
        round(ModeFailedOnly, -1, [this] { repeatFailedWhenSet(2, [this] { endRequest(QString()); }); });
        break;
    case WalkRequest::Round: round(request.mode, request.n, [this] { endRequest(QString()); }); break;
    case WalkRequest::Exclusive: {
        // Example: work with id 3 calls finished twice. The first call ends the request and
        // endRequest sets m_exclusive to 0, so the second sees 0 and does nothing. The QPointer
        // ignores calls after the cycle is gone.
        const quint64 id = m_exclusive = ++m_exclusiveCount;
        const QPointer<RequestCycle> self(this);
        request.work([self, id] {
            if (self && self->m_exclusive == id)
                self->endRequest(QString());
        });
        break;
    }
    }
}

void RequestCycle::afterBeforePlugins(qint64 deadlineMs, Step then)
{
    const bool running = m_hooks.beforeRequestPluginsRunning && m_hooks.beforeRequestPluginsRunning();
    // Polled every 100 ms. Example: started at elapsed 1000 ms, the deadline is 6000 ms, so the
    // walk begins at the latest about five seconds later, or at once on a stop or exit.
    if (!running || m_clockMs.elapsed() >= deadlineMs || m_ctx.flags.stopRequested || m_ctx.flags.terminating) {
        then();
        return;
    }
    after(100, [this, deadlineMs, then] { afterBeforePlugins(deadlineMs, then); });
}

void RequestCycle::fullRoundFollowUp()
{
    // The update check runs even after a stop; mail, after-round plug-ins and the stale-balance
    // warning run only when no stop was requested.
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
    endRequest(QString());
}

void RequestCycle::step(const Step &f)
{
    // The error prefixes of the request (a round's steps add their own).
    const std::vector<const char *> where = m_where;
    // Nests f inside one guarded call per prefix, outermost first. With m_where =
    // {"TfrmMain.TimeForRequestIsGone"} it runs guarded(that name, f). The list is copied first,
    // so steps that change m_where do not alter the nesting under way.
    std::function<void(size_t)> nest = [&](size_t k) {
        if (k == where.size())
            f();
        else
            guarded(where[k], [&] { nest(k + 1); });
    };
    try {
        nest(0);
    } catch (...) {
        // Any exception that escapes every guard ends the whole request with its message.
        endRequest(currentExceptionMessage());
    }
}

void RequestCycle::after(int ms, Step next)
{
    m_afterPause = std::move(next);
    // Once a stop or exit is requested, every pause becomes zero length, so the remaining steps
    // run through quickly.
    const bool cut = m_ctx.flags.stopRequested || m_ctx.flags.terminating;
    // Restarting m_pause replaces a pause still pending; only one continuation waits at a time.
    m_pause.start(cut ? 0 : ms);
}

void RequestCycle::endRequest(const QString &error)
{
    m_exclusive = 0;
    // The pending pause and both continuations are cleared, so no step of the ended request runs
    // later.
    m_pause.stop();
    m_afterPause = nullptr;
    m_afterRound = nullptr;
    if (m_inRound) {
        // The round was cut short by the error: windows and menus see its end all the same.
        const bool announced = m_roundRunning;
        m_inRound = false;
        m_roundRunning = false;
        call(m_hooks.setMenusEnabled, true);
        call(m_hooks.trimWorkingSet);
        if (announced)
            Q_EMIT roundEnded();
    }
    m_automatic = false;
    const std::vector<RequestDone> waiting = std::exchange(m_current.done, {});
    // An error nobody waits for is logged and kept in the error list; with waiters only they hear
    // it.
    if (!error.isEmpty() && waiting.empty()) {
        m_ctx.log(QStringLiteral("Неожиданная ошибка: ") + error, true);
        m_ctx.appendError(error);
    }
    for (const RequestDone &d : waiting) {
        try {
            d(error);
        } catch (...) {
            m_ctx.appendError(currentExceptionMessage());
        }
    }
    // The next request starts on a later turn, not inside the call stack of the one that ended,
    // which may be an engine's callback.
    QTimer::singleShot(0, this, [this] { startNext(); });
}

void RequestCycle::RequestInformation(int mode, int n, RequestDone done)
{
    WalkRequest r;
    r.kind = WalkRequest::Round;
    r.mode = mode;
    r.n = n;
    if (done)
        r.done.push_back(std::move(done));
    submit(std::move(r));
}

void RequestCycle::round(int mode, int n, Step then)
{
    guarded(kRoundWhere, [&] {
        m_inRound = true;
        // A new id makes queued turns and engine reports of any earlier round see themselves as
        // stale.
        ++m_roundId;
        m_afterRound = std::move(then);
        m_mode = mode;
        call(m_hooks.setMenusEnabled, false);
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
        // Only account n is reset; QueryRequested keeps n within 1..PhoneCount.
        case ModeOne: SetNotSuccess(m_ctx.issas[n]); break;
        case ModeFromN:
            for (int i = qMax(1, n); i <= count; ++i)
                SetNotSuccess(m_ctx.issas[i]);
            break;
        // Thrown after m_inRound is set, so the error's endRequest still re-enables the menus.
        default: throw SdmError(QStringLiteral("Неизвестный режим запроса %1").arg(mode));
        }
        // 2. Reload phones.ini when edited by hand; start the round.
        m_ctx.phones.ReloadIfChanged(m_ctx.catalogue.regionResolver(), m_ctx.errors.get());
        // Any stop left over from an earlier round is cleared before the walk.
        m_ctx.flags.stopRequested = false;
        m_roundRunning = true;
        call(m_hooks.refreshTable);

        // 3. The walk, over the accounts as they are now (a hand edit may have added some).
        const int last = m_ctx.phones.PhoneCount();
        // Example: ModeOne with n = 4 and ten accounts walks 4..4; if a hand edit left three
        // accounts, m_last is 3 and nothing is walked. ModeFromN with n = 0 starts at 1.
        const int first = mode == ModeOne ? n : mode == ModeFromN ? qMax(1, n) : 1;
        m_last = mode == ModeOne ? qMin(n, last) : last;
        QVector<int> targets;
        for (int i = first; i <= m_last; ++i) {
            if (ShouldQuery(i, m_automatic))
                targets.append(i);
        }
        // The total counts the accounts that pass ShouldQuery now; the sequential walk checks each
        // account again when it reaches it.
        m_total = int(targets.size());
        m_done = 0;
        Q_EMIT roundStarted(m_total);
        if (m_sequential) {
            // The sequential walk steps through every index from first, not just the targets.
            m_next = first;
            nextAccountLater();
            return;
        }
        // The callbacks may outlive the cycle, or this round, in the engine's hands.
        QPointer<RequestCycle> self(this);
        const quint64 id = m_roundId;
        // True only while the cycle exists and this same round is still under way.
        const auto current = [self, id] { return self && self->m_inRound && self->m_roundId == id; };
        AccountBatch batch;
        batch.accounts = targets;
        batch.pauseMs = [this](int i) { return pauseBefore(i); };
        batch.started = [self, current](int i) {
            if (current())
                self->accountStartedInWalk(i);
        };
        batch.finished = [self, current](int i) {
            if (current())
                self->accountFinishedInWalk(i);
        };
        batch.done = [self, current] {
            if (!self)
                return;
            // Deferred one turn, because the engine may call done before QueryAccounts returns,
            // while round() is still running.
            QTimer::singleShot(0, self, [self, current] {
                if (current())
                    self->step([self] { guarded(kRoundWhere, [self] { self->walkEnded(); }); });
            });
        };
        m_parallel->QueryAccounts(std::move(batch));
    });
}

int RequestCycle::pauseBefore(int i) const
{
    const int own = m_ctx.phones.row(i).ExSetup.PauseBeforeRequest;
    // Example: a pause of 3 gives 3000 ms in a full round; a single-account round, or a pause of
    // 0, gives 500 ms.
    return m_mode != ModeOne && own > 0 ? own * 1000 : 500;
}

void RequestCycle::accountStartedInWalk(int i)
{
    atBoundary(m_ctx, kRoundWhere, [&] {
        call(m_hooks.setHintStatus,
             QStringLiteral("Запрос по телефону № %1: %2\r\n").arg(i).arg(PhoneAliasEx(m_ctx.issas[i])));
        Q_EMIT accountStarted(i);
    });
}

void RequestCycle::accountFinishedInWalk(int i)
{
    atBoundary(m_ctx, kRoundWhere, [&] {
        // Capped, so finished reports beyond the round's total never push progress past it.
        m_done = qMin(m_done + 1, m_total);
        call(m_hooks.refreshTable);
        Q_EMIT accountFinished(i, m_ctx.issas[i]);
        Q_EMIT progress(m_done, m_total);
    });
}

// One account of a walk one after another per turn of the event loop: whatever arrives
// between two accounts is handled between them.
void RequestCycle::walkNextAccount()
{
    const int i = m_next;
    // A stop is honoured between accounts; the account under way runs to its end.
    if (i > m_last || m_ctx.flags.stopRequested) {
        walkEnded();
        return;
    }
    if (ShouldQuery(i, m_automatic)) {
        accountStartedInWalk(i);
        // An engine error is recorded and the walk goes on; the account still counts as finished.
        try {
            const TIssaUrlInfo entry = m_ctx.catalogue.GetIssaUrlByShortName(m_ctx.phones.row(i).Region);
            m_sequential->RequestInfoForPhoneID(i, pauseBefore(i), entry);
        } catch (...) {
            m_ctx.appendError(currentExceptionMessage());
        }
        accountFinishedInWalk(i);
    } else {
        call(m_hooks.refreshTable);
    }
    // A single-account round ends after its account.
    if (m_ctx.flags.stopRequested || m_mode == ModeOne) {
        walkEnded();
        return;
    }
    ++m_next;
    call(m_hooks.trimWorkingSet);
    nextAccountLater();
}

void RequestCycle::nextAccountLater()
{
    // The round id taken now makes a turn queued by a round that has since ended do nothing.
    QTimer::singleShot(0, this, [this, id = m_roundId] {
        if (m_inRound && m_roundId == id)
            step([this] { guarded(kRoundWhere, [this] { walkNextAccount(); }); });
    });
}

void RequestCycle::walkEnded()
{
    // Ignored when the round already ended, for instance by an error's endRequest.
    if (!m_inRound)
        return;
    if (m_parallel)
        call(m_hooks.trimWorkingSet);
    // 4. End of the round.
    after(100, [this] {
        guarded(kRoundWhere, [this] { endRound(); });
        // m_afterRound is emptied before it runs, so a continuation that starts another round
        // keeps that round's own continuation.
        std::exchange(m_afterRound, Step())();
    });
}

void RequestCycle::endRound()
{
    // On exit the tray and table are left as they are; the round's end is still announced.
    if (!m_ctx.flags.terminating) {
        call(m_hooks.updateTray);
        call(m_hooks.refreshTable);
    }
    m_roundRunning = false;
    m_inRound = false;
    Q_EMIT roundEnded();
    call(m_hooks.setMenusEnabled, true);
    call(m_hooks.trimWorkingSet);
}

bool RequestCycle::HasBadPhones() const
{
    for (int i = 1; i <= m_ctx.phones.PhoneCount(); ++i) {
        // Accounts that failed for a reason the user must fix count here as failed too.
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
    // Whole days only. Example: 10.7 days since the last check gives 10, due when AutoUpdateDays
    // is at most 10.
    return qint64(days) >= m_ctx.options.AutoUpdateDays;
}

QVector<StaleAccount> RequestCycle::staleAccounts() const
{
    QVector<StaleAccount> out;
    for (int i = 1; i <= m_ctx.phones.PhoneCount(); ++i) {
        const TPhoneSetting &r = m_ctx.phones.row(i);
        const int limit = r.ExSetup.BalanceNotChangedMoreThen;
        // A limit of 0 means no warning for that account.
        if (r.Monitor && limit != 0 && m_ctx.issas[i].NoChangeDays >= limit)
            out.append({r.Number, r.Alias, limit, m_ctx.issas[i].NoChangeDays});
    }
    return out;
}

void RequestCycle::TimeForRequestIsGone(bool automatic, RequestDone done)
{
    WalkRequest r;
    r.kind = WalkRequest::FullRound;
    r.automatic = automatic;
    if (done)
        r.done.push_back(std::move(done));
    submit(std::move(r));
}

void RequestCycle::repeatFailedWhenSet(int repeatsLeft, Step then)
{
    // Started with 2: while failed accounts remain, wait 3 s and run a failed-only round, at most
    // twice, then continue with then.
    if (!m_ctx.options.cbAutoReRquest || repeatsLeft <= 0 || m_ctx.flags.stopRequested || !HasBadPhones()) {
        then();
        return;
    }
    after(3000, [this, repeatsLeft, then] {
        if (m_ctx.flags.stopRequested) { // stopped during the pause
            then();
            return;
        }
        round(ModeFailedOnly, -1, [this, repeatsLeft, then] { repeatFailedWhenSet(repeatsLeft - 1, then); });
    });
}

void RequestCycle::RepeatFailed(RequestDone done)
{
    WalkRequest r;
    r.kind = WalkRequest::RepeatFailed;
    if (done)
        r.done.push_back(std::move(done));
    submit(std::move(r));
}

void RequestCycle::RunExclusive(std::function<void(std::function<void()> finished)> work)
{
    WalkRequest r;
    r.kind = WalkRequest::Exclusive;
    r.work = std::move(work);
    submit(std::move(r));
}

void RequestCycle::Stop()
{
    // Exclusive work is not a query: the user who asked for it was told it would be done.
    QVector<WalkRequest> dropped;
    // Exclusive work stays queued in its order; everything else is dropped.
    for (WalkRequest &w : std::exchange(m_pending, {}))
        (w.kind == WalkRequest::Exclusive ? m_pending : dropped).append(std::move(w));
    // Only a running round is stopped; the flag is read between accounts and by the follow-up
    // work.
    if (m_roundRunning) {
        m_ctx.flags.stopRequested = true;
        if (m_parallel)
            m_parallel->StopQueries();
    }
    // A pending pause fires at once, so the request's remaining steps run now.
    if (m_pause.isActive() && (m_ctx.flags.stopRequested || m_ctx.flags.terminating))
        m_pause.start(0);
    for (const WalkRequest &w : dropped) {
        for (const RequestDone &d : w.done)
            d(QString());
    }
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
    // n <= 0 asks for a user's full round, so IgnoreAutoRequest is not honoured.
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
            // Example: refreshHours() of 2 gives 7,200,000 ms. start() restarts the count, so each
            // reconfiguration begins a full period anew.
            const int interval = o.refreshHours() * 3600000;
            if (m_requestTimer.interval() != interval) {
                m_requestTimer.stop();
                m_requestTimer.setInterval(interval);
            }
            m_requestTimer.start();
        } else if (o.Task) {
            m_requestTimer.stop();
            // Up to eight daily items, kept as seconds since midnight.
            for (int k = 0; k < 8; ++k) {
                if (o.cbTask[size_t(k)] && o.dtTask[size_t(k)].isValid())
                    m_schedule.append(o.dtTask[size_t(k)].msecsSinceStartOfDay() / 1000);
            }
        } else {
            m_requestTimer.stop();
        }
    });
}

void RequestCycle::TaskTick(const QDateTime &now)
{
    constexpr qint64 kDay = 86400;
    // A continuous count of local seconds: the Julian day times 86400 plus the second of the day.
    const qint64 second = now.date().toJulianDay() * kDay + now.time().msecsSinceStartOfDay() / 1000;
    // The seconds [from, second] are handled by this tick.
    qint64 from = second;
    // Example: last tick at second 100 and now 103 handle 101..103. A gap over a day is cut to the
    // last 86400 seconds; the first tick, or one after the clock went back, handles only its own
    // second.
    if (m_lastTickSecond >= 0 && second > m_lastTickSecond)
        from = std::max(m_lastTickSecond + 1, second - kDay + 1);
    else if (second == m_lastTickSecond)
        from = second + 1; // a second tick within the same second
    m_lastTickSecond = second;
    // Whether the second of the day `s` falls into [from, second].
    auto passed = [&](int s) {
        // The first second at or after from whose time of day is s. Example: from's time of day is
        // 80000 and s is 3600: ((3600 - 80000) % 86400 + 86400) % 86400 = 10000, so first = from +
        // 10000, the next day's 3600.
        const qint64 first = from + ((s - from % kDay) % kDay + kDay) % kDay;
        return first <= second;
    };
    // Items missed together make one round: the cycle runs waiting identical work once.
    if (std::any_of(m_schedule.cbegin(), m_schedule.cend(), passed))
        TimeForRequestIsGone(true);
    const TOptions &o = m_ctx.options;
    if (o.SendMail && o.rbOneDay && o.dtOneDay.isValid() && passed(o.dtOneDay.msecsSinceStartOfDay() / 1000))
        call(m_hooks.sendMail, o.SendOnlyRed);
    // The plug-ins' timer tick comes every second, whatever the schedule.
    call(m_hooks.pluginTimerTick);
}

void RequestCycle::StartTimers()
{
    if (m_ctx.options.cbExecAfterRun)
        m_execAfterRunTimer.start();
    ConfigureRequestTimers();
    // The task timer starts after the schedule has been built, so the first tick sees it.
    m_taskTimer.start();
}

} // namespace sdm
