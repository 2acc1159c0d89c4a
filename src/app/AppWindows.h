#pragma once
// The one seam through which the program's windows plug in: the tray icon and menu, the
// hint window, the balance table and the settings window are created, asked and refreshed
// through it. Without a user interface (batch runs, a server, the tests) the defaults
// below apply: nothing is shown and every question takes its safe answer.

#include "app/RequestCycle.h"

#include <QString>

namespace sdm {

class AppWindows
{
public:
    virtual ~AppWindows() = default;

    // Creation sequence: tray icon, hint window, settings window, balance table.
    virtual void CreateWindows(AppContext &ctx) { Q_UNUSED(ctx) }
    // The desktop/temporary-folder warning; false stops the program. Without a window the
    // warning goes to the log and the program runs on.
    virtual bool ConfirmLocation(const QString &warning)
    {
        Q_UNUSED(warning)
        return true;
    }
    // First start (no Options.ini yet): offer the settings window.
    virtual void FirstStart(AppContext &ctx) { Q_UNUSED(ctx) }
    // Message 1038.
    virtual void ShowHideBalanceTable() {}
    // The start-up work has loaded the options and the newest stored results: the tray, the
    // hint and the table show them instead of the empty records they were created with.
    virtual void StoredResultsLoaded() {}
    // The balance table is on the screen (what a plug-in is told when its query starts).
    virtual bool BalanceTableVisible() const { return false; }
    // Refreshes of the tray, the hint and the table during rounds.
    virtual RequestCycleHooks CycleHooks() { return {}; }
    // The cycle, once it exists: the menus' "Запросить информацию сейчас", "Остановить
    // запрос", "Повторить \"неудачные\" попытки" and the table's single-account commands go
    // through it.
    virtual void AttachCycle(RequestCycle &cycle) { Q_UNUSED(cycle) }
};

} // namespace sdm
