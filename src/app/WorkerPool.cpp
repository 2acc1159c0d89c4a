/*
 * Keeps a set of worker processes, each holding at most one job, and moves jobs from a first-come
 * queue onto them. dispatch skips jobs whose site is at its limit, reuses an idle ready worker or
 * starts a new process up to the worker count; a starting worker holds its job until it reports
 * ready. Frames from a worker's stdout go to onWorkerMessage; timers, crashes, bad frames and
 * memory checks go to onWorkerLost, which fails the held job and removes the worker. Removed
 * workers wait in m_ending and are destroyed on a later event-loop pass, so a handler running on
 * their objects returns first.
 */
#include "app/WorkerPool.h"

#include "util/ProcessMemory.h"
#include "util/SdmError.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <limits>
#include <optional>

namespace sdm {

class WorkerPool::Worker
{
public:
    // Starting lasts until the worker's "ready" message; Busy means the job has been sent; Ready
    // means idle or holding nothing yet.
    enum class State { Starting, Ready, Busy };

    QProcess process;
    FrameReader reader;
    State state = State::Starting;
    std::optional<PoolJob> job;
    // One timer serves three purposes in turn: the start limit, the answer limit, and during a
    // graceful removal the wait for the process to quit.
    QTimer deadline;
    QElapsedTimer busy; // since the job was handed over
    // Used only to state the limit in seconds in the loss message.
    qint64 limitMs = 0; // from hand-over to the deadline
    int queries = 0;
    QByteArray errorOutput; // an unfinished line of the worker's stderr

    void send(const QCborMap &message)
    {
        // Writes to a process that is not running are dropped.
        if (process.state() == QProcess::Running)
            process.write(encodeFrame(message));
    }
    // Hands the job over; the deadline then counts the answer time.
    void handOver()
    {
        state = State::Busy;
        send(encodeJob(job->job));
        deadline.stop();
        busy.start();
        limitMs = job->answerTimeoutMs;
        // A job with a limit of 0 or less runs without a deadline.
        if (job->answerTimeoutMs > 0)
            deadline.start(job->answerTimeoutMs);
    }
};

namespace {

QString lostText(const QString &what) { return QStringLiteral("Обработчик запросов ") + what; }

// Stops a process without waiting for it and without its signals reaching anyone.
void endProcess(QProcess &p)
{
    // Disconnecting first keeps the finished signal from the kill away from onWorkerLost; the wait
    // is at most 2 s.
    p.disconnect();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
    }
}

} // namespace

WorkerPool::WorkerPool(WorkerPoolSettings settings, QObject *parent) : QObject(parent), m_settings(std::move(settings))
{
    // At least one worker and one job per site, so dispatch can always make progress.
    m_settings.workers = qMax(1, m_settings.workers);
    m_settings.queriesPerSite = qMax(1, m_settings.queriesPerSite);
    connect(&m_memoryTimer, &QTimer::timeout, this, &WorkerPool::checkMemory);
}

WorkerPool::~WorkerPool()
{
    // Workers end by themselves when their input closes (their browsers with them); the
    // ones that do not within a few seconds are killed.
    for (auto *list : {&m_workers, &m_ending}) {
        for (auto &w : *list) {
            w->process.disconnect();
            w->process.closeWriteChannel();
        }
    }
    QDeadlineTimer deadline(3000);
    for (auto *list : {&m_workers, &m_ending}) {
        for (auto &w : *list) {
            if (w->process.state() != QProcess::NotRunning)
                w->process.waitForFinished(int(qMax<qint64>(0, deadline.remainingTime())));
            endProcess(w->process);
        }
    }
}

// A job held by a starting worker counts as running, so the pool is not idle while a process is
// still coming up.
int WorkerPool::running() const
{
    int n = 0;
    for (const auto &w : m_workers)
        n += w->job ? 1 : 0;
    return n;
}

// Jobs held by starting workers count against their site's limit too.
int WorkerPool::runningOnSite(const QString &site) const
{
    int n = 0;
    for (const auto &w : m_workers)
        n += (w->job && w->job->site == site) ? 1 : 0;
    return n;
}

void WorkerPool::submit(PoolJob job)
{
    m_waiting.push_back(std::move(job));
    dispatch();
}

