#pragma once
// The three plug-in lists the settings window edits: operator plug-ins (Operators.ini),
// information-window plug-ins (InfoWindow.ini) and after-run plug-ins (Plugins.ini), loaded
// and saved together, and the list operations of their pages. Libraries are asked who they
// are only through the helper program (SaldomirPluginRunner), never loaded in this process.

#include "accounts/InfoWindowPlugins.h"
#include "accounts/OperatorCatalogue.h"
#include "plugins/ExternalPlugins.h"
#include "query/IssaPluginCall.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <vector>

namespace sdm {

struct AppContext;
class IniFile;

struct PluginLists
{
    std::vector<TPluginOperator> operators;
    std::vector<TInfoWindowPlugin> infoWindow;
    QVector<TPlugin> afterRun;
};

// Operators.ini and InfoWindow.ini from workDir, then the after-run plug-ins from the
// in-memory Plugins.ini; entries with an empty key or a missing file are left out.
// Raises "TfrmSetup.LoadPlugins -- > " + the part's own prefix + message.
PluginLists LoadPluginLists(const QString &workDir, const IniFile &pluginsIni);
PluginLists LoadPluginLists(const AppContext &ctx);

// Writes Operators.ini, InfoWindow.ini, then Plugins.ini; a list that is empty leaves no
// file. Raises "TfrmSetup.SavePlugins -- > " + message.
void SavePluginLists(const QString &workDir, IniFile &pluginsIni, PluginLists &lists);
// The same in ctx's files; then the catalogue reads the new Operators.ini. The running
// after-run plug-ins (ExternalPlugins::Reload) and the balance table's plug-in menu are the
// caller's to refresh.
void SavePluginLists(AppContext &ctx, PluginLists &lists);

// How a file chosen by the user is stored: relative to workDir when it lies inside it (in
// a subfolder too), otherwise absolute; native separators.
QString StoredPluginPath(const QString &file, const QString &workDir);

enum class PluginLibraryKind { Operator, InfoWindow };

struct PluginInfoAnswer
{
    TPluginCallStatus status = TPluginCallStatus::NotLoaded;
    QString answer; // decoded from windows-1251
    QString error;  // why there is no answer (helper missing, crashed, timed out)
};

// Runs the helper program with "/Info" or "/InfoWindowInfo" without waiting for it; `done`
// gets the answer on the caller's thread (and is not called once `context` is gone). A helper
// that cannot be started, crashes or outlives timeoutMs gives status NotLoaded and a message
// in `error`.
void AskPluginInfo(QObject *context, const QString &runner, PluginLibraryKind kind, const QString &library,
                   std::function<void(const PluginInfoAnswer &)> done, int timeoutMs = 30000);

inline const QString kPluginAlreadyLoaded
    = QStringLiteral("Этот плагин уже загружен. Вы хотите загрузить его еще раз?");
QString NotOperatorPluginMessage(const QString &path);
QString NotInfoWindowPluginMessage(const QString &path);

// The yes/no question of "Добавить"; true continues.
using PluginQuestion = std::function<bool(const QString &question)>;

struct PluginAddOutcome
{
    bool added = false;
    QString message; // a refusal or failure to show; empty when there is none
};

using PluginAddDone = std::function<void(const PluginAddOutcome &)>;

// "Добавить" of the operator page: asks before adding a file whose name (folder and case
// ignored) is already listed; a ".jssdm" file is read for its names, any other file is an
// operator library asked for "Info" through the runner, in the background. A library that
// does not load is skipped without a message. Appends the entry to `list` on success, then
// calls `done` once (at once when no library had to be asked); `list` must outlive `context`.
void AddOperatorPlugin(QObject *context, std::vector<TPluginOperator> &list, const QString &file,
                       const QString &workDir, const QString &runner, const PluginQuestion &ask, PluginAddDone done);
// "Добавить" of the information-window page: the duplicate test on the whole path.
void AddInfoWindowPlugin(QObject *context, std::vector<TInfoWindowPlugin> &list, const QString &file,
                         const QString &workDir, const QString &runner, const PluginQuestion &ask, PluginAddDone done);

// Inserts a new entry ("Новая надстройка") before `selected` (at the top when it is -1 or
// out of range); returns its index.
int InsertAfterRunPlugin(QVector<TPlugin> &list, int selected);
// Removes entry `selected`; returns the entry to select now: the one at its place, else the
// last; -1 when the list is empty or `selected` was out of range (nothing removed).
int RemoveAfterRunPlugin(QVector<TPlugin> &list, int selected);

} // namespace sdm
