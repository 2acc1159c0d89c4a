#pragma once
// Saving and restoring a window's place in an options section ("Top", "Left", "Width",
// "Height", "Maximized"), as geometry only: the caller reads the window's state and applies
// the answer, so the rules are testable without a display.

#include <QRect>
#include <QString>

namespace sdm {

class IniFile;

enum class TWindowState { Normal, Maximized, Minimized };

// Writes Top, Left, Width, Height only for a window in its normal state. "Maximized" is
// never written; a user may add it by hand.
void SaveWindowPosition(IniFile &ini, const QString &section, const QRect &geometry, TWindowState state);

struct TRestoreRequest
{
    QRect current; // the window's rectangle now (defaults for missing keys)
    QRect desktop; // the whole desktop, all monitors
    QRect screen;  // the screen to centre on
    bool mdiChild = false;
    bool positionOnly = false;
    bool currentlyMaximized = false;
};

struct TRestorePlan
{
    bool maximize = false; // maximise and leave the geometry alone
    QRect geometry;        // otherwise: the rectangle to apply
    bool centred = false;  // the saved place lay (almost) off the desktop
};

TRestorePlan RestoreWindowPosition(const IniFile &ini, const QString &section, const TRestoreRequest &r);

} // namespace sdm