// With queriesPerSite 1, a queue of A1, A2, B1 and site A busy leaves A1 and A2 waiting and starts
// B1; within a site the order is kept.
void WorkerPool::dispatch()
{
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (runningOnSite(it->site) >= m_settings.queriesPerSite) {
            ++it;
            continue;
        }
        Worker *free = nullptr;
        for (const auto &w : m_workers) {
            if (!w->job && w->state == Worker::State::Ready) {
                free = w.get();
                break;
            }
        }
        // A new process is started only when no ready idle worker exists. A starting worker
        // without a job is not picked; it calls dispatch when it reports ready.
        if (!free && int(m_workers.size()) < m_settings.workers) {
            m_workers.push_back(std::make_unique<Worker>());
            free = m_workers.back().get();
            Worker *w = free;
            w->process.setProgram(m_settings.program);
            w->process.setArguments(m_settings.arguments);
            w->deadline.setSingleShot(true);
            // The timer runs both the start limit and the answer limit, so the worker's state
            // picks the message.
            connect(&w->deadline, &QTimer::timeout, this, [this, w] {
                if (w->state == Worker::State::Starting)
                    onWorkerLost(
                        w, lostText(QStringLiteral("не запустился за %1 с").arg(m_settings.startTimeoutMs / 1000)));
                else
                    onWorkerLost(w, lostText(QStringLiteral("не ответил за %1 с").arg(w->limitMs / 1000)));
            });
            connect(&w->process, &QProcess::errorOccurred, this, [this, w](QProcess::ProcessError e) {
                // Only a failure to start is handled here; a crash after start arrives through
                // finished.
                if (e == QProcess::FailedToStart)
                    onWorkerLost(w, lostText(QStringLiteral("не запустился (%1): %2")
                                                 .arg(m_settings.program, w->process.errorString())));
            });
            connect(&w->process, &QProcess::finished, this, [this, w](int code, QProcess::ExitStatus status) {
                // Any exit counts as a loss, even with code 0. A graceful removal disconnects this
                // first.
                onWorkerLost(w, status == QProcess::CrashExit
                                    ? lostText(QStringLiteral("аварийно завершился"))
                                    : lostText(QStringLiteral("завершился (код %1)").arg(code)));
            });
            connect(&w->process, &QProcess::readyReadStandardOutput, this, [this, w] {
                w->reader.append(w->process.readAllStandardOutput());
                // One read may hold several frames. After each message the worker may have been
                // moved to m_ending; the object is still alive then, so comparing its address is
                // enough.
                while (true) {
                    const std::optional<QCborMap> m = w->reader.next();
                    if (!m)
                        break;
                    onWorkerMessage(w, *m);
                    // The message may have ended the worker.
                    if (std::none_of(m_workers.begin(), m_workers.end(), [w](const auto &p) { return p.get() == w; }))
                        return;
                }
                // A broken frame is reported only after every whole frame before it has been
                // handled.
                if (w->reader.failed())
                    onWorkerLost(w, lostText(QStringLiteral("прислал негодный ответ: ") + w->reader.error()));
            });
            connect(&w->process, &QProcess::readyReadStandardError, this, [this, w] {
                w->errorOutput += w->process.readAllStandardError();
                int nl;
                // Only complete lines are logged; the unfinished tail waits for the next read.
                while ((nl = w->errorOutput.indexOf('\n')) >= 0) {
                    const QString line = QString::fromUtf8(w->errorOutput.left(nl)).trimmed();
                    w->errorOutput.remove(0, nl + 1);
                    if (!line.isEmpty())
                        Q_EMIT logLine(w->job ? w->job->job.n : 0, line, false);
                }
            });
            // The start limit counts from before start(). The memory timer starts with the first
            // worker and stops when none remain.
            w->deadline.start(m_settings.startTimeoutMs);
            if (m_settings.memoryLimitKiB > 0 && !m_memoryTimer.isActive())
                m_memoryTimer.start(m_settings.memoryCheckMs);
            w->process.start();
        }
        // No worker is free: the rest of the queue waits for the next ready, answer or loss, each
        // of which calls dispatch again.
        if (!free)
            break;
        free->job = std::move(*it);
        it = m_waiting.erase(it);
        const QueryJob &job = free->job->job;
        // Emitted on assignment, even when the worker has not yet received the job.
        Q_EMIT jobStarted(job.n, job.id);
        if (free->state == Worker::State::Ready)
            free->handOver();
        // A worker still starting gets the job with its "ready".
    }
}

