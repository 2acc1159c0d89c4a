#pragma once
// The built program as the tests that run it see it: its path, the instance name its copies
// run under, whether a copy of it listens, and one run of a copy to its end. Header-only: it
// needs the remote control's socket name, so only tests linked to the app library include it.

#include "app/RemoteControl.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace sdmtest {

// Every copy this test process starts runs under an instance name of its own, passed on
// through the environment: the user's copy is never reached (nor closed) by a test, and test
// programs running side by side never meet. Call it before building a copy's environment.
inline QString useOwnInstance()
{
    static const QString name = [] {
        qputenv(sdm::kInstanceVariable, "test-" + QByteArray::number(QCoreApplication::applicationPid()));
        return sdm::instanceName(QStringLiteral("Saldomir"));
    }();
    return name;
}

inline QString saldomirProgram()
{
    useOwnInstance();
    return QStringLiteral(SALDOMIR_BINARY_DIR "/bin/Saldomir");
}

// A normal copy started by this test process listens.
inline bool saldomirListening()
{
    QLocalSocket s;
    s.connectToServer(sdm::localServerName(useOwnInstance()));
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
