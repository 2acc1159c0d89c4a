#include "app/RemoteControl.h"

#include "app/CommandLine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sdm {

QString hiddenWindowCaption(const QString &programName) { return programName + QStringLiteral(" - невидимое окно"); }

QString instanceName(const QString &programName)
{
    const QString own = qEnvironmentVariable(kInstanceVariable).trimmed();
    return own.isEmpty() ? programName : programName + QLatin1Char('-') + own;
}

namespace {

#ifndef Q_OS_WIN
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st
    {
    };
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
           && (st.st_mode & 077) == 0;
}

} // namespace

QString privateUserFolder(QString *error)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    const QString folder = QDir::tempPath() + QStringLiteral("/saldomir-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat st
    {
    };
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) != 0) {
        QDir(folder).removeRecursively();
        ::mkdir(path.constData(), 0700);
    }
    if (isPrivateFolder(path))
        return folder;
    if (error)
        *error = QStringLiteral("Папка %1 для связи копий и временных файлов программы принадлежит другому "
                                "пользователю или открыта для других; удалите её")
                     .arg(QDir::toNativeSeparators(folder));
    return {};
}

namespace {
#endif

// Whether the other end of a connected socket runs as this user: commands are handed only to
// and taken only from the user's own copies.
bool peerIsThisUser(const QLocalSocket &socket)
{
#if defined(Q_OS_LINUX)
    struct ucred cred
    {
    };
    socklen_t size = sizeof cred;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0
           && cred.uid == ::getuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socket.socketDescriptor()), &uid, &gid) == 0 && uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true; // the pipe is created for the user's access only (UserAccessOption)
#endif
}

} // namespace

QString localServerName(const QString &programName, QString *error)
{
    // Socket names must be plain: hash the caption.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(hiddenWindowCaption(programName).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
#ifdef Q_OS_WIN
    Q_UNUSED(error);
    return QStringLiteral("saldomir-") + qEnvironmentVariable("USERNAME") + QLatin1Char('-') + hash;
#else
    const QString folder = privateUserFolder(error);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/saldomir-") + hash;
#endif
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
    const QString name = localServerName(programName);
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return false;
    }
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

QString InstanceServer::errorString() const { return m_error; }

bool InstanceServer::listen(const QString &programName)
{
    m_error.clear();
    const QString name = localServerName(programName, &m_error);
    if (name.isEmpty())
        return false;
    // Ask first: listening with access options replaces an existing socket file, which
    // would silently take the name from a live copy. A listener of another user is no copy.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(3000)) {
        const bool ours = peerIsThisUser(probe);
        probe.abort();
        if (ours)
            return false;
        QLocalServer::removeServer(name);
        return m_server->listen(name);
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
        if (!peerIsThisUser(*s)) {
            s->abort();
            s->deleteLater();
            continue;
        }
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

#ifdef Q_OS_WIN
QString privateUserFolder(QString *) { return QDir::tempPath(); } // in the user's own profile
#endif

} // namespace sdm
