#pragma once
// The small windows that float over everything without taking the focus (the tray hint, the
// balloons): their window flags, and raising them again when they show or another window
// becomes active.

#include <QWidget>

namespace sdm {

// The flags of a floating window, for its constructor.
constexpr Qt::WindowFlags kFloatingWindowFlags
    = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;

// Makes `w` show without activation and keeps it on top for its life.
void KeepFloatingOnTop(QWidget *w);

} // namespace sdm
