/*
 * Runs the notification-area icon. It builds the menu, whose items only emit signals, and draws
 * the icon from the chosen account's digits or from the default picture. It steps the query
 * animation on a timer and polls the cursor to ask for the hover hint. Menu actions are looked up
 * later by object name, so refreshMenu depends on the names given in the constructor. ClickGate
 * and HoverWatch hold the timing state and read time from m_msecs, and presenceCheck re-registers
 * the icon with the image and tip last kept.
 */
#include "face/tray/TrayIcon.h"

#include "app/AppContext.h"
#include "face/tray/TrayDigits.h"
#include "face/tray/TrayPictures.h"
#include "util/SdmError.h"

#include <QCursor>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace sdm {

namespace {

constexpr int kIconSize = 16;

// The tray menu with the program's picture strip down its left edge: the bottom part of
// the strip picture, as tall as the menu; the items start right of it.
class TrayMenu : public QMenu
{
public:
    // The left margin moves the items right by the strip width, so the strip painted there does
    // not cover them.
    explicit TrayMenu(const QString &programName) : m_programName(programName)
    {
        setContentsMargins(kMenuStripWidth, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QMenu::paintEvent(e);
        const int h = height();
        // The strip is rebuilt only when the menu has grown taller than it, and never shorter than
        // 600 pixels, so most menus reuse the first picture.
        if (m_strip.height() < h)
            m_strip = MenuStripImage(m_programName, std::max(h, 600));
        QPainter p(this);
        // The bottom h rows of the strip are copied, so the name written near the strip's bottom
        // is the part that shows.
        p.drawImage(QRect(0, 0, kMenuStripWidth, h), m_strip.copy(QRect(0, m_strip.height() - h, kMenuStripWidth, h)));
    }

private:
    QString m_programName;
    QImage m_strip;
};

struct ItemSpec
{
    const char *name;
    const char *caption;
};

} // namespace

// The gap counts from the last accepted click only. With the 300 ms gap, clicks at 1000, 1200 and
// 1301 ms give true, false and true.
bool ClickGate::accept(qint64 nowMs)
{
    if (m_any && nowMs - m_last <= m_gapMs)
        return false;
    m_any = true;
    m_last = nowMs;
    return true;
}

HoverWatch::Event HoverWatch::poll(const QRect &icon, const QPoint &cursor, qint64 nowMs)
{
    // An invalid geometry counts as outside. HideHint is returned only on the first poll outside;
    // later polls outside return None.
    if (!icon.isValid() || !icon.contains(cursor)) {
        const bool wasInside = m_inside;
        reset();
        return wasInside ? Event::HideHint : Event::None;
    }
    const QPoint moved = cursor - m_restAt;
    // Moving more than slackPx on either axis restarts the rest and clears m_shown, so the hint
    // can be asked for again. For example, a rest at (100,100) survives a move to (105,103) but
    // not to (110,100).
    if (!m_inside || std::abs(moved.x()) > slackPx || std::abs(moved.y()) > slackPx) {
        m_inside = true;
        m_shown = false;
        m_restAt = cursor;
        m_restSince = nowMs;
        return Event::None;
    }
    // ShowHint is returned once per rest. With restMs at 1000, a rest begun at 0 ms fires on the
    // first poll at 1000 ms or later.
    if (!m_shown && nowMs - m_restSince >= restMs) {
        m_shown = true;
        return Event::ShowHint;
    }
    return Event::None;
}

void HoverWatch::reset()
{
    m_inside = false;
    m_shown = false;
}

TrayIcon::TrayIcon(AppContext &ctx, std::function<bool()> hasFailedAccounts, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_hasFailedAccounts(std::move(hasFailedAccounts)), m_tray(new QSystemTrayIcon(this)),
      m_menu(new TrayMenu(ctx.programName)), m_animation(new QTimer(this)), m_hoverPoll(new QTimer(this))
{
    m_elapsed.start();
    // The default clock counts from construction, and the click and hover rules only use
    // differences between readings.
    m_msecs = [this] { return m_elapsed.elapsed(); };

    m_menu->setObjectName(QStringLiteral("PopupMenu"));
    if (!m_ctx.misc.MainMenuFont.isEmpty()) {
        QFont f = m_menu->font();
        f.setFamily(m_ctx.misc.MainMenuFont);
        m_menu->setFont(f);
    }
    // Each action's object name is what action() and refreshMenu find it by, so these names must
    // match the ones used there.
    auto add = [this](QMenu *menu, const ItemSpec &item, void (TrayIcon::*signal)()) {
        QAction *a = menu->addAction(QString::fromUtf8(item.caption));
        a->setObjectName(QLatin1String(item.name));
        connect(a, &QAction::triggered, this, signal);
    };
    add(m_menu, {"ppmAbout", "О программе"}, &TrayIcon::aboutRequested);
    m_menu->addSeparator();
    QMenu *site = m_menu->addMenu(QStringLiteral("Помощь, обновления, инструменты"));
    site->menuAction()->setObjectName(QStringLiteral("ppmSite1"));
    add(site, {"ppmSite", "Сайт программы с описанием и FAQ"}, &TrayIcon::siteRequested);
    add(site, {"ppmCjeckUpdate", "Проверить наличие новой версии"}, &TrayIcon::updateCheckRequested);
    site->addSeparator();
    add(site, {"nCreateEditPlugin", "Редактор плагинов"}, &TrayIcon::pluginEditorRequested);
    add(m_menu, {"ppmSetup", "Настроить программу"}, &TrayIcon::settingsRequested);
    m_menu->addSeparator();
    add(m_menu, {"ppmHistory", "История запросов"}, &TrayIcon::historyRequested);
    add(m_menu, {"ppmPhonesInfo", "Баланс телефонов"}, &TrayIcon::toggleTableRequested);
    m_menu->addSeparator();
    add(m_menu, {"ppmQueryBad", "Повторить \"неудачные\" попытки"}, &TrayIcon::queryFailedRequested);
    add(m_menu, {"ppmStopRequest", "Остановить запрос"}, &TrayIcon::stopRequested);
    add(m_menu, {"ppmQueryNow", "Запросить информацию сейчас"}, &TrayIcon::queryNowRequested);
    m_menu->addSeparator();
    add(m_menu, {"ppmExit", "Выйти"}, &TrayIcon::exitRequested);

    // Resetting the hover watch means the cursor must rest anew after the menu closes before
    // another hint is asked for.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_hover.reset();
        refreshMenu();
        Q_EMIT menuOpening();
    });
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);

    m_animation->setObjectName(QStringLiteral("tmrAnimation"));
    m_animation->setInterval(kFrameMs);
    connect(m_animation, &QTimer::timeout, this, &TrayIcon::nextFrame);
    m_hoverPoll->setObjectName(QStringLiteral("tmrHoverPoll"));
    m_hoverPoll->setInterval(kHoverPollMs);
    connect(m_hoverPoll, &QTimer::timeout, this, &TrayIcon::pollHover);

    // refreshMenu runs last because it dereferences the actions it looks up by name, so they must
    // already exist.
    setImage(DefaultTrayImage(kIconSize), true);
    refreshMenu();
}