void WorkerPool::onWorkerMessage(Worker *w, const QCborMap &message)
{
    const QString type = messageType(message);
    if (type == QLatin1String("ready")) {
        w->state = Worker::State::Ready;
        w->deadline.stop();
        // A worker that got its job while starting receives it now; an empty one asks dispatch for
        // work.
        if (w->job)
            w->handOver();
        else
            dispatch();
        return;
    }
    if (type == QLatin1String("deadline")) {
        const qint64 ms = message.value(QStringLiteral("ms")).toInteger(-1);
        // A plug-in set its own time-out: the worker gets that long (a job without a limit keeps none).
        if (w->job && w->state == Worker::State::Busy && w->job->answerTimeoutMs > 0 && ms >= 0) {
            const qint64 left = qMin<qint64>(ms + w->job->hangMarginMs, std::numeric_limits<int>::max());
            w->limitMs = w->busy.elapsed() + left;
            w->deadline.start(int(left));
        }
        return;
    }
    if (type == QLatin1String("log")) {
        Q_EMIT logLine(w->job ? w->job->job.n : 0, message.value(QStringLiteral("line")).toString(),
                       message.value(QStringLiteral("error")).toBool());
        return;
    }
    // An answer with no job held, or one that arrives before the hand-over, ends the worker like
    // any unknown message.
    if (type != QLatin1String("answer") || !w->job || w->state != Worker::State::Busy) {
        onWorkerLost(w, lostText(QStringLiteral("прислал негодный ответ: неожиданное сообщение \"%1\"").arg(type)));
        return;
    }
    QueryAnswer answer;
    try {
        answer = decodeAnswer(message);
    } catch (const SdmError &e) {
        onWorkerLost(w, lostText(QStringLiteral("прислал негодный ответ: ") + e.message()));
        return;
    }
    if (answer.id != w->job->job.id || answer.n != w->job->job.n) {
        onWorkerLost(
            w, lostText(
                   QStringLiteral("ответил за другую учётную запись (%1 вместо %2)").arg(answer.n).arg(w->job->job.n)));
        return;
    }
    // queries counts answered jobs only; with the default of 100 the worker is asked to quit after
    // its 100th answer.
    w->job.reset();
    w->deadline.stop();
    w->state = Worker::State::Ready;
    // Ended while idle: nothing is lost, the next job starts a fresh one.
    if (++w->queries >= m_settings.recycleAfterQueries)
        removeWorker(w, true);
    // The answer is emitted before dispatch, so a handler that calls dropWaiting removes the
    // site's queued jobs before one of them can start; idleness is checked after both.
    Q_EMIT jobAnswered(answer);
    dispatch();
    if (idle())
        Q_EMIT becameIdle();
}

void WorkerPool::onWorkerLost(Worker *w, const QString &reason)
{
    // The job is taken out first because removeWorker moves the worker away. An idle worker lost
    // with an empty reason, as checkMemory does, is removed without a log line.
    std::optional<PoolJob> job = std::move(w->job);
    w->job.reset();
    removeWorker(w, false);
    if (job)
        Q_EMIT jobFailed(job->job, reason);
    else if (!reason.isEmpty())
        Q_EMIT logLine(0, reason, true);
    dispatch();
    // Losing an idle worker does not change idleness, so becameIdle follows only a failed job.
    if (job && idle())
        Q_EMIT becameIdle();
}

