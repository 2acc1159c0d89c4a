/*
 * Turns a walk over accounts into worker-pool jobs and folds each worker's result back into the
 * shared context. QueryAccounts takes a text copy of the options, submits one job per account
 * until a stop is requested, and ends the walk when the pool reports it is idle. The pool's
 * signals drive everything else: jobStarted marks the account running, jobAnswered applies the
 * answer and counts silent sites, and jobFailed marks the account failed. m_walking gates the
 * batch callbacks, so a late answer still updates its record but no longer reaches the cycle.
 */
#include "app/WorkerEngine.h"

#include "accounts/Options.h"
#include "accounts/UslugiOnStore.h"
#include "handoff/HandoffServices.h"
#include "handoff/PageHandoff.h"
#include "history/HistoryStore.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <QThread>
#include <QTimer>
#include <QUrl>

namespace sdm {

namespace {

// Both stop paths give this reason to the pool, and applyFailure recognises a stop by comparing
// with it.
const QString kStopText = QStringLiteral("Запрос остановлен пользователем");
const QString kConnection = QStringLiteral("Connection");

} // namespace

// The worker is this same program, run with /QueryWorker on the same WorkDir. Workers is clamped
// to 1..64 and defaults to min(cores, 4), so 8 cores give 4 and a value of 100 gives 64. A
// negative memory limit becomes 0 (no limit); 1536 MB becomes 1572864 KiB.
WorkerPoolSettings WorkerPoolSettingsFor(const AppContext &ctx)
{
    WorkerPoolSettings s;
    s.program = ctx.programPath;
    s.arguments = {QStringLiteral("/QueryWorker"), QStringLiteral("WorkDir=") + ctx.workDir};
    const IniFile &ini = ctx.optionsIni;
    s.workers
        = qBound(1, ini.readInteger(kConnection, QStringLiteral("Workers"), qMin(QThread::idealThreadCount(), 4)), 64);
    s.queriesPerSite = qMax(1, ini.readInteger(kConnection, QStringLiteral("QueriesPerSite"), 1));
    s.recycleAfterQueries = qMax(1, ini.readInteger(kConnection, QStringLiteral("WorkerRecycleQueries"), 100));
    s.memoryLimitKiB
        = qint64(qMax(0, ini.readInteger(kConnection, QStringLiteral("WorkerMemoryLimitMB"), 1536))) * 1024;
    return s;
}

// For example, a 500 ms pause plus a 120000 ms query time-out plus the default 60000 ms margin
// gives 180500 ms.
int WorkerAnswerLimitMs(const TOptions &options, int pauseMs, int hangMarginMs)
{
    return pauseMs + QueryTimeOutMs(options.TimeOutMinutes) + hangMarginMs;
}

QString SiteOfAccount(const AppContext &ctx, int n)
{
    const TPhoneSetting &row = ctx.phones.row(n);
    QString address;
    // A user-defined operator uses the row's own URL; every other region takes the catalogue's
    // log-in address.
    if (row.Region.compare(QLatin1String(PhoneSettings::kCustomRegion), Qt::CaseInsensitive) == 0)
        address = row.Custom.URL;
    else
        address = ctx.catalogue.GetIssaUrlByShortName(row.Region).LoginURL;
    // The host is lowercased so addresses that differ only in case share one site and its
    // queriesPerSite turn.
    const QString host = QUrl::fromUserInput(address.trimmed()).host().toLower();
    // An empty address, or one with no host, falls back to the lowercased region, so those
    // accounts still group together.
    return host.isEmpty() ? row.Region.toLower() : host;
}

WorkerEngine::WorkerEngine(AppContext &ctx, WorkerPoolSettings settings, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_pool(std::move(settings))
{
    connect(&m_pool, &WorkerPool::jobStarted, this, [this](int n, quint64) {
        // The worker fills its own copy; the program's record says "being queried" to the
        // windows until the answer replaces it.
        m_ctx.issas[n].RequestState = RequestRunning;
        if (m_walking && m_batch.started)
            m_batch.started(n);
    });
    connect(&m_pool, &WorkerPool::jobAnswered, this, [this](const QueryAnswer &a) {
        // The record is replaced before the cycle's finished callback runs, so the callback
        // already sees the new result.
        applyAnswer(a);
        if (m_walking && m_batch.finished)
            m_batch.finished(a.n);
        // Before the pool hands out the site's next job.
        if (m_walking)
            countSiteAnswer(a);
    });
    connect(&m_pool, &WorkerPool::jobFailed, this, [this](const QueryJob &job, const QString &reason) {
        applyFailure(job, reason);
        if (m_walking && m_batch.finished)
            m_batch.finished(job.n);
    });
    // A becameIdle that arrives while jobs are still being submitted is ignored; QueryAccounts
    // checks idle() itself after its loop.
    connect(&m_pool, &WorkerPool::becameIdle, this, [this] {
        if (!m_submitting)
            finishBatch();
    });
    connect(&m_pool, &WorkerPool::logLine, this,
            [this](int, const QString &line, bool isError) { m_ctx.log(line, isError); });
}

// Ids start at 1 and grow for the engine's lifetime; the pool rejects an answer whose id or
// account differs. The record and row are copies taken now, and the worker works on that snapshot.
PoolJob WorkerEngine::jobFor(int n, int pauseMs)
{
    PoolJob p;
    QueryJob &job = p.job;
    job.id = ++m_lastId;
    job.n = n;
    job.pauseMs = pauseMs;
    job.record = m_ctx.issas[n];
    job.row = m_ctx.phones.row(n);
    if (m_ctx.services) {
        const int cbUslugiOn = HandoffSettings::fromOptions(m_ctx.options, m_ctx.misc).cbUslugiOn;
        job.servicesDue = NeedServicesRefresh(job.row.Number, cbUslugiOn, *m_ctx.services, m_ctx.now());
    }
    job.options = m_options;
    // An unset callback counts as the table not being shown.
    job.infoWindowVisible = infoWindowVisible && infoWindowVisible();
    p.site = SiteOfAccount(m_ctx, n);
    // The worker's own time-out ends the query first; this catches a worker that hangs.
    p.answerTimeoutMs = WorkerAnswerLimitMs(m_ctx.options, pauseMs, p.hangMarginMs);
    return p;
}

// Each step catches its own exceptions, so a failed history or services write still lets the
// options, messages and record be applied.
void WorkerEngine::applyAnswer(const QueryAnswer &answer)
{
    TIssa record = answer.record;
    for (const QString &e : answer.errors)
        m_ctx.appendError(e);
    if (record.Success && m_ctx.history) {
        try {
            const int days
                = m_ctx.phones.AverageDaysForPhone(answer.n, GlobalAveraging(m_ctx.options), m_ctx.now().date());
            guarded("TfrmWB.FinishProcessDocument", [&] { m_ctx.history->StoreQueryResult(record, days); });
        } catch (...) {
            m_ctx.appendError(currentExceptionMessage());
        }
    }
    if (m_ctx.services) {
        for (const ServicesWrite &w : answer.services) {
            try {
                m_ctx.services->storeServices(w.login, w.text, fromOleDate(w.time));
            } catch (...) {
                m_ctx.appendError(currentExceptionMessage());
            }
        }
    }
    // What the query kept in the options is saved with them, as if it had run here.
    for (const OptionWrite &w : answer.optionWrites)
        m_ctx.optionsIni.writeString(w.section, w.key, w.value);
    // Only a positive page count is added to the program's total.
    if (answer.loadedPages > 0)
        m_ctx.loadedPages += answer.loadedPages;
    for (const OperatorMessage &m : answer.messages) {
        m_ctx.log(m.title + QStringLiteral(": ") + m.text);
        Q_EMIT operatorMessage(m.title, m.text);
    }
    // The record goes into the shared list last, whatever the history and services steps did.
    m_ctx.issas[answer.n] = record;
}

// Any answer not marked silent resets its site's count. Silent, silent drops the site's waiting
// jobs; silent, answered, silent leaves the count at 1.
void WorkerEngine::countSiteAnswer(const QueryAnswer &answer)
{
    constexpr int kSilentAnswers = 2;
    const QString site = SiteOfAccount(m_ctx, answer.n);
    if (!answer.siteSilent) {
        m_silentInARow.remove(site);
        return;
    }
    if (++m_silentInARow[site] >= kSilentAnswers)
        m_pool.dropWaiting(site, QStringLiteral("сайт %1 не отвечает: запрос пропущен").arg(site));
}

void WorkerEngine::applyFailure(const QueryJob &job, const QString &reason)
{
    // Only a job that reached jobStarted had its state set to RequestRunning, so jobs dropped from
    // the queue leave their account unchanged on a stop.
    TIssa &record = m_ctx.issas[job.n];
    // An account the walk did not get to before a stop stays as it was; one that was under
    // way ends as stopped.
    if (reason == kStopText) {
        if (record.RequestState == RequestRunning) {
            record.RequestState = RequestFailedPassing;
            record.ErrorMsg = reason;
        }
        return;
    }
    record.Success = false;
    record.RequestState = RequestFailedPassing;
    record.ErrorMsg = reason;
    m_ctx.appendError(QStringLiteral("Телефон № %1: %2").arg(job.n).arg(reason));
    m_ctx.log(QStringLiteral("Телефон № %1: %2").arg(job.n).arg(reason), true);
}

WorkerEngine::~WorkerEngine()
{
    // The pool ends its workers as it goes; nothing of that reaches a cycle that is gone.
    disconnect(&m_pool, nullptr, this, nullptr);
}

// The options are saved into a copy of the ini so unsaved settings travel with the jobs. If that
// fails, the jobs carry an empty options text.
void WorkerEngine::QueryAccounts(AccountBatch batch)
{
    m_batch = std::move(batch);
    m_walking = true;
    m_silentInARow.clear();
    // The options as they are now, settings not yet saved included.
    try {
        IniFile options = m_ctx.optionsIni;
        SaveIniFile(options, m_ctx.options, DefaultPassCodec());
        m_options = options.text();
    } catch (...) {
        m_ctx.appendError(currentExceptionMessage());
        m_options.clear();
    }
    m_submitting = true;
    for (int n : m_batch.accounts) {
        // Accounts after a stop or termination are never submitted; ones already queued are failed
        // by StopQueries.
        if (m_ctx.flags.stopRequested || m_ctx.flags.terminating)
            break;
        try {
            // Without a pause callback each job waits 500 ms.
            m_pool.submit(jobFor(n, m_batch.pauseMs ? m_batch.pauseMs(n) : 500));
        } catch (...) {
            m_ctx.appendError(currentExceptionMessage());
        }
    }
    m_submitting = false;
    // Covers a walk whose jobs all ended during submission, or an empty one.
    if (m_pool.idle())
        finishBatch();
}

void WorkerEngine::StopQueries()
{
    // On termination the workers are killed at once; otherwise busy ones are asked to end their
    // query and answer normally.
    if (m_ctx.flags.terminating)
        m_pool.shutdown(kStopText);
    else
        m_pool.stop(kStopText);
}

void WorkerEngine::finishBatch()
{
    if (!m_walking)
        return;
    m_walking = false;
    // The callback is taken out and the batch reset before it runs, so done may start the next
    // walk without its new batch being wiped.
    const std::function<void()> done = std::exchange(m_batch.done, {});
    m_batch = AccountBatch();
    if (done)
        done();
}

} // namespace sdm
