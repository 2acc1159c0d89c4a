#pragma once
// The built program as the tests that run it see it: its path, whether a copy of it already
// runs for this user, and one run of a copy to its end. Header-only: it needs the remote
// control's socket name, so only tests linked to the app library include it.

#include "app/RemoteControl.h"

#include <QByteArray>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace sdmtest {

inline QString saldomirProgram() { return QStringLiteral(SALDOMIR_BINARY_DIR "/bin/Saldomir"); }

// A normal copy of the program listens on the user's socket.
inline bool saldomirListening()
{
    QLocalSocket s;
    s.connectToServer(sdm::localServerName(QStringLiteral("Saldomir")));
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
}

// Runs a copy with these arguments to its end; its exit code, or -1 when it did not end in time.
inline int runSaldomir(const QStringList &args, QByteArray *stderrText = nullptr, int timeoutMs = 120000)
{
    QProcess p;
    p.start(saldomirProgram(), args);
    if (!p.waitForFinished(timeoutMs))
        return -1;
    if (stderrText)
        *stderrText = p.readAllStandardError();
    return p.exitCode();
}

} // namespace sdmtest
