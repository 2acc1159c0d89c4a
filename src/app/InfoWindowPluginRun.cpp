/*
 * Runs an info-window plug-in library through a separate runner program and reports the result
 * later through `done`. RunInfoWindowPlugin first checks that the library and the runner exist,
 * building a request from the account's record and catalogue entry. It then starts the runner,
 * writes the request to its standard input and keeps at most kStdErrKept bytes of its error output
 * in a buffer that the read handler and the finish handler share. The returned text covers only
 * the checks and the start itself; the final outcome, empty on success, reaches `done` from a
 * failed start or from the runner's exit.
 */
#include "app/InfoWindowPluginRun.h"

#include "query/InfoWindowPluginCall.h"
#include "util/SdmError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <memory>

namespace sdm {

namespace {

// Of the helper's error output, for the message.
constexpr qsizetype kStdErrKept = 2000;

QString notAPluginMessage(const QString &path)
{
    return QStringLiteral("Файл ") + path + QStringLiteral(" не является плагином из раздела \"Информационное окно!");
}

// The error to show for the helper's end; empty when the library was called.
QString outcomeMessage(const QString &path, int exitCode, QProcess::ExitStatus status, const QString &stdErr)
{
    if (status == QProcess::CrashExit)
        return QStringLiteral("Плагин ") + path + QStringLiteral(" завершился аварийно");
    if (exitCode == 0)
        return QString();
    if (exitCode == kIssaPluginRunnerNotLoaded || exitCode == kInfoWindowRunnerNoExport)
        return notAPluginMessage(path);
    QString text = QStringLiteral("Ошибка плагина ") + path;
    // Exit code 4 leaves the code out of the text; any other unmatched code is shown, so 7 adds "
    // (код завершения 7)".
    if (exitCode != 4)
        text += QStringLiteral(" (код завершения %1)").arg(exitCode);
    if (!stdErr.isEmpty())
        text += QStringLiteral(": ") + stdErr;
    return text;
}

// `n` indexes both the account records and the phone list.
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
    // The runner is looked for beside the program file, not on the search path.
    return QFileInfo(ctx.programPath).dir().filePath(name);
}

QString RunInfoWindowPlugin(AppContext &ctx, const QString &libraryPath, int n, QString parentWindowHex,
                            std::function<void(QString error)> done)
{
    try {
        return guarded("TfrmPhonesInfo.RunInfoWindowPlugin", [&]() -> QString {
            // A blank path is rejected before it is resolved against the working folder.
            if (libraryPath.trimmed().isEmpty())
                return QStringLiteral("Плагин не найден!");
            const QString path = ResolvePluginPath(libraryPath, ctx.workDir);
            if (!QFileInfo(path).isFile())
                return QStringLiteral("Плагин не найден!");
            const QString runner = PluginRunnerPath(ctx);
            if (!QFileInfo(runner).isExecutable())
                return QStringLiteral("Не найдена программа запуска плагинов ") + QDir::toNativeSeparators(runner);
            const QByteArray request = InfoWindowPluginRequest(requestData(ctx, n, parentWindowHex));

            // Owned by the application so that a plug-in still open at exit is ended with it.
            auto *process = new QProcess(QCoreApplication::instance());
            process->setProgram(runner);
            process->setArguments({kInfoWindowRunnerSwitch, path});
            // The library answers nothing; what it prints must not fill a pipe and stop it.
            process->setStandardOutputFile(QProcess::nullDevice());
            auto stdErr = std::make_shared<QByteArray>();
            QObject::connect(process, &QProcess::readyReadStandardError, process, [process, stdErr] {
                const QByteArray chunk = process->readAllStandardError();
                // Keeps the buffer at most kStdErrKept bytes: with 1500 kept, an 800-byte chunk
                // adds only 500, and later chunks add nothing.
                if (stdErr->size() < kStdErrKept)
                    stdErr->append(chunk.left(kStdErrKept - stdErr->size()));
            });
            // finish disconnects the process before calling `done`, so no later signal of this
            // process can call it again.
            auto finish = [process, done](const QString &error) {
                process->disconnect();
                process->deleteLater();
                if (done)
                    done(error);
            };
            // Closing the write channel after the request gives the runner end-of-input, so it can
            // stop reading.
            QObject::connect(process, &QProcess::started, process, [process, request] {
                process->write(request);
                process->closeWriteChannel();
            });
            QObject::connect(process, &QProcess::errorOccurred, process,
                             [process, runner, finish](QProcess::ProcessError e) {
                                 if (e == QProcess::FailedToStart)
                                     finish(QStringLiteral("Не удалось запустить ") + QDir::toNativeSeparators(runner)
                                            + QStringLiteral(": ") + process->errorString());
                             });
            QObject::connect(process, &QProcess::finished, process,
                             [process, path, stdErr, finish](int exitCode, QProcess::ExitStatus status) {
                                 // The last unread output is appended here, and the text is cut
                                 // back to kStdErrKept before it goes into the message.
                                 stdErr->append(process->readAllStandardError().left(kStdErrKept));
                                 finish(outcomeMessage(path, exitCode, status,
                                                       QString::fromLocal8Bit(stdErr->left(kStdErrKept)).trimmed()));
                             });
            process->start();
            // Empty means only that the runner was started; the plug-in's outcome comes later
            // through `done`.
            return QString();
        });
    } catch (...) {
        return currentExceptionMessage();
    }
}

} // namespace sdm