TrayIcon::~TrayIcon()
{
    // The menu was created without a parent, so it is deleted here. The tray is told to drop its
    // pointer to the menu first.
    m_tray->setContextMenu(nullptr);
    delete m_menu;
}

QMenu *TrayIcon::menu() const { return m_menu; }

void TrayIcon::IconToTray(const QString &tip)
{
    m_wanted = true;
    // The tip is set before show, so the icon appears with it.
    ChangeTrayTip(tip);
    m_tray->show();
    m_hoverPoll->start();
}

void TrayIcon::IconFromTray()
{
    m_wanted = false;
    m_hoverPoll->stop();
    m_tray->hide();
}

void TrayIcon::UpdateTray() { drawTray(m_ctx.options); }

void TrayIcon::PreviewTray(const TOptions &edited) { drawTray(edited); }

void TrayIcon::drawTray(const TOptions &options)
{
    try {
        // Both guarded calls sit inside the try. A failure in working out the digits, or in
        // drawing them, therefore leaves the default icon and a logged message.
        const TrayDigits d = guarded("TrayIcon.UpdateTrayIcon", [&] { return CurrentTrayDigits(m_ctx, options); });
        if (d.text.isEmpty())
            setImage(DefaultTrayImage(kIconSize), true);
        else
            setImage(guarded("TrayIcon.UpdateTrayIcon",
                             [&] { return CreateTextIcon(d.text, d.color, d.font, QSize(kIconSize, kIconSize)); }),
                     false);
    } catch (const std::exception &e) {
        setImage(DefaultTrayImage(kIconSize), true);
        m_ctx.log(QString::fromUtf8(e.what()), true);
    }
}

