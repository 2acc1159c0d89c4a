#include "app/RemoteControl.h"

#include "app/CommandLine.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <unistd.h>

namespace sdm {

QString hiddenWindowCaption(const QString &programName) { return programName + QStringLiteral(" - невидимое окно"); }

QString instanceName(const QString &programName)
{
    const QString own = qEnvironmentVariable(kInstanceVariable).trimmed();
    return own.isEmpty() ? programName : programName + QLatin1Char('-') + own;
}

QString localServerName(const QString &programName)
{
    // Socket names must be plain: hash the caption, and keep each user's copies apart.
    const QByteArray h = QCryptographicHash::hash(hiddenWindowCaption(programName).toUtf8(), QCryptographicHash::Sha1)
                             .toHex()
                             .left(16);
#ifdef Q_OS_WIN
    const QString user = qEnvironmentVariable("USERNAME");
#else
    const QString user = QString::number(::getuid());
#endif
    return QStringLiteral("saldomir-") + user + QLatin1Char('-') + QString::fromLatin1(h);
}

bool isRemoteControlSwitch(const QStringList &args)
{
    return hasSwitch(args, QStringLiteral("Close")) || hasSwitch(args, QStringLiteral("QueryNow"))
           || hasSwitch(args, QStringLiteral("ShowHide")) || hasSwitch(args, QStringLiteral("QueryOnlyBad"));
}

QVector<RemoteCommand> remoteCommandsFor(const QStringList &args)
{
    if (hasSwitch(args, QStringLiteral("Close")))
        return {{MsgClose, 0}};
    if (hasSwitch(args, QStringLiteral("QueryNow"))) {
        // One query message per account number after the switch; with nothing after it
        // (the working-folder argument aside) a full round.
        QVector<RemoteCommand> out;
        bool following = false, anyArgument = false;
        for (const QString &a : args) {
            if (!following) {
                following = (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))
                            && a.mid(1).compare(QLatin1String("QueryNow"), Qt::CaseInsensitive) == 0;
                continue;
            }
            if (a.contains(QLatin1String("WorkDir"), Qt::CaseInsensitive))
                continue;
            anyArgument = true;
            bool ok = false;
            const int n = a.trimmed().toInt(&ok);
            if (ok)
                out.append({MsgQuery, n});
        }
        if (!anyArgument)
            out.append({MsgQuery, -1});
        return out;
    }
    if (hasSwitch(args, QStringLiteral("QueryOnlyBad")))
        return {{MsgQueryFailed, 0}};
    return {{MsgShowHide, 0}};
}

bool sendToRunningInstance(const QString &programName, const QVector<RemoteCommand> &commands, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(localServerName(programName));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray payload;
    for (const RemoteCommand &c : commands)
        payload += QByteArray::number(c.message) + ' ' + QByteArray::number(c.param) + '\n';
    socket.write(payload);
    socket.flush();
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

InstanceServer::InstanceServer(QObject *parent) : QObject(parent), m_server(new QLocalServer(this))
{
    qRegisterMetaType<sdm::RemoteCommand>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
}

InstanceServer::~InstanceServer() = default;

QString InstanceServer::serverName() const { return m_server->fullServerName(); }

bool InstanceServer::listen(const QString &programName)
{
    const QString name = localServerName(programName);
    // Ask first: listening with access options replaces an existing socket file, which
    // would silently take the name from a live copy.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(3000)) {
        probe.disconnectFromServer();
        return false;
    }
    // Only a refused connection means the socket of a crashed copy; a copy that is merely
    // slow to answer keeps its name.
    const auto error = probe.error();
    if (error != QLocalSocket::ConnectionRefusedError && error != QLocalSocket::ServerNotFoundError)
        return false;
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

void InstanceServer::onNewConnection()
{
    while (QLocalSocket *s = m_server->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            // Read every line now and hand the commands over only after this handler has
            // returned: a command may start a round whose waits run the event loop, and the
            // socket may be gone by the time it comes back.
            QVector<RemoteCommand> commands;
            while (s->canReadLine()) {
                const QList<QByteArray> parts = s->readLine().trimmed().split(' ');
                if (parts.size() != 2)
                    continue;
                bool ok1 = false, ok2 = false;
                RemoteCommand c{parts[0].toInt(&ok1), parts[1].toInt(&ok2)};
                if (ok1 && ok2 && c.message >= MsgClose && c.message <= MsgShowHide)
                    commands.append(c);
            }
            for (const RemoteCommand &c : commands)
                QMetaObject::invokeMethod(
                    this, [this, c] { Q_EMIT commandReceived(c); }, Qt::QueuedConnection);
        });
    }
}

} // namespace sdm
