#pragma once
// The process-wide state of one running program, held in one object that is handed to
// whoever needs it: the account records and settings, the options, the catalogue, the logs,
// the history store, the run flags and the clock.

#include "accounts/Issa.h"
#include "accounts/Logger.h"
#include "accounts/OperatorCatalogue.h"
#include "accounts/Options.h"
#include "accounts/PhoneSettings.h"
#include "accounts/UslugiOnStore.h"
#include "history/HistoryStore.h"
#include "util/DateTime.h"
#include "util/IniFile.h"
#include "util/SdmError.h"
#include "util/Wait.h"

#include <QStringList>
#include <memory>
#include <utility>

namespace sdm {

struct AppContext
{
    QString programPath; // full path of the program file
    QString programName = QStringLiteral("Saldomir");
    int edition = 0;
    QString workDir; // ends with a separator
    QDateTime startTime;
    int loadedPages = 0; // pages the browsers completed since the start, in this process or in workers

    const Clock *clock = nullptr;
    Clock systemClock;
    RunFlags flags;

    std::unique_ptr<TLogger> logger;
    std::unique_ptr<TErrorLog> errors;

    IniFile optionsIni;
    IniFile pluginsIni;
    std::unique_ptr<UslugiOnStore> services; // UslugiOn.ini
    TOptions options;
    TMiscOptions misc;
    TProxyOptions proxy;

    PhoneSettings phones;
    IssaArray issas;
    TOperatorCatalogue catalogue;
    std::unique_ptr<HistoryStore> history;

    bool settingsWindowOpen = false;

    AppContext() : clock(&systemClock) {}
    QDateTime now() const { return clock->now(); }
    QString path(const QString &fileName) const { return workDir + fileName; }
    bool historyEnabled() const { return history != nullptr; }

    void log(const QString &text, bool isError = false) const;
    // Appends to Errors.txt; never raises (a failing error log must not end a round).
    void appendError(const QString &text) const;
};

// Runs an event handler (a timer, a menu entry, a click); an error goes to both logs as
// "Неожиданная ошибка: " + where + " -- > " + message instead of into the event loop.
template <typename F>
void atBoundary(AppContext &ctx, const char *where, F &&f)
{
    try {
        guarded(where, std::forward<F>(f));
    } catch (...) {
        const QString msg = currentExceptionMessage();
        ctx.log(QStringLiteral("Неожиданная ошибка: ") + msg, true);
        ctx.appendError(msg);
    }
}

// True for a program installed by the package: its file lies in a folder lib/saldomir
// (under /usr, or wherever the package was unpacked).
bool isInstalledProgram(const QString &programPath);

// The user's data folder for the program (~/.local/share/Saldomir), created when missing.
QString userDataWorkDir();

// The working directory: the existing folder an argument `WorkDir=` names, else the
// program's folder; for an installed program, or where the program's folder is not
// writable, the user's data folder. `warning` gets a message when the named folder or the
// program's folder could not be used.
QString resolveWorkDir(const QString &programPath, const QStringList &args, QString *warning = nullptr);

// Program name and edition from a first argument "name=..." or the program file name.
void resolveProgramName(AppContext &ctx, const QStringList &args);

// Common initialisation: logs, in-memory INI objects, the history store. Raises on a
// failure that must stop the program.
void InitCommon(AppContext &ctx);

// The history store as the options choose it (off, embedded file or server); a store that
// cannot start leaves the history off with the reason in Errors.txt.
void StartHistoryStore(AppContext &ctx);

// Catalogue, phones.ini and options, as the creation of the main window and the start-up
// work do them.
void LoadCatalogueAndAccounts(AppContext &ctx);
void LoadOptions(AppContext &ctx);
// Saves options and phones.ini (exit and emergency stop).
void SaveState(AppContext &ctx);

// The newest stored result of every monitored account into the records.
void LoadHistoryIntoRecords(AppContext &ctx);

} // namespace sdm
