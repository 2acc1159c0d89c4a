#pragma once
// A window's place kept in an options section, applied to the widget: the screen it opens
// on, the rules of WindowPlacement.h, maximised when the section says so.

#include <QString>

class QWidget;

namespace sdm {

class IniFile;

// Moves (and sizes, unless positionOnly) the window to its stored place; a place that lies
// off the desktop centres it instead. The window's current geometry stands for missing keys.
void RestoreWindowPlace(QWidget *w, const IniFile &ini, const QString &section, bool positionOnly = false);

// Stores the place of a window in its normal state (a maximised one keeps the stored place).
// Raises as the options object does.
void SaveWindowPlace(const QWidget *w, IniFile &ini, const QString &section);

// Puts a shown window, frame and all, into the bottom-right corner of its screen's free area.
void PlaceBottomRight(QWidget *w);

} // namespace sdm
