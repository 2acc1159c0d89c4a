/*
 * Connects widgets to the stored-placement rules. Restoring builds a TRestoreRequest from the
 * widget and its screen, lets RestoreWindowPosition decide, and applies the plan. Saving records
 * the geometry with a normal, maximised or minimised state, and PlaceBottomRight docks a window in
 * its screen's free corner.
 */
#include "face/WindowPlace.h"

#include "accounts/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace sdm {

void RestoreWindowPlace(QWidget *w, const IniFile &ini, const QString &section, bool positionOnly)
{
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    TRestoreRequest r;
    r.current = w->geometry();
    // With no screen at all, a 1920 x 1080 rectangle serves as both the desktop and the free area.
    r.desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    r.screen = screen ? screen->availableGeometry() : r.desktop;
    r.positionOnly = positionOnly;
    const TRestorePlan plan = RestoreWindowPosition(ini, section, r);
    // A plan that is neither maximised nor valid leaves the window where it is.
    if (plan.maximize)
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
    else if (plan.geometry.isValid())
        w->setGeometry(plan.geometry);
}

void SaveWindowPlace(const QWidget *w, IniFile &ini, const QString &section)
{
    const TWindowState state = w->isMaximized()   ? TWindowState::Maximized
                               : w->isMinimized() ? TWindowState::Minimized
                                                  : TWindowState::Normal;
    SaveWindowPosition(ini, section, w->geometry(), state);
}

void PlaceBottomRight(QWidget *w)
{
    const QScreen *screen = w->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame size is never taken smaller than the client size. The +1 turns QRect's inclusive
    // right and bottom into edges: an area whose right is 1919 and a frame 300 wide give x 1620.
    const QSize frame = w->frameGeometry().size().expandedTo(w->size());
    w->move(area.right() + 1 - frame.width(), area.bottom() + 1 - frame.height());
}

} // namespace sdm
