#pragma once
// The tray's pictures, drawn when they are needed instead of shipped as files: the default
// icon, the ten frames of the query animation and the picture strip of the tray menu.

#include <QImage>
#include <QString>

namespace sdm {

constexpr int kAnimationFrames = 10;

// "tray_icon_Mobile": a small mobile phone.
QImage DefaultTrayImage(int size = 16);
// "AniTray_0".."AniTray_9": an arc turning around the phone; `frame` is taken modulo 10.
QImage AnimationFrameImage(int frame, int size = 16);
// "LeftMenu_Saldomir": a vertical gradient with the program name written bottom to top,
// tall enough for any menu; the menu draws its bottom part.
QImage MenuStripImage(const QString &programName, int height = 600);
// Width of the menu strip, in pixels.
constexpr int kMenuStripWidth = 22;

// A picture by its resource name (the names above); a null image for an unknown name.
QImage TrayPicture(const QString &name, const QString &programName = QStringLiteral("Saldomir"));

} // namespace sdm