void TrayIcon::ChangeTrayTip(const QString &text)
{
    m_tip = text.left(kTipLength);
    m_tray->setToolTip(m_tip);
}

void TrayIcon::setImage(const QImage &image, bool isDefault)
{
    // The image is kept so that presenceCheck can give the same picture to a re-registered icon.
    m_image = image;
    m_default = isDefault;
    m_tray->setIcon(QIcon(QPixmap::fromImage(image)));
}

void TrayIcon::startAnimation()
{
    m_nextFrame = 0;
    // Frame 0 appears at once rather than one interval after start.
    nextFrame();
    m_animation->start();
}

void TrayIcon::stopAnimation()
{
    m_animation->stop();
    m_frame = -1;
    setImage(DefaultTrayImage(kIconSize), true);
}

bool TrayIcon::isAnimating() const { return m_animation->isActive(); }

void TrayIcon::nextFrame()
{
    // While a stop is requested, the picture stays the same but the counter still advances and
    // wraps from 9 back to 0.
    if (!m_ctx.flags.stopRequested) {
        m_frame = m_nextFrame;
        setImage(AnimationFrameImage(m_frame, kIconSize), false);
    }
    m_nextFrame = (m_nextFrame + 1) % kAnimationFrames;
}

void TrayIcon::presenceCheck()
{
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    // Availability is recorded before the early return. As a result, the area coming back while
    // the icon was not wanted is not reported later as a comeback.
    const bool cameBack = available && !m_trayWasAvailable;
    m_trayWasAvailable = available;
    if (!m_wanted || !available)
        return;
    if (cameBack || !m_tray->isVisible()) {
        // A notification area that restarted has forgotten the icon: register it anew.
        m_tray->hide();
        m_tray->setIcon(QIcon(QPixmap::fromImage(m_image)));
        m_tray->setToolTip(m_tip);
        m_tray->show();
    }
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only Trigger counts. A second Trigger within the gap is dropped, so the table does not
    // toggle twice.
    if (reason == QSystemTrayIcon::Trigger && m_clicks.accept(m_msecs()))
        Q_EMIT toggleTableRequested();
}

void TrayIcon::pollHover()
{
    // Hosts that do not tell where the icon is (StatusNotifierItem) give an empty
    // geometry; there the tooltip is all the hover shows.
    const QRect geometry = m_tray->geometry();
    // No poll runs while the menu is open, so no hint is asked for over it.
    if (!geometry.isValid() || m_menu->isVisible())
        return;
    const QPoint cursor = QCursor::pos();
    switch (m_hover.poll(geometry, cursor, m_msecs())) {
    case HoverWatch::Event::ShowHint: Q_EMIT hintRequested(cursor); break;
    case HoverWatch::Event::HideHint: Q_EMIT hintHideRequested(); break;
    case HoverWatch::Event::None: break;
    }
}

// Returns null for a name that no action carries.
QAction *TrayIcon::action(const char *name) const { return m_menu->findChild<QAction *>(QLatin1String(name)); }

void TrayIcon::setRoundRunning(bool running)
{
    m_roundRunning = running;
    refreshMenu();
}

void TrayIcon::setMenusEnabled(bool enabled)
{
    m_menusEnabled = enabled;
    refreshMenu();
}

void TrayIcon::refreshMenu()
{
    // The loop below skips ppmStopRequest, so it is never disabled here, whatever setMenusEnabled
    // says.
    action("ppmHistory")->setVisible(m_ctx.historyEnabled());
    action("ppmStopRequest")->setVisible(m_roundRunning);
    action("ppmQueryNow")->setVisible(!m_roundRunning);
    for (QAction *a : m_menu->findChildren<QAction *>()) {
        const QString name = a->objectName();
        // Unnamed actions, such as separators, are left alone. The submenu's own action is named
        // "ppmSite1", so it follows the same enabling rule.
        if (name.isEmpty() || name == QLatin1String("ppmStopRequest"))
            continue;
        bool enabled = m_menusEnabled;
        // Retrying failed accounts needs menus enabled, no round running and a callback that
        // reports a failure. A missing callback disables the item.
        if (name == QLatin1String("ppmQueryBad"))
            enabled = enabled && !m_roundRunning && m_hasFailedAccounts && m_hasFailedAccounts();
        a->setEnabled(enabled);
        // Disabled items are grey (the style) and italic.
        QFont f = a->font();
        f.setItalic(!enabled);
        a->setFont(f);
    }
}

} // namespace sdm
