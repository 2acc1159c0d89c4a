#pragma once
// Running an information-window plug-in for one account from the balance table's menu. The
// library is called in the helper program beside the program file (SaldomirPluginRunner),
// so a library that crashes or hangs never takes the program down, and the program's event
// loop goes on while the library shows its own windows.

#include "app/AppContext.h"

class QObject;
class QProcess;

#include <QString>
#include <QStringList>
#include <functional>

namespace sdm {

// The helper program beside ctx.programPath.
QString PluginRunnerPath(const AppContext &ctx);

// How much of the helper's error output a message quotes.
constexpr qsizetype kPluginRunnerStdErrKept = 2000;

// The helper process for `args`, owned by `owner`, not yet started: the caller connects what
// it needs, then calls start(). When the helper cannot start, the process is dropped and
// `failed` gets the text to show. Null, with *error set, when there is no helper to run.
QProcess *NewPluginRunnerProcess(QObject *owner, const QString &runner, const QStringList &args,
                                 std::function<void(const QString &error)> failed, QString *error);

// Starts the library (a path relative to the working folder or absolute) with the request of
// account n (1-based) and the parent window handle (see WindowHandleHex), without waiting.
// Returns at once: an error to show when nothing was started ("Плагин не найден!" for a
// missing path or file), and then `done` is never called; otherwise an empty text, and
// `done` is called once when the helper has ended, with an empty text or the error to show
// ("Файл " + path + " не является плагином из раздела \"Информационное окно!" for a file
// without the export, a message naming the library when it crashed or raised).
QString RunInfoWindowPlugin(AppContext &ctx, const QString &libraryPath, int n, QString parentWindowHex,
                            std::function<void(QString error)> done = {});

} // namespace sdm
