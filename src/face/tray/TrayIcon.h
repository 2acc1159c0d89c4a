#pragma once
// The program's icon in the notification area: the digits of one account, the animation
// while an account is queried, the hover hint, the left click that shows or hides the
// balance table, and the program's menu. Every menu item is a signal; the owner connects
// them to the request cycle and the windows.

#include "accounts/Options.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSystemTrayIcon>
#include <functional>

class QAction;
class QMenu;
class QTimer;

namespace sdm {

struct AppContext;

// Left clicks: one is accepted, then none until more than `gapMs` have passed.
class ClickGate
{
public:
    explicit ClickGate(qint64 gapMs = 300) : m_gapMs(gapMs) {}
    bool accept(qint64 nowMs);

private:
    qint64 m_gapMs;
    qint64 m_last = 0;
    bool m_any = false;
};

// The tray gives no mouse-move, so the cursor is polled: resting within `slackPx` of one
// spot inside the icon for `restMs` asks for the hint (again after it moved and rested
// anew); leaving the icon hides it.
class HoverWatch
{
public:
    enum class Event { None, ShowHint, HideHint };
    Event poll(const QRect &icon, const QPoint &cursor, qint64 nowMs);
    void reset();

    static constexpr int slackPx = 8;
    static constexpr qint64 restMs = 1000;

private:
    bool m_inside = false;
    bool m_shown = false;
    QPoint m_restAt;
    qint64 m_restSince = 0;
};

class TrayIcon : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTipLength = 64;
    static constexpr int kFrameMs = 100;
    static constexpr int kHoverPollMs = 250;

    // `hasFailedAccounts` says whether some account failed (enables "ppmQueryBad").
    TrayIcon(AppContext &ctx, std::function<bool()> hasFailedAccounts, QObject *parent = nullptr);
    ~TrayIcon() override;

    // Puts the icon into the notification area with the current picture and `tip`;
    // IconFromTray takes it out.
    void IconToTray(const QString &tip);
    void IconFromTray();

    // Draws the chosen account's digits, or the default icon when no account is chosen.
    // A failure is logged and leaves the default icon.
    void UpdateTray();
    // The same with options being edited, which the program does not hold yet.
    void PreviewTray(const TOptions &edited);
    // The tooltip, cut to 64 characters.
    void ChangeTrayTip(const QString &text);
    QString trayTip() const { return m_tip; }

    // The picture the icon shows now.
    QImage currentImage() const { return m_image; }
    bool showsDefaultIcon() const { return m_default; }

    // Frames 0..9, one every 100 ms, from the first at once; no frame changes while a stop
    // is requested. Stopping puts the default icon back (the owner calls UpdateTray after
    // the round).
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;
    int animationFrame() const { return m_frame; } // the frame shown; -1 when not animating

    // Called every second: when the notification area came back or the icon is not
    // visible, shows it again with the current picture and tip.
    void presenceCheck();

    // During a round "ppmStopRequest" is shown, "ppmQueryNow" hidden and "ppmQueryBad"
    // disabled.
    void setRoundRunning(bool running);
    // Disables every item but "ppmStopRequest" (a modal window is open, or a round runs).
    void setMenusEnabled(bool enabled);
    // Applies the visibility and enabling rules; done each time the menu opens.
    void refreshMenu();

    QMenu *menu() const;
    // The source of milliseconds for the click and hover rules (tests set their own).
    void setMsecsSource(std::function<qint64()> msecs) { m_msecs = std::move(msecs); }

public Q_SLOTS:
    // What the notification area reports; left click toggles the balance table.
    void onActivated(QSystemTrayIcon::ActivationReason reason);

Q_SIGNALS:
    void aboutRequested();
    void siteRequested();
    void updateCheckRequested();
    void pluginEditorRequested();
    void settingsRequested();
    void historyRequested();
    void toggleTableRequested(); // left click and "ppmPhonesInfo"
    void queryFailedRequested();
    void stopRequested();
    void queryNowRequested();
    void exitRequested();
    void menuOpening(); // the owner hides the hint
    void hintRequested(QPoint cursorPos);
    void hintHideRequested();

private:
    void drawTray(const TOptions &options);
    void setImage(const QImage &image, bool isDefault);
    void nextFrame();
    void pollHover();
    QAction *action(const char *name) const;

    AppContext &m_ctx;
    std::function<bool()> m_hasFailedAccounts;
    std::function<qint64()> m_msecs;
    QElapsedTimer m_elapsed;
    QSystemTrayIcon *m_tray;
    QMenu *m_menu;
    QTimer *m_animation;
    QTimer *m_hoverPoll;
    QString m_tip;
    QImage m_image;
    bool m_default = true;
    bool m_wanted = false; // IconToTray was called and IconFromTray not since
    bool m_trayWasAvailable = true;
    int m_frame = -1;
    int m_nextFrame = 0;
    bool m_roundRunning = false;
    bool m_menusEnabled = true;
    ClickGate m_clicks;
    HoverWatch m_hover;
};

} // namespace sdm
