/*
 * Writes a window's normal-state rectangle to an INI section and works out, from the same keys,
 * where the window should reappear. It keeps a restored top-level window on the desktop by
 * shrinking it and, when needed, centring it.
 */
#include "accounts/WindowPlacement.h"

#include "util/IniFile.h"

namespace sdm {

namespace {
// A window with less than this much of itself on the desktop cannot be grabbed any more.
constexpr int kMinVisible = 50;
} // namespace

void SaveWindowPosition(IniFile &ini, const QString &section, const QRect &geometry, TWindowState state)
{
    // A maximised or minimised window writes nothing, so the section keeps its last normal
    // rectangle.
    if (state != TWindowState::Normal)
        return;
    ini.writeInteger(section, QStringLiteral("Top"), geometry.y());
    ini.writeInteger(section, QStringLiteral("Left"), geometry.x());
    ini.writeInteger(section, QStringLiteral("Width"), geometry.width());
    ini.writeInteger(section, QStringLiteral("Height"), geometry.height());
}

TRestorePlan RestoreWindowPosition(const IniFile &ini, const QString &section, const TRestoreRequest &r)
{
    TRestorePlan plan;
    plan.geometry = r.current;
    // "Maximized" counts only for a top-level window that restores its full geometry. In that case
    // the saved rectangle is not read.
    if (!r.mdiChild && !r.positionOnly && ini.readBool(section, QStringLiteral("Maximized"), false)) {
        plan.maximize = true;
        return plan;
    }
    int left = ini.readInteger(section, QStringLiteral("Left"), r.current.x());
    int top = ini.readInteger(section, QStringLiteral("Top"), r.current.y());
    int width = r.current.width();
    int height = r.current.height();
    if (!r.positionOnly) {
        width = ini.readInteger(section, QStringLiteral("Width"), width);
        height = ini.readInteger(section, QStringLiteral("Height"), height);
    }
    // The window is clamped to the desktop size and centred when less than 50 pixels of it stay
    // within any edge. For example, on a 1920-wide desktop at x 0, a saved left of 1900 exceeds
    // 1870, so left becomes screen.x + (screen.width - width) / 2.
    if (!r.mdiChild && !r.currentlyMaximized) {
        const QRect &d = r.desktop;
        width = qMin(width, d.width());
        height = qMin(height, d.height());
        const int dRight = d.x() + d.width();
        const int dBottom = d.y() + d.height();
        if (left + width < d.x() + kMinVisible || left > dRight - kMinVisible || top + height < d.y() + kMinVisible
            || top > dBottom - kMinVisible) {
            left = r.screen.x() + (r.screen.width() - width) / 2;
            top = r.screen.y() + (r.screen.height() - height) / 2;
            plan.centred = true;
        }
    }
    plan.geometry = QRect(left, top, width, height);
    return plan;
}

} // namespace sdm
