// Remote control between copies: which messages a command line sends, and the local
// socket between a listening and a sending side (including a stale socket file).
#include "app/RemoteControl.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace sdm;

Q_DECLARE_METATYPE(QVector<sdm::RemoteCommand>)

namespace {

// A listener of someone else at a given path: what it hears is what leaked.
class Squatter
{
public:
    explicit Squatter(const QString &path)
    {
        QLocalServer::removeServer(path);
        m_server.setSocketOptions(QLocalServer::WorldAccessOption);
        m_server.listen(path);
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *s = m_server.nextPendingConnection())
                QObject::connect(s, &QLocalSocket::readyRead, [this, s] { m_heard += s->readAll(); });
        });
    }
    bool listening() const { return m_server.isListening(); }
    QByteArray heard()
    {
        QTest::qWait(200);
        return m_heard;
    }

private:
    QLocalServer m_server;
    QByteArray m_heard;
};

// Sets environment variables (an empty value unsets) for one test and restores them.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const QVector<QPair<const char *, QByteArray>> &values)
    {
        for (const auto &[key, value] : values) {
            m_saved.append({key, qEnvironmentVariableIsSet(key), qgetenv(key)});
            if (value.isEmpty())
                qunsetenv(key);
            else
                qputenv(key, value);
        }
    }
    ~EnvironmentGuard()
    {
        for (const Saved &s : m_saved) {
            if (s.set)
                qputenv(s.key, s.value);
            else
                qunsetenv(s.key);
        }
    }

private:
    struct Saved
    {
        const char *key;
        bool set;
        QByteArray value;
    };
    QVector<Saved> m_saved;
};

// The socket's folder belongs to this user and nobody else may enter it.
void expectPrivateFolderOf(const QString &name)
{
    const QString path = localServerName(name);
    QVERIFY(QFileInfo(path).isAbsolute());
    struct stat st
    {
    };
    QCOMPARE(::lstat(QFile::encodeName(QFileInfo(path).path()).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_uid, ::getuid());
    QCOMPARE(st.st_mode & 077, 0u);
}

} // namespace

