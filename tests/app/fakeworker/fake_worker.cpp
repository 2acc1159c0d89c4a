// A query worker without a browser for the pool's tests: it speaks the worker protocol and
// does what the job's settings row's Number tells it:
//   "ok" or "ok:<ms>"        answers after <ms>: Success, Balance = n, AnyString = "<start>-<end>"
//                            (milliseconds since the epoch), UserName = its process id
//   "stoppable:<ms>"         like ok, but a "stop" ends the query early with the stop text
//   "silent:<ms>"            answers after <ms> as a query whose site did not answer (its
//                            time-out text, state 2, siteSilent)
//   "crash"                  aborts while the query runs
//   "hang"                   never answers
//   "garbage"                prints text that is no frame
//   "other"                  answers for the next row
//   "exit"                   ends quietly without an answer
//   "log"                    sends a log line, writes a line to stderr, then answers
//   "options"                answers with the job's Options.ini text in AnyString, a value
//                            written to the options and a message for the user
#include "query/WorkerProtocol.h"

#include <QDateTime>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

using namespace sdm;

namespace {

FrameReader g_reader;

void sendMessage(const QCborMap &m)
{
    const QByteArray frame = encodeFrame(m);
    std::fwrite(frame.constData(), 1, size_t(frame.size()), stdout);
    std::fflush(stdout);
}

// The next message, waiting at most timeoutMs (-1: for ever). Ends the process at end of input.
std::optional<QCborMap> nextMessage(int timeoutMs)
{
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + timeoutMs;
    while (true) {
        if (auto m = g_reader.next())
            return m;
        if (g_reader.failed())
            std::exit(3);
        const int left = timeoutMs < 0 ? -1 : int(qMax<qint64>(0, until - QDateTime::currentMSecsSinceEpoch()));
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0)
            return std::nullopt;
        char buf[65536];
        const ssize_t got = ::read(0, buf, sizeof buf);
        if (got <= 0)
            std::exit(0);
        g_reader.append(QByteArray(buf, int(got)));
    }
}

void answer(const QueryJob &job, int n, qint64 start, bool stopped, bool options, bool silent)
{
    QueryAnswer a;
    a.id = job.id;
    a.n = n;
    a.record = job.record;
    a.record.Success = !stopped;
    a.record.ErrorMsg = stopped ? QStringLiteral("Запрос остановлен пользователем") : QString();
    a.record.RequestState = stopped ? RequestFailedPassing : RequestIdle;
    a.record.Balance = Money::fromRaw(qint64(job.n) * 10000);
    a.record.AnyString = QStringLiteral("%1-%2").arg(start).arg(QDateTime::currentMSecsSinceEpoch());
    a.record.UserName = QString::number(::getpid());
    a.loadedPages = 2;
    if (silent) {
        a.record.Success = false;
        a.record.RequestState = RequestFailedPassing;
        a.record.ErrorMsg = QStringLiteral("TimeOut: Нет информации о балансе в течение 3 минут");
        a.record.Balance = job.record.Balance;
        a.siteSilent = true;
    }
    if (options) {
        a.record.AnyString = job.options;
        a.optionWrites << OptionWrite{QStringLiteral("Pelorin"), QStringLiteral("CompanyMessage"),
                                      QStringLiteral("Тариф изменён")};
        a.messages << OperatorMessage{QStringLiteral("Сообщение от оператора"), QStringLiteral("Тариф изменён")};
    }
    sendMessage(encodeAnswer(a));
}

} // namespace

int main()
{
    QCborMap ready = message(QStringLiteral("ready"));
    ready.insert(QStringLiteral("pid"), qint64(::getpid()));
    sendMessage(ready);
    while (true) {
        const QCborMap m = *nextMessage(-1);
        const QString type = messageType(m);
        if (type == QLatin1String("quit"))
            return 0;
        if (type != QLatin1String("job"))
            continue;
        const QueryJob job = decodeJob(m);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        const QString what = job.row.Number.section(QLatin1Char(':'), 0, 0);
        const int ms = job.row.Number.section(QLatin1Char(':'), 1, 1).toInt();
        if (what == QLatin1String("crash"))
            std::abort();
        if (what == QLatin1String("exit"))
            return 0;
        if (what == QLatin1String("hang")) {
            while (true)
                ::pause();
        }
        if (what == QLatin1String("garbage")) {
            std::fputs("this is no frame at all\n", stdout);
            std::fflush(stdout);
            continue;
        }
        if (what == QLatin1String("log")) {
            QCborMap line = message(QStringLiteral("log"));
            line.insert(QStringLiteral("line"), QStringLiteral("страница загружена"));
            sendMessage(line);
            std::fputs("a line on stderr\n", stderr);
            std::fflush(stderr);
        }
        bool stopped = false;
        const qint64 until = start + ms;
        while (QDateTime::currentMSecsSinceEpoch() < until) {
            const auto in = nextMessage(int(until - QDateTime::currentMSecsSinceEpoch()));
            if (in && messageType(*in) == QLatin1String("stop") && what == QLatin1String("stoppable")) {
                stopped = true;
                break;
            }
        }
        answer(job, what == QLatin1String("other") ? job.n + 1 : job.n, start, stopped,
               what == QLatin1String("options"), what == QLatin1String("silent"));
    }
}
