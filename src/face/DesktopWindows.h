#pragma once
// The program's windows on a desktop: the tray icon and its menu, the hint, the balance
// table and its balloons, the start-up questions. They follow the request cycle through
// its signals and hooks and never wait for a round; the commands they give go into the
// cycle's queue.

#include "app/AppWindows.h"
#include "face/WindowOpeners.h"
#include "plugins/ExternalPlugins.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

namespace sdm {

class BalanceTableWindow;
class BalloonControl;
class TrayHint;
class TfrmSetup;
class TrayIcon;
struct SetupWindowHooks;
class UpdateCheckWindow;

// The application runs on a screen a user can see (not the offscreen or minimal platform).
bool hasDisplay();

class DesktopWindows : public QObject, public AppWindows
{
    Q_OBJECT
public:
    DesktopWindows();
    ~DesktopWindows() override;

    void CreateWindows(AppContext &ctx) override;
    bool ConfirmLocation(const QString &warning) override;
    void FirstStart(AppContext &ctx) override;
    void ShowHideBalanceTable() override;
    void StoredResultsLoaded() override;
    bool BalanceTableVisible() const override;
    RequestCycleHooks CycleHooks() override;
    void AttachCycle(RequestCycle &cycle) override;

    // The windows that live elsewhere; those left empty say they are not in this version.
    WindowOpeners openers;
    // The menu's "Выйти".
    std::function<void()> exit;
    // After the settings were saved (the program reloads what it keeps outside the windows).
    std::function<void()> settingsSaved;
    // Starts one after-run plug-in now (the program keeps them outside the windows).
    std::function<void(const TPlugin &)> runPlugin;
    // The information page as the web server serves it (the mail's full-page format).
    std::function<QString()> infoPage;

    TrayIcon *tray() const { return m_tray.get(); }
    TrayHint *hint() const { return m_hint.get(); }
    BalanceTableWindow *table() const { return m_table.get(); }
    TfrmSetup *settingsWindow() const { return m_setup.get(); }
    QWidget *staleAlert() const { return m_staleAlert; }

private:
    void showTable();
    void hideTable();
    void roundStarted();
    void roundEnded();
    void accountStarted(int n);
    void accountFinished(int n);
    void setMenusEnabled(bool enabled);
    // Without a tray the table is the program's only presence: it opens and says why.
    void checkTrayPresence();
    void updateCheck(bool silent);
    // The balance table's "Дополнительные возможности" from InfoWindow.ini.
    void loadInfoPlugins();
    // The settings window: opened without waiting; what a save changed is applied at once.
    SetupWindowHooks setupHooks();
    void openSettings();
    void settingsClosed();
    void applySettings();
    void showStaleAlert(const QVector<StaleAccount> &accounts);

    AppContext *m_ctx = nullptr;
    RequestCycle *m_cycle = nullptr;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<TrayHint> m_hint;
    std::unique_ptr<BalanceTableWindow> m_table;
    std::unique_ptr<BalloonControl> m_balloon;
    std::unique_ptr<TfrmSetup> m_setup;
    QPointer<UpdateCheckWindow> m_updateWindow;
    QPointer<QWidget> m_staleAlert;
    QTimer m_presence;
    bool m_trayWasAvailable = true;
    int m_running = 0; // accounts under way in the current round
};

} // namespace sdm
