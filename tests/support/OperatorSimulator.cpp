/*
 * Runs the Python operator simulator as a child process for one test and reads back the requests
 * it received. start() launches python3 with port 0 for both HTTP and HTTPS, then takes the real
 * ports from the "SIM_READY http=… https=…" line on its standard output; url() and httpsUrl() use
 * those ports, which stay 0 until start() succeeds. The simulator logs one JSON object per line to
 * requests.jsonl in a private temporary folder. requests() parses that file afresh on each call,
 * requestsTo() filters it by path, and clearRequests() empties it. stop() runs from the destructor
 * and from every failed start.
 */
#include "support/OperatorSimulator.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>

namespace sdmtest {

namespace {

QString simulatorScript() { return QStringLiteral(SALDOMIR_SOURCE_DIR "/tools/simulator/operator_sim.py"); }

} // namespace

// Lets the system pick a free loopback port by listening on port 0, then closes the server so that
// nothing answers there; returns 0 when listening fails.
quint16 closedLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

OperatorSimulator::OperatorSimulator(const QStringList &extraArgs) : m_extraArgs(extraArgs) {}

OperatorSimulator::~OperatorSimulator() { stop(); }

bool OperatorSimulator::start(QString *error)
{
    // fail records the reason when the caller gave a pointer and stops any process already
    // started, so a failed start leaves nothing running.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        stop();
        return false;
    };
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder for the request log"));
    // --watch-stdin makes the simulator end when its standard input closes; stop() closes that
    // channel for this reason.
    QStringList args{simulatorScript(),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--https-port"),
                     QStringLiteral("0"),
                     QStringLiteral("--watch-stdin"),
                     QStringLiteral("--request-log"),
                     m_dir.filePath(QStringLiteral("requests.jsonl"))};
    args += m_extraArgs;
    // Standard error is kept apart, so only standard output is searched for the ready line;
    // standard error is added to the failure message.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("python3"), args);
    if (!m_process.waitForStarted(10000))
        return fail(QStringLiteral("python3 did not start: ") + m_process.errorString());
    static const QRegularExpression ready(QStringLiteral("SIM_READY http=(\\d+) https=(\\d+)"));
    QByteArray out;
    // One 20-second budget covers all the reads. Each wait gets the time that remains, but at
    // least 1 ms, so 0 is never passed.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
        // Output is accumulated and the whole text is matched again, because the ready line may
        // arrive in several pieces.
        out += m_process.readAllStandardOutput();
        const auto m = ready.match(QString::fromLatin1(out));
        if (m.hasMatch()) {
            m_httpPort = quint16(m.captured(1).toUInt());
            m_httpsPort = quint16(m.captured(2).toUInt());
            return true;
        }
    }
    // This is reached when the deadline passes or the process stops producing output; both output
    // streams are added to help diagnose the failure.
    return fail(QStringLiteral("the simulator did not report its ports: ")
                + QString::fromLocal8Bit(out + m_process.readAllStandardError()));
}

void OperatorSimulator::stop()
{
    // Returns at once when nothing runs, so a destructor after a failed start or a repeated stop
    // does nothing.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    // Closing the input asks the simulator to exit; if it has not finished within 3 seconds it is
    // killed.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString OperatorSimulator::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(path);
}

QString OperatorSimulator::httpsUrl(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_httpsPort).arg(path);
}

// Returns an empty list when the log file does not exist yet. A line that does not parse to a
// non-empty object, such as the empty piece after the final newline, is skipped. Header names are
// lower-cased so that lookups do not depend on the case the client sent. The body is stored
// Base64-encoded in the log.
QVector<SimRequest> OperatorSimulator::requests() const
{
    QVector<SimRequest> result;
    QFile f(m_dir.filePath(QStringLiteral("requests.jsonl")));
    if (!f.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.isEmpty())
            continue;
        SimRequest r;
        r.method = o.value(QStringLiteral("method")).toString();
        r.path = o.value(QStringLiteral("path")).toString();
        r.query = o.value(QStringLiteral("query")).toString();
        r.scheme = o.value(QStringLiteral("scheme")).toString();
        r.viaProxy = o.value(QStringLiteral("via_proxy")).toBool();
        const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            r.headers.insert(it.key().toLower(), it.value().toString());
        r.body = QByteArray::fromBase64(o.value(QStringLiteral("body_b64")).toString().toLatin1());
        result.append(r);
    }
    return result;
}

QVector<SimRequest> OperatorSimulator::requestsTo(const QString &path) const
{
    QVector<SimRequest> result;
    for (const SimRequest &r : requests())
        if (r.path == path)
            result.append(r);
    return result;
}

// Emptying the log file means requests() afterwards sees only what is written later.
void OperatorSimulator::clearRequests() { QFile::resize(m_dir.filePath(QStringLiteral("requests.jsonl")), 0); }

} // namespace sdmtest
