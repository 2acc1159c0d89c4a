#pragma once
// The operator simulator (tools/simulator) started for one test run on free loopback ports.
// It stops when this object is destroyed, and by itself when the test process dies (it
// watches its standard input).

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

namespace sdmtest {

// One request as the simulator received it.
struct SimRequest
{
    QString method;
    QString path;
    QString query;
    QString scheme;
    bool viaProxy = false;
    QMap<QString, QString> headers; // names in lower case
    QByteArray body;
};

// A loopback port nobody listens on (and not one of the ports the browser refuses to use):
// a site that refuses the connection.
quint16 closedLoopbackPort();

class OperatorSimulator
{
public:
    explicit OperatorSimulator(const QStringList &extraArgs = {});
    ~OperatorSimulator();
    OperatorSimulator(const OperatorSimulator &) = delete;
    OperatorSimulator &operator=(const OperatorSimulator &) = delete;

    // Starts the server and waits for its ready line; false with a reason when it fails.
    bool start(QString *error = nullptr);
    void stop();

    quint16 httpPort() const { return m_httpPort; }
    quint16 httpsPort() const { return m_httpsPort; }
    // "http://127.0.0.1:<port>" + path, and the same on the HTTPS port.
    QString url(const QString &path) const;
    QString httpsUrl(const QString &path) const;

    // Every request received since the start or the last clearRequests(), oldest first.
    QVector<SimRequest> requests() const;
    // The requests whose path equals path.
    QVector<SimRequest> requestsTo(const QString &path) const;
    void clearRequests();

private:
    QStringList m_extraArgs;
    QProcess m_process;
    QTemporaryDir m_dir;
    quint16 m_httpPort = 0;
    quint16 m_httpsPort = 0;
};

} // namespace sdmtest
