#include "program/QueryWorker.h"

#include "accounts/OperatorHosts.h"
#include "accounts/UslugiOnStore.h"
#include "app/QtMessageRouting.h"
#include "program/EngineBridge.h"
#include "util/Cp1251.h"
#include "util/DateTime.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sdm {

namespace {

// servers.ini as the program prepared it; the built-in text when there is none. A worker
// reads it and never writes it.
void loadCatalogue(AppContext &ctx)
{
    ctx.catalogue = TOperatorCatalogue(OperatorHosts::load(ctx.workDir));
    ctx.catalogue.unical_ChangeStaticOperators();
    QFile servers(QDir(ctx.workDir).filePath(QStringLiteral("servers.ini")));
    QByteArray bytes;
    if (servers.open(QIODevice::ReadOnly))
        bytes = servers.readAll();
    if (bytes.isEmpty()) {
        try {
            bytes = BuiltInServersIni();
        } catch (const SdmError &) {
        }
    }
    ctx.catalogue.setServersIniText(fromCp1251(bytes));
    ctx.catalogue.LoadPluginOperators(ctx.workDir);
}

} // namespace

QueryWorker::QueryWorker(AppContext &ctx, QtMessageRouting *qtMessages, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_qtMessages(qtMessages)
{
}

QueryWorker::~QueryWorker()
{
    if (m_qtMessages)
        m_qtMessages->attach(nullptr);
}

void QueryWorker::send(const QCborMap &message)
{
    const QByteArray frame = encodeFrame(message);
    const char *p = frame.constData();
    qint64 left = frame.size();
    while (left > 0) {
        const ssize_t n = ::write(m_out, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The program is gone: nobody waits for this answer.
            finish(0);
            return;
        }
        p += n;
        left -= n;
    }
}

void QueryWorker::finish(int code)
{
    m_quit = true;
    m_ctx.flags.stopRequested = true;
    m_ctx.flags.terminating = true;
    if (m_input)
        m_input->setEnabled(false);
    QCoreApplication::exit(code);
}

int QueryWorker::run()
{
    // Frames go to a descriptor of their own; whatever else writes to standard output
    // (the browser, a library) ends up in standard error.
    m_out = ::dup(STDOUT_FILENO);
    if (m_out < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    ::fcntl(m_out, F_SETFD, FD_CLOEXEC);

    try {
        m_ctx.optionsIni.setFileName(m_ctx.path(QStringLiteral("Options.ini")));
        m_ctx.optionsIni.load();
        m_ctx.logger
            = std::make_unique<TLogger>(m_scratch.filePath(QStringLiteral("worker.log.txt")), true, m_ctx.clock);
        m_ctx.logger->redirect = [this](const QString &text, bool isError) {
            QCborMap m = message(QStringLiteral("log"));
            m.insert(QStringLiteral("line"), text);
            m.insert(QStringLiteral("error"), isError);
            send(m);
        };
        if (m_qtMessages)
            m_qtMessages->attach(m_ctx.logger.get());
        m_ctx.errors = std::make_unique<TErrorLog>(m_scratch.filePath(QStringLiteral("Errors.txt")), m_ctx.clock);
        m_ctx.errors->redirect = [this](const QString &text) { m_errors << text; };
        LoadOptions(m_ctx);
        loadCatalogue(m_ctx);
    } catch (...) {
        std::fprintf(stderr, "%s\n", currentExceptionMessage().toLocal8Bit().constData());
        return 2;
    }
    m_engine = std::make_unique<EngineBridge>(m_ctx);
    m_engine->showOperatorMessage = [this](const QString &title, const QString &text) {
        m_messages << OperatorMessage{title, text};
    };
    // The program gives up on a worker some time after the query's time-out: it must hear
    // of a time-out a plug-in set for itself.
    m_engine->timeOutRestarted = [this](int ms) {
        QCborMap m = message(QStringLiteral("deadline"));
        m.insert(QStringLiteral("ms"), ms);
        send(m);
    };

    ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_input.get(), &QSocketNotifier::activated, this, &QueryWorker::onInput);

    QCborMap ready = message(QStringLiteral("ready"));
    ready.insert(QStringLiteral("pid"), qint64(::getpid()));
    send(ready);
    return QCoreApplication::exec();
}

// Runs inside the waits of a query too: it only records what was asked (a job is queued,
// a stop sets the flag the query watches), following the rule of util/Wait.h.
void QueryWorker::onInput()
{
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n > 0) {
            m_reader.append(QByteArray(buf, int(n)));
            continue;
        }
        if (n == 0) {
            // The program closed the pipe (it ended or gave up on this worker).
            finish(0);
            return;
        }
        if (errno == EINTR)
            continue;
        break; // EAGAIN: everything read
    }
    while (const std::optional<QCborMap> m = m_reader.next()) {
        const QString type = messageType(*m);
        if (type == QLatin1String("job")) {
            try {
                m_jobs.push_back(decodeJob(*m));
            } catch (const SdmError &e) {
                std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
                finish(3);
                return;
            }
            QMetaObject::invokeMethod(this, &QueryWorker::runNext, Qt::QueuedConnection);
        } else if (type == QLatin1String("stop")) {
            m_ctx.flags.stopRequested = true;
        } else if (type == QLatin1String("quit")) {
            m_quit = true;
            if (!m_busy)
                finish(0);
        }
    }
    if (m_reader.failed()) {
        std::fprintf(stderr, "%s\n", m_reader.error().toLocal8Bit().constData());
        finish(3);
    }
}

