/*
 * Starts an information-window plug-in library in a separate helper program and turns the helper's
 * end into a message for the caller. RunInfoWindowPlugin checks the library path, builds the
 * account's request, and gets an unstarted process from NewPluginRunnerProcess, which checks that
 * the helper exists and handles a failed start itself. The request is written to the helper's
 * input once it has started. Its error output is gathered into a capped buffer, and on exit
 * outcomeMessage turns the exit status, code and that text into the one error passed to `done`.
 */
#include "plugins/InfoWindowPluginRun.h"

#include "query/InfoWindowPluginCall.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <memory>

namespace sdm {

namespace {

QString notAPluginMessage(const QString &path)
{
    return QStringLiteral("Файл ") + path + QStringLiteral(" не является плагином из раздела \"Информационное окно!");
}

// The error to show for the helper's end; empty when the library was called.
QString outcomeMessage(const QString &path, int exitCode, QProcess::ExitStatus status, const QString &stdErr)
{
    // A crash is checked first, since Qt gives a meaningful exit code only for a normal exit.
    if (status == QProcess::CrashExit)
        return QStringLiteral("Плагин ") + path + QStringLiteral(" завершился аварийно");
    if (exitCode == 0)
        return QString();
    if (exitCode == kIssaPluginRunnerNotLoaded || exitCode == kInfoWindowRunnerNoExport)
        return notAPluginMessage(path);
    QString text = QStringLiteral("Ошибка плагина ") + path;
    // Other nonzero codes are quoted in the text, except 4. For example, code 7 with error output
    // "boom" gives "Ошибка плагина <path> (код завершения 7): boom".
    if (exitCode != 4)
        text += QStringLiteral(" (код завершения %1)").arg(exitCode);
    if (!stdErr.isEmpty())
        text += QStringLiteral(": ") + stdErr;
    return text;
}

InfoWindowRequestData requestData(const AppContext &ctx, int n, const QString &parentWindowHex)
{
    InfoWindowRequestData d;
    d.parentWindow = parentWindowHex;
    d.n = n;
    d.phoneNumber = ctx.issas[n].PhoneNumber;
    const TIssaUrlInfo entry = ctx.catalogue.GetIssaUrlByPhoneID(ctx.phones, n);
    // Plug-in operators' entries carry no code of their own: the account's code found them.
    d.operatorShort = entry.ShortName.isEmpty() ? ctx.phones.row(n).Region : entry.ShortName;
    d.operatorLong = entry.LongName;
    d.loginUrl = entry.LoginURL;
    return d;
}

} // namespace

QString PluginRunnerPath(const AppContext &ctx)
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("SaldomirPluginRunner.exe");
#else
    const QString name = QStringLiteral("SaldomirPluginRunner");
#endif
    // The helper is looked for beside the program file. For example, a program path
    // /opt/sdm/saldomir gives /opt/sdm/SaldomirPluginRunner.
    return QFileInfo(ctx.programPath).dir().filePath(name);
}

QProcess *NewPluginRunnerProcess(QObject *owner, const QString &runner, const QStringList &args,
                                 std::function<void(const QString &error)> failed, QString *error)
{
    // Checked before any process is created, so a missing helper returns null and the caller shows
    // *error itself rather than through `failed`.
    if (!QFileInfo(runner).isExecutable()) {
        *error = QStringLiteral("Не найдена программа запуска плагинов ") + QDir::toNativeSeparators(runner);
        return nullptr;
    }
    auto *process = new QProcess(owner);
    process->setProgram(runner);
    process->setArguments(args);
    // A helper that started always finishes: then the caller's handler answers instead.
    QObject::connect(process, &QProcess::errorOccurred, process, [process, runner, failed](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        const QString text = QStringLiteral("Не удалось запустить ") + QDir::toNativeSeparators(runner)
                             + QStringLiteral(": ") + process->errorString();
        // Disconnecting before deleteLater keeps any later signal of this dropped process from
        // reaching the caller's handlers, so `failed` is the only answer to a failed start.
        process->disconnect();
        process->deleteLater();
        failed(text);
    });
    return process;
}

QString RunInfoWindowPlugin(AppContext &ctx, const QString &libraryPath, int n, QString parentWindowHex,
                            std::function<void(QString error)> done)
{
    try {
        // Whatever escapes the guarded body is caught below and returned as text, so the caller
        // always gets a message rather than an exception.
        return guarded("TfrmPhonesInfo.RunInfoWindowPlugin", [&]() -> QString {
            if (libraryPath.trimmed().isEmpty())
                return QStringLiteral("Плагин не найден!");
            const QString path = ResolvePluginPath(libraryPath, ctx.workDir);
            if (!QFileInfo(path).isFile())
                return QStringLiteral("Плагин не найден!");
            const QByteArray request = InfoWindowPluginRequest(requestData(ctx, n, parentWindowHex));
            QString error;
            // Owned by the application so that a plug-in still open at exit is ended with it.
            QProcess *process = NewPluginRunnerProcess(
                QCoreApplication::instance(), PluginRunnerPath(ctx), {kInfoWindowRunnerSwitch, path},
                [done](const QString &failure) {
                    if (done)
                        done(failure);
                },
                &error);
            if (!process)
                return error;
            // The library answers nothing; what it prints must not fill a pipe and stop it.
            process->setStandardOutputFile(QProcess::nullDevice());
            auto stdErr = std::make_shared<QByteArray>();
            QObject::connect(process, &QProcess::readyReadStandardError, process, [process, stdErr] {
                const QByteArray chunk = process->readAllStandardError();
                // Keeps at most kPluginRunnerStdErrKept bytes. With 1500 held and a 1000-byte
                // chunk, only 500 are added; later chunks are still read, so the pipe keeps
                // draining.
                if (stdErr->size() < kPluginRunnerStdErrKept)
                    stdErr->append(chunk.left(kPluginRunnerStdErrKept - stdErr->size()));
            });
            // Disconnecting before deleteLater keeps `done` to a single call for this run.
            auto finish = [process, done](const QString &error) {
                process->disconnect();
                process->deleteLater();
                if (done)
                    done(error);
            };
            QObject::connect(process, &QProcess::started, process, [process, request] {
                // Closing the write channel after the request lets the helper see the end of its
                // input.
                process->write(request);
                process->closeWriteChannel();
            });
            QObject::connect(
                process, &QProcess::finished, process,
                [process, path, stdErr, finish](int exitCode, QProcess::ExitStatus status) {
                    // Picks up what arrived after the last readyRead. The buffer may pass the cap
                    // here, so it is cut again before being quoted.
                    stdErr->append(process->readAllStandardError().left(kPluginRunnerStdErrKept));
                    finish(outcomeMessage(path, exitCode, status,
                                          QString::fromLocal8Bit(stdErr->left(kPluginRunnerStdErrKept)).trimmed()));
                });
            process->start();
            // An empty text means the helper was started; the outcome comes later through `done`.
            return QString();
        });
    } catch (...) {
        return currentExceptionMessage();
    }
}

} // namespace sdm