class TstRemoteControl : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandsForArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QVector<RemoteCommand>>("commands");
        QTest::newRow("close") << QStringList{"-close"} << QVector<RemoteCommand>{{MsgClose, 0}};
        QTest::newRow("query all") << QStringList{"/QueryNow"} << QVector<RemoteCommand>{{MsgQuery, -1}};
        QTest::newRow("query all in a workdir")
            << QStringList{"/QueryNow", "WorkDir=/tmp"} << QVector<RemoteCommand>{{MsgQuery, -1}};
        QTest::newRow("query some") << QStringList{"/querynow", "3", "x", "12"}
                                    << QVector<RemoteCommand>{{MsgQuery, 3}, {MsgQuery, 12}};
        QTest::newRow("query nothing valid") << QStringList{"/QueryNow", "abc"} << QVector<RemoteCommand>{};
        QTest::newRow("failed") << QStringList{"/QueryOnlyBad"} << QVector<RemoteCommand>{{MsgQueryFailed, 0}};
        QTest::newRow("plain second copy") << QStringList{} << QVector<RemoteCommand>{{MsgShowHide, 0}};
    }
    void commandsForArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QVector<RemoteCommand>, commands);
        QCOMPARE(remoteCommandsFor(args), commands);
    }

    void serverReceivesCommands()
    {
        const QString name = QStringLiteral("SaldomirTest%1").arg(QCoreApplication::applicationPid());
        QVERIFY(!sendToRunningInstance(name, {{MsgClose, 0}}, 300)); // nobody listens yet
        InstanceServer server;
        QVERIFY(server.listen(name));
        InstanceServer second;
        QVERIFY(!second.listen(name)); // a live copy owns the name
        QSignalSpy spy(&server, &InstanceServer::commandReceived);

        // The sender runs in another process, as a second copy would.
        QProcess sender;
        QVERIFY(sendToRunningInstanceFromChild(sender, name));
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).value<RemoteCommand>(), (RemoteCommand{MsgQuery, 3}));
        QCOMPARE(spy.at(1).at(0).value<RemoteCommand>(), (RemoteCommand{MsgQuery, 7}));
    }

    // A command may start a round whose waits run the event loop; the sender has long gone
    // by the time it returns, and the commands after it must still arrive, each handed
    // over outside the connection's own handler.
    void commandsSurviveARoundStartedByTheFirst()
    {
        const QString name = QStringLiteral("SaldomirRound%1").arg(QCoreApplication::applicationPid());
        InstanceServer server;
        QVERIFY(server.listen(name));
        QVector<RemoteCommand> received;
        connect(&server, &InstanceServer::commandReceived, this, [&](const RemoteCommand &c) {
            received.append(c);
            if (received.size() == 1)
                QTest::qWait(1500); // the round: the sender disconnects meanwhile
        });
        QProcess sender;
        QVERIFY(sendToRunningInstanceFromChild(sender, name));
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received, (QVector<RemoteCommand>{{MsgQuery, 3}, {MsgQuery, 7}}));
        QTest::qWait(100);
        QCOMPARE(received.size(), 2);
    }

    void staleSocketIsTakenOver()
    {
        const QString name = QStringLiteral("SaldomirStale%1").arg(QCoreApplication::applicationPid());
        const QString path = QDir::temp().filePath(localServerName(name));
        QFile stale(path); // what a crashed copy leaves behind
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        InstanceServer server;
        QVERIFY(server.listen(name));
        QVERIFY(sendToRunningInstance(name, {{MsgShowHide, 0}}));
    }

    // Another local user can create any name in the shared temporary folder before the
    // program starts. A socket waiting there neither stops the program nor hears a command.
    void squatterInTheSharedTempFolderHearsNothing()
    {
        const QString name = QStringLiteral("SaldomirSquat%1").arg(QCoreApplication::applicationPid());
        const QByteArray hash
            = QCryptographicHash::hash(hiddenWindowCaption(name).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
        Squatter squatter(QDir::temp().filePath(QStringLiteral("saldomir-%1-%2").arg(::getuid()).arg(hash)));
        QVERIFY(squatter.listening());
        expectPrivateFolderOf(name);

        InstanceServer server;
        QVERIFY(server.listen(name));
        QSignalSpy spy(&server, &InstanceServer::commandReceived);
        QVERIFY(sendToRunningInstance(name, {{MsgClose, 0}}));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(squatter.heard(), QByteArray());
    }

    // The folder the socket lives in must be the user's alone: a runtime folder open to
    // others is passed over, the program's own folder under the temporary folder is made
    // anew when its mode was loosened, and one that another user owns is refused.
    void socketFolderOpenToOthersIsNotUsed()
    {
        const QString name = QStringLiteral("SaldomirOpen%1").arg(QCoreApplication::applicationPid());
        QTemporaryDir tmp;
        const QString runtime = tmp.filePath("runtime");
        const QString temp = tmp.filePath("temp");
        QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(temp));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7755)));
        EnvironmentGuard env({{"XDG_RUNTIME_DIR", runtime.toUtf8()}, {"TMPDIR", temp.toUtf8()}});

        // A runtime folder others may write into.
        const QString inRuntime = runtime + "/" + QFileInfo(localServerName(name)).fileName();
        QVERIFY(!localServerName(name).startsWith(runtime + "/"));
        Squatter first(inRuntime);
        QVERIFY(first.listening());

        // The program's folder under the temporary folder, opened to everyone, with a socket
        // of the right name already in it.
        const QString socketFile = localServerName(name);
        QVERIFY(socketFile.startsWith(temp + "/"));
        QVERIFY(QFile::setPermissions(QFileInfo(socketFile).path(), QFileDevice::Permissions(0x7777)));
        Squatter second(socketFile);
        QVERIFY(second.listening());

        expectPrivateFolderOf(name);
        InstanceServer server;
        QVERIFY(server.listen(name));
        QSignalSpy spy(&server, &InstanceServer::commandReceived);
        QVERIFY(sendToRunningInstance(name, {{MsgClose, 0}}));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(first.heard(), QByteArray());
        QCOMPARE(second.heard(), QByteArray());

        // A runtime folder that is the user's alone is used.
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::Permissions(0x7700)));
        QVERIFY(localServerName(name).startsWith(runtime + "/"));
    }

    void socketFolderOfAnotherUserIsRefused()
    {
        if (::getuid() != 0)
            QSKIP("needs root to give a folder to another user");
        const QString name = QStringLiteral("SaldomirTheirs%1").arg(QCoreApplication::applicationPid());
        QTemporaryDir tmp;
        EnvironmentGuard env({{"XDG_RUNTIME_DIR", QByteArray()}, {"TMPDIR", tmp.path().toUtf8()}});
        const QString own = QFileInfo(localServerName(name)).path();
        QVERIFY(own.startsWith(tmp.path() + "/"));
        QVERIFY(QDir(own).removeRecursively());
        QVERIFY(QDir().mkdir(own));
        QCOMPARE(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);

        QString error;
        QCOMPARE(localServerName(name, &error), QString());
        QVERIFY2(error.contains(QDir::toNativeSeparators(own)), qPrintable(error));
        InstanceServer server;
        QVERIFY(!server.listen(name));
        QCOMPARE(server.errorString(), error);
        QVERIFY(!sendToRunningInstance(name, {{MsgClose, 0}}, 300));
    }

    // Commands go only to a copy of the same user, whatever listens at the name.
    void listenerOfAnotherUserHearsNothing()
    {
        if (::getuid() != 0)
            QSKIP("needs root to listen as another user");
        const QString name = QStringLiteral("SaldomirPeer%1").arg(QCoreApplication::applicationPid());
        QTemporaryDir tmp;
        QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::Permissions(0x7700)));
        EnvironmentGuard env({{"XDG_RUNTIME_DIR", tmp.path().toUtf8()}});
        const QString path = localServerName(name);
        QVERIFY(path.startsWith(tmp.path() + "/"));
        const QString heard = tmp.filePath("heard");
        // The socket is made by root and listens after the process became "nobody": its
        // listening credentials are that user's.
        QProcess other;
        other.start("python3", {"-c", R"(
import os, socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
os.chmod(sys.argv[1], 0o777)
open(sys.argv[2], "wb").close()
os.chmod(sys.argv[2], 0o666)
os.setuid(65534)
s.listen(5)
print("ready", flush=True)
s.settimeout(5)
while True:
    try:
        c, _ = s.accept()
    except socket.timeout:
        break
    c.settimeout(2)
    try:
        data = c.recv(1000)
    except socket.timeout:
        data = b""
    with open(sys.argv[2], "ab") as f:
        f.write(data)
    c.close()
)",
                                path, heard});
        QVERIFY(other.waitForReadyRead(10000));
        QVERIFY(!sendToRunningInstance(name, {{MsgClose, 0}}, 1000));
        // A second copy takes the name over rather than taking it for a running copy.
        InstanceServer server;
        QVERIFY(server.listen(name));
        QVERIFY(sendToRunningInstance(name, {{MsgShowHide, 0}}));
        other.waitForFinished(15000);
        QFile f(heard);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray());
    }

private:
    // Runs this test binary again in a mode that only sends, so the exchange crosses
    // two real processes.
    bool sendToRunningInstanceFromChild(QProcess &p, const QString &name)
    {
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setProcessEnvironment([&] {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert("SALDOMIR_SEND_TO", name);
            return env;
        }());
        p.start();
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }
};

int main(int argc, char *argv[])
{
    const QByteArray sendTo = qgetenv("SALDOMIR_SEND_TO");
    if (!sendTo.isEmpty()) {
        QCoreApplication app(argc, argv);
        const auto cmds = remoteCommandsFor({"/QueryNow", "3", "7"});
        return sendToRunningInstance(QString::fromUtf8(sendTo), cmds) ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TstRemoteControl tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_remotecontrol.moc"
