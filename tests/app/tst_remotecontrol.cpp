// Remote control between copies: which messages a command line sends, and the local
// socket between a listening and a sending side (including a stale socket file).
#include "app/RemoteControl.h"

#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

using namespace sdm;

Q_DECLARE_METATYPE(QVector<sdm::RemoteCommand>)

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