void QueryWorker::runNext()
{
    if (m_busy || m_jobs.empty() || m_ctx.flags.terminating)
        return;
    m_busy = true;
    const QueryJob job = m_jobs.front();
    m_jobs.pop_front();
    const QueryAnswer answer = runJob(job);
    m_busy = false;
    if (m_ctx.flags.terminating)
        return;
    send(encodeAnswer(answer));
    if (m_quit)
        finish(0);
    else if (!m_jobs.empty())
        QMetaObject::invokeMethod(this, &QueryWorker::runNext, Qt::QueuedConnection);
}

QueryAnswer QueryWorker::runJob(const QueryJob &job)
{
    m_ctx.flags.stopRequested = false;
    m_errors.clear();
    m_messages.clear();
    // The program's options as they are now; the worker read them from disk at its start.
    if (!job.options.isEmpty() && job.options != m_options) {
        m_ctx.optionsIni.setText(job.options);
        try {
            LoadOptions(m_ctx);
        } catch (...) {
            m_errors << currentExceptionMessage();
        }
        m_options = job.options;
    }
    const IniFile optionsBefore = m_ctx.optionsIni;
    if (m_ctx.phones.PhoneCount() < job.n)
        m_ctx.phones.setPhoneCount(job.n);
    m_ctx.phones.setRow(job.n, job.row);
    m_ctx.issas[job.n] = job.record;
    m_engine->infoWindowVisible = job.infoWindowVisible;

    // UslugiOn.ini of this query alone: the program said whether the services are due;
    // what the query stores in it goes back to the program.
    const QString servicesPath = m_scratch.filePath(UslugiOnStore::kFileName);
    QFile::remove(servicesPath);
    m_ctx.services = std::make_unique<UslugiOnStore>(servicesPath);
    const QString login = job.row.Number;
    const QDateTime start = m_ctx.now();
    const int pagesBefore = m_ctx.loadedPages;
    try {
        if (!job.servicesDue)
            m_ctx.services->storeServices(login, QString(), start);
    } catch (...) {
        m_errors << currentExceptionMessage();
    }
    const QString lastBefore = m_ctx.services->lastRequestText(login);
    const QString listBefore = m_ctx.services->services(login);

    try {
        const TIssaUrlInfo entry = m_ctx.catalogue.GetIssaUrlByShortName(job.row.Region);
        m_engine->RequestInfoForPhoneID(job.n, job.pauseMs, entry);
    } catch (...) {
        m_errors << currentExceptionMessage();
    }

    QueryAnswer answer;
    answer.id = job.id;
    answer.n = job.n;
    answer.record = m_ctx.issas[job.n];
    answer.errors = m_errors;
    answer.optionWrites = ChangedOptions(optionsBefore, m_ctx.optionsIni);
    answer.messages = m_messages;
    answer.loadedPages = m_ctx.loadedPages - pagesBefore;
    answer.siteSilent = m_engine->siteSilent();
    if (m_ctx.services->lastRequestText(login) != lastBefore || m_ctx.services->services(login) != listBefore) {
        ServicesWrite w;
        w.login = login;
        w.text = m_ctx.services->services(login);
        const QDateTime t = m_ctx.services->lastRequest(login);
        w.time = toOleDate(t.isValid() ? t : m_ctx.now());
        answer.services << w;
    }
    m_ctx.services.reset();
    return answer;
}

int RunQueryWorker(AppContext &ctx, QtMessageRouting *qtMessages)
{
    QueryWorker worker(ctx, qtMessages);
    return worker.run();
}

} // namespace sdm
