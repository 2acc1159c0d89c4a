// Plug-in operators: an external library called through its export "IssaPlugin", and
// JavaScript plug-ins.

#include "engine/AnswerWait.h"
#include "engine/RequestIssa.h"
#include "engine/ScriptedSteps.h"
#include "query/IssaPluginCall.h"
#include "util/Cp1251.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace sdm {

namespace {

// The plug-in asks for the window to put its own dialogs over; the query window has none.
const QString kNoParentWindow = QStringLiteral("00000000");

// Outcome of one helper run: Answered carries the answer bytes; NotLoaded is only logged by the
// caller; Failed is recorded as an error; Abandoned makes the caller return without any hand-off.
enum class TRunnerOutcome { Answered, NotLoaded, Failed, Abandoned };

// Runs the library call in the helper program. *detail tells why it failed.
TRunnerOutcome runInHelper(QuerySession &wb, const QString &runner, const QString &library, const QByteArray &request,
                           QByteArray *answer, QString *detail)
{
    QProcess process;
    process.setProgram(runner);
    // The library path is the helper's only argument. The request goes over standard input, and
    // closing the write channel tells the helper the request is complete.
    process.setArguments({library});
    process.start();
    if (!process.waitForStarted(10000)) {
        *detail = QStringLiteral("не удалось запустить ") + runner + QStringLiteral(": ") + process.errorString();
        return TRunnerOutcome::Failed;
    }
    process.write(request);
    process.closeWriteChannel();
    TSteps s(wb);
    // The wait has no upper limit (-1) and ends early only when s.guard() turns false. The helper
    // is then killed and given up to two seconds to end.
    if (waitForAnswer([&process] { return process.state() == QProcess::NotRunning; }, -1, [&s] { return !s.guard(); })
        != WaitEnd::Answered) {
        process.kill();
        process.waitForFinished(2000);
        return TRunnerOutcome::Abandoned;
    }
    // Both pipes are read only after the process has ended. A normal exit with code 0 is the only
    // success.
    const QByteArray out = process.readAllStandardOutput();
    const QString err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        *answer = PluginAnswerBytes(out);
        return TRunnerOutcome::Answered;
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == kIssaPluginRunnerNotLoaded) {
        *detail = err;
        return TRunnerOutcome::NotLoaded;
    }
    *detail = process.exitStatus() == QProcess::CrashExit ? QStringLiteral("плагин завершился аварийно")
                                                          : QStringLiteral("код завершения %1").arg(process.exitCode());
    if (!err.isEmpty())
        *detail += QStringLiteral(": ") + err;
    return TRunnerOutcome::Failed;
}

} // namespace

// The helper is looked for beside the application's own executable, with ".exe" on Windows. An
// empty string comes back when that file is missing or not executable.
QString DefaultPluginRunner()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("SaldomirPluginRunner.exe");
#else
    const QString name = QStringLiteral("SaldomirPluginRunner");
#endif
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo(path).isExecutable() ? path : QString();
}

void TRequestIssa::RequestIssaPluginDLL(QuerySession &wb, const QString &path, const QString &login,
                                        const QString &password)
{
    guarded("TfrmWB.RequestIssaPluginDLL", [&] {
        TSteps s(wb);
        s.log(QStringLiteral("Вызываем плагин ") + path);
        const QByteArray request = IssaPluginRequest(kNoParentWindow, login, password);
        QString answer;
        // Any failure replaces the answer with IssaPluginErrorAnswer() and writes the path and
        // reason to the error file. The hand-off below still runs with that error answer.
        auto failed = [&](const QString &detail) {
            answer = IssaPluginErrorAnswer();
            wb.AppendError(QStringLiteral("TfrmWB.RequestIssaPluginDLL -- > ") + path + QStringLiteral(": ") + detail);
        };
        // With a helper set, the library runs in a separate process, so a crash there ends only
        // the helper. Without one, CallIssaPlugin calls it inside this process.
        if (!m_ctx.pluginRunner.isEmpty()) {
            QByteArray bytes;
            QString detail;
            switch (runInHelper(wb, m_ctx.pluginRunner, path, request, &bytes, &detail)) {
            case TRunnerOutcome::Answered: answer = fromCp1251(bytes); break;
            case TRunnerOutcome::NotLoaded: s.log(QStringLiteral("Плагин не загружен: ") + detail); break;
            case TRunnerOutcome::Failed: failed(detail); break;
            case TRunnerOutcome::Abandoned: return; // stopped or timed out
            }
        } else {
            try {
                const TPluginCallResult r = CallIssaPlugin(path, request);
                // A plug-in that could not be loaded is only logged and leaves the answer empty.
                // Exceptions from the call go through failed.
                if (r.status == TPluginCallStatus::Called)
                    answer = fromCp1251(r.answer);
                else
                    s.log(QStringLiteral("Плагин не загружен: ") + r.error);
            } catch (...) {
                failed(currentExceptionMessage());
            }
        }
        // Every outcome except Abandoned reaches this hand-off. It passes the decoded answer, the
        // error answer, or an empty string when the plug-in was not loaded.
        s.handoff(QStringLiteral("IssaPlugin"), answer);
    });
}

void TRequestIssa::RequestIssaPluginJS(QuerySession &wb, const QString &path)
{
    guarded("TfrmWB.RequestIssaPluginJS", [&] {
        // Without a JavaScript runner, the account is marked failed with the path in its message.
        // QueryDone is set, which ends the query's wait for an answer.
        if (!m_ctx.runJsPlugin) {
            // Said at once rather than left to the time-out.
            TIssa &issa = wb.Issa();
            issa.RequestState = RequestFailedPassing;
            issa.ErrorMsg = QStringLiteral("JavaScript-плагины пока не поддерживаются программой: ") + path;
            wb.state().QueryDone = true;
            return;
        }
        m_ctx.runJsPlugin(wb, path);
    });
}

} // namespace sdm
