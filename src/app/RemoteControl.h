#pragma once
// Single instance and remote control. The running copy listens on a local socket named
// after its hidden window's caption, in a folder of the user's own, and talks only to copies
// of the same user; a second copy forwards its command as one of the numbered messages and ends.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QLocalServer;

namespace sdm {

enum RemoteMessage : int {
    MsgClose = 1035,
    MsgQuery = 1036,
    MsgQueryFailed = 1037,
    MsgShowHide = 1038,
};

struct RemoteCommand
{
    int message = 0;
    int param = 0; // account position for MsgQuery; -1 for a full round
    bool operator==(const RemoteCommand &o) const { return message == o.message && param == o.param; }
};

// The caption of the hidden main window, by which copies find each other.
QString hiddenWindowCaption(const QString &programName);

// Copies started with this environment variable set meet only copies started with the same
// value: tests run their copies apart from the user's own.
inline constexpr char kInstanceVariable[] = "SALDOMIR_INSTANCE";
// The name copies find each other by: the program's name, followed by the value of
// SALDOMIR_INSTANCE when it is set.
QString instanceName(const QString &programName);

// Whether the command line asks for remote control (`Close`, `QueryNow`, `QueryOnlyBad`,
// `ShowHide`), and the messages to send to a running copy. With no remote switch a second
// copy sends show/hide. Numbers that are not account positions are dropped here and
// ignored by the receiver when out of range.
bool isRemoteControlSwitch(const QStringList &args);
QVector<RemoteCommand> remoteCommandsFor(const QStringList &args);

// Sends the commands to the running copy. False when no copy listens.
bool sendToRunningInstance(const QString &programName, const QVector<RemoteCommand> &commands, int timeoutMs = 2000);

// The listening side, owned by the running copy.
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    explicit InstanceServer(QObject *parent = nullptr);
    ~InstanceServer() override;
    // Starts listening; a socket left behind by a crashed copy, or one of another user, is
    // removed first. False when another live copy already listens (then this copy must not
    // run), or when there is no safe place for the socket (errorString() says why).
    bool listen(const QString &programName);
    QString serverName() const;
    QString errorString() const;

Q_SIGNALS:
    void commandReceived(const sdm::RemoteCommand &command);

private:
    void onNewConnection();
    QLocalServer *m_server;
    QString m_error;
};

// A folder no other user can put anything into or read from: the session's runtime folder
// when it is the user's alone, else the program's own folder in the temporary folder
// (saldomir-<uid>), which must be the user's with no access for others. One whose mode was
// loosened is made anew (whatever others put there goes); one that is not the user's is
// refused: empty, with the reason in `error`. On Windows the temporary folder of the user's
// profile.
QString privateUserFolder(QString *error = nullptr);

// The full path of the socket: in a folder only this user can write to (the session's
// runtime folder, or the program's own folder in the temporary folder, made and checked
// here). Empty, with the reason in `error`, when no such folder can be had.
QString localServerName(const QString &programName, QString *error = nullptr);

} // namespace sdm

Q_DECLARE_METATYPE(sdm::RemoteCommand)