void WorkerPool::removeWorker(Worker *w, bool graceful)
{
    // A worker already removed is not found, so a second loss report for it does nothing.
    auto it = std::find_if(m_workers.begin(), m_workers.end(), [w](const auto &p) { return p.get() == w; });
    if (it == m_workers.end())
        return;
    // Moving the worker into m_ending keeps the object alive while signals from its own process or
    // timer may still be on the stack.
    m_ending.push_back(std::move(*it));
    m_workers.erase(it);
    w->deadline.stop();
    w->deadline.disconnect();
    w->process.disconnect();
    if (m_workers.empty())
        m_memoryTimer.stop();
    // The process object may be the sender of the signal being handled: it is deleted
    // when the event loop is back.
    auto bury = [this, w] {
        w->deadline.stop();
        w->process.disconnect();
        // The zero-delay timer runs after the current handler returns. If both the finished signal
        // and the deadline fire, the second finds the worker gone from m_ending and returns.
        QTimer::singleShot(0, this, [this, w] {
            auto e = std::find_if(m_ending.begin(), m_ending.end(), [w](const auto &p) { return p.get() == w; });
            if (e == m_ending.end())
                return;
            endProcess(w->process);
            m_ending.erase(e);
        });
    };
    // An idle worker is asked to quit and given 10 s; bury follows its exit or the timer,
    // whichever comes first.
    if (graceful && w->process.state() == QProcess::Running) {
        // Asked to quit while idle: it ends by itself; one that does not is ended later.
        w->send(message(QStringLiteral("quit")));
        w->process.closeWriteChannel();
        connect(&w->process, &QProcess::finished, this, bury);
        connect(&w->deadline, &QTimer::timeout, this, bury);
        w->deadline.start(10000);
        return;
    }
    if (w->process.state() != QProcess::NotRunning)
        w->process.kill();
    bury();
}

void WorkerPool::checkMemory()
{
    // Workers over the limit are collected first, because onWorkerLost changes m_workers. Workers
    // still starting and those without a pid are not measured.
    std::vector<Worker *> over;
    for (const auto &w : m_workers) {
        const qint64 pid = w->process.processId();
        if (pid > 0 && w->state != Worker::State::Starting && processTreeResidentKiB(pid) > m_settings.memoryLimitKiB)
            over.push_back(w.get());
    }
    for (Worker *w : over)
        onWorkerLost(
            w, w->job ? lostText(QStringLiteral("превысил предел памяти (%1 МБ)").arg(m_settings.memoryLimitKiB / 1024))
                      : QString());
}

void WorkerPool::stop(const QString &reason)
{
    // The queue is swapped out before any signal is emitted, so a handler that submits new work
    // does not see the jobs being failed.
    std::deque<PoolJob> dropped;
    dropped.swap(m_waiting);
    for (const auto &w : m_workers) {
        // A busy worker keeps its job and returns its answer with the query ended.
        if (w->job && w->state == Worker::State::Busy)
            w->send(message(QStringLiteral("stop")));
    }
    // Workers still starting have not seen their job: it ends here like a waiting one.
    for (const auto &w : m_workers) {
        // A starting worker loses its job but stays, and becomes an idle ready worker when it
        // reports ready.
        if (w->job && w->state == Worker::State::Starting) {
            dropped.push_back(std::move(*w->job));
            w->job.reset();
        }
    }
    for (const PoolJob &j : dropped)
        Q_EMIT jobFailed(j.job, reason);
    if (!dropped.empty() && idle())
        Q_EMIT becameIdle();
}

// No becameIdle is emitted here; the jobAnswered and jobFailed paths that call this check idleness
// after their handler returns.
void WorkerPool::dropWaiting(const QString &site, const QString &reason)
{
    std::vector<PoolJob> dropped;
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->site == site) {
            dropped.push_back(std::move(*it));
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &w : m_workers) {
        if (w->job && w->state == Worker::State::Starting && w->job->site == site) {
            dropped.push_back(std::move(*w->job));
            w->job.reset();
        }
    }
    for (const PoolJob &j : dropped)
        Q_EMIT jobFailed(j.job, reason);
}

void WorkerPool::shutdown(const QString &reason)
{
    // After stop, every remaining worker is killed, including busy ones that were just asked to
    // stop; their jobs fail with the same reason.
    stop(reason);
    while (!m_workers.empty()) {
        Worker *w = m_workers.front().get();
        std::optional<PoolJob> job = std::move(w->job);
        w->job.reset();
        removeWorker(w, false);
        if (job)
            Q_EMIT jobFailed(job->job, reason);
    }
}

} // namespace sdm
