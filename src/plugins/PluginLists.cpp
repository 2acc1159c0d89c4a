/*
 * Loads and saves the three plug-in lists of the settings (operator libraries, information-window
 * libraries and after-run programs) and edits them. Adding a library asks the helper program about
 * it through AskPluginInfo, which runs the helper without waiting, kills it after a time limit and
 * hands a PluginInfoAnswer to a callback. The add functions then append an entry whose path is
 * stored relative to the working folder when the file lies inside it. JavaScript operator files
 * are read directly instead of through the helper. The insert and remove helpers return the row to
 * select next.
 */
#include "plugins/PluginLists.h"

#include "app/AppContext.h"
#include "parsers/BalanceParser_Common.h"
#include "plugins/InfoWindowPluginRun.h"
#include "query/InfoWindowPluginCall.h"
#include "query/JsPluginFile.h"
#include "util/Cp1251.h"
#include "util/IniFile.h"
#include "util/SdmError.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <algorithm>

namespace sdm {

namespace {

// Of the helper's error output, for the message.
// The file name of a stored path, whichever separators it was written with.
QString storedFileName(const QString &path)
{
    // Takes the later of the two separators. For example, "plugins\op.dll" gives "op.dll", and a
    // name with no separator finds -1 and comes back whole.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString canonicalOrClean(const QString &path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; the cleaned absolute path still
    // lets two spellings of one path compare equal.
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

bool isJsPluginFile(const QString &file)
{
    // The suffix is compared without case, so "op.JSSDM" also counts as a JS plug-in.
    return QFileInfo(file).suffix().compare(QStringLiteral("jssdm"), Qt::CaseInsensitive) == 0;
}

} // namespace

PluginLists LoadPluginLists(const QString &workDir, const IniFile &pluginsIni)
{
    return guarded("TfrmSetup.LoadPlugins", [&] {
        PluginLists lists;
        lists.operators = guarded("TfrmSetup.LoadPlugins_Operators", [&] {
            // Operators come from their own ini file in workDir, loaded fresh here, not from
            // pluginsIni.
            IniFile ini(QDir(workDir).filePath(TOperatorCatalogue::kOperatorsIni));
            ini.load();
            return ReadOperatorsIni(ini, workDir);
        });
        lists.infoWindow = LoadInfoWindowPlugins(workDir);
        lists.afterRun = guarded("TfrmSetup.LoadPlugins_AfterExec", [&] { return ReadPlugins(pluginsIni); });
        return lists;
    });
}

PluginLists LoadPluginLists(const AppContext &ctx) { return LoadPluginLists(ctx.workDir, ctx.pluginsIni); }

void SavePluginLists(const QString &workDir, IniFile &pluginsIni, PluginLists &lists)
{
    guarded("TfrmSetup.SavePlugins", [&] { SaveOperatorsIni(workDir, lists.operators); });
    // Raises with the same prefix itself.
    SaveInfoWindowPlugins(workDir, lists.infoWindow);
    guarded("TfrmSetup.SavePlugins", [&] { SavePlugins(pluginsIni, lists.afterRun); });
}

void SavePluginLists(AppContext &ctx, PluginLists &lists)
{
    SavePluginLists(ctx.workDir, ctx.pluginsIni, lists);
    // Read back through the loader's rules: an entry without a code must not match accounts
    // whose Region is empty.
    ctx.catalogue.LoadPluginOperators(ctx.workDir);
}

QString StoredPluginPath(const QString &file, const QString &workDir)
{
    const QString path = canonicalOrClean(file);
    QString dir = canonicalOrClean(workDir);
    // The trailing '/' keeps a sibling folder such as /w/sdm2 from matching /w/sdm. With workDir
    // /w/sdm, the file /w/sdm/plugins/a.dll is stored as plugins/a.dll in native separators; a
    // file elsewhere keeps its full path.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (path.startsWith(dir, cs))
        return QDir::toNativeSeparators(path.mid(dir.size()));
    return QDir::toNativeSeparators(path);
}

namespace {

PluginInfoAnswer answerOf(QProcess &process, const QString &library)
{
    PluginInfoAnswer out;
    // Read before the exit code is looked at, so an error for an unknown code can quote it.
    const QString stdErr
        = QString::fromLocal8Bit(process.readAllStandardError().left(kPluginRunnerStdErrKept)).trimmed();
    if (process.exitStatus() == QProcess::CrashExit) {
        out.error = QStringLiteral("Плагин ") + library + QStringLiteral(" завершился аварийно");
        return out;
    }
    switch (process.exitCode()) {
    case 0:
        out.status = TPluginCallStatus::Called;
        // The standard output is read only on success, decoded from CP1251, and holds the tagged
        // answer that the callers read with GetTagValue.
        out.answer = fromCp1251(process.readAllStandardOutput());
        break;
    case kIssaPluginRunnerNotLoaded: out.status = TPluginCallStatus::NotLoaded; break;
    case kPluginRunnerNoExport: out.status = TPluginCallStatus::NoExport; break;
    // Any other code gives only an error text; the status stays as PluginInfoAnswer sets it.
    default:
        out.error = QStringLiteral("Ошибка плагина ") + library;
        if (!stdErr.isEmpty())
            out.error += QStringLiteral(": ") + stdErr;
        break;
    }
    return out;
}

} // namespace

void AskPluginInfo(QObject *context, const QString &runner, PluginLibraryKind kind, const QString &library,
                   std::function<void(const PluginInfoAnswer &)> done, int timeoutMs)
{
    // Every way out ends in one call to `done`: a missing helper, a failed start, a time-out or
    // the helper's end.
    const auto failed = [done](const QString &error) {
        PluginInfoAnswer out;
        out.error = error;
        done(out);
    };
    QString error;
    QProcess *process = NewPluginRunnerProcess(
        context, runner,
        {kind == PluginLibraryKind::Operator ? kIssaInfoRunnerSwitch : kInfoWindowInfoRunnerSwitch, library}, failed,
        &error);
    if (!process)
        return failed(error);
    // The helper is given no input, so it cannot wait on any.
    process->setStandardInputFile(QProcess::nullDevice());
    // The flag tells a kill by the timer apart from a crash, which answerOf would otherwise report
    // as a crash.
    auto timedOut = std::make_shared<bool>(false);
    // Parented to the process, the timer is deleted with it, including when the start fails.
    auto *limit = new QTimer(process);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, process, [process, timedOut] {
        *timedOut = true;
        process->kill();
    });
    QObject::connect(process, &QProcess::finished, process, [process, library, timedOut, done] {
        PluginInfoAnswer out;
        if (*timedOut)
            out.error = QStringLiteral("Плагин ") + library + QStringLiteral(" не ответил");
        else
            out = answerOf(*process, library);
        process->deleteLater();
        done(out);
    });
    // The answer is a few kilobytes at most: it waits in the pipe until the helper has ended.
    process->start();
    // The limit counts from the start call. For example, with timeoutMs 5000, a helper still
    // running 5 s later is killed and reported as not answering.
    limit->start(timeoutMs);
}

QString NotOperatorPluginMessage(const QString &path)
{
    return QStringLiteral("Файл ") + path + QStringLiteral(" не является плагином из раздела \"Операторы\"");
}

QString NotInfoWindowPluginMessage(const QString &path)
{
    return QStringLiteral("Файл ") + path + QStringLiteral(" не является плагином из раздела \"Информационное окно\"");
}

void AddOperatorPlugin(QObject *context, std::vector<TPluginOperator> &list, const QString &file,
                       const QString &workDir, const QString &runner, const PluginQuestion &ask, PluginAddDone done)
{
    const QString name = QFileInfo(file).fileName();
    for (const TPluginOperator &op : list) {
        // Duplicates are found by file name alone, without case, so the same name in another
        // folder also asks. The user is asked once at most, then the loop stops.
        if (storedFileName(op.Path).compare(name, Qt::CaseInsensitive) == 0) {
            if (!ask(kPluginAlreadyLoaded))
                return done({});
            break;
        }
    }
    // JS plug-ins are read here and now, so `done` is called before this function returns. A file
    // that fails to load gives its exception text.
    if (isJsPluginFile(file)) {
        PluginAddOutcome out;
        TJsPluginFile js;
        try {
            js.LoadFromFile(file);
        } catch (...) {
            out.message = currentExceptionMessage();
            return done(out);
        }
        list.push_back({js.FullName, StoredPluginPath(file, workDir), js.ShortName});
        out.added = true;
        return done(out);
    }
    // The callback reaches the list through this pointer, so the list must still exist when the
    // helper answers.
    std::vector<TPluginOperator> *target = &list;
    AskPluginInfo(context, runner, PluginLibraryKind::Operator, file,
                  [target, file, workDir, done](const PluginInfoAnswer &info) {
                      PluginAddOutcome out;
                      // NoExport gets this section's own message; any other failure passes
                      // info.error on as it is.
                      if (info.status == TPluginCallStatus::NoExport) {
                          out.message = NotOperatorPluginMessage(file);
                      } else if (info.status != TPluginCallStatus::Called) {
                          out.message = info.error;
                      } else {
                          // The entry takes its full and short names from the Operator and
                          // ShortName tags of the answer.
                          target->push_back({GetTagValue(info.answer, QStringLiteral("Operator")),
                                             StoredPluginPath(file, workDir),
                                             GetTagValue(info.answer, QStringLiteral("ShortName"))});
                          out.added = true;
                      }
                      done(out);
                  });
}

void AddInfoWindowPlugin(QObject *context, std::vector<TInfoWindowPlugin> &list, const QString &file,
                         const QString &workDir, const QString &runner, const PluginQuestion &ask, PluginAddDone done)
{
    // Here a duplicate means the same file: each stored path is resolved against workDir and
    // compared with this one as a canonical path, without case.
    const QString whole = canonicalOrClean(file);
    for (const TInfoWindowPlugin &p : list) {
        if (canonicalOrClean(ResolvePluginPath(p.Path, workDir)).compare(whole, Qt::CaseInsensitive) == 0) {
            if (!ask(kPluginAlreadyLoaded))
                return done({});
            break;
        }
    }
    std::vector<TInfoWindowPlugin> *target = &list;
    AskPluginInfo(
        context, runner, PluginLibraryKind::InfoWindow, file,
        [target, file, workDir, done](const PluginInfoAnswer &info) {
            PluginAddOutcome out;
            if (info.status == TPluginCallStatus::NoExport) {
                out.message = NotInfoWindowPluginMessage(file);
            } else if (info.status != TPluginCallStatus::Called) {
                out.message = info.error;
            } else {
                target->push_back({GetTagValue(info.answer, QStringLiteral("Name")), StoredPluginPath(file, workDir)});
                out.added = true;
            }
            done(out);
        });
}

int InsertAfterRunPlugin(QVector<TPlugin> &list, int selected)
{
    // A selection out of range, such as -1 for none, inserts at the top. The row of the new
    // default entry is returned so that it can be selected.
    const int at = selected >= 0 && selected < list.size() ? selected : 0;
    list.insert(at, TPlugin());
    return at;
}

int RemoveAfterRunPlugin(QVector<TPlugin> &list, int selected)
{
    if (selected < 0 || selected >= list.size())
        return -1;
    list.remove(selected);
    if (list.isEmpty())
        return -1;
    // Selects the row that took the removed one's place, or the new last row. Removing row 2 of 3
    // selects 1, and removing row 0 of 3 selects 0; -1 means there is nothing to select.
    return std::min(selected, int(list.size()) - 1);
}

} // namespace sdm
