/*
 * Falls back to Qt's offscreen platform when no display is known, and leaves a platform that is
 * already chosen untouched.
 */
#include "app/HeadlessPlatform.h"

#include <QByteArray>
#include <QtGlobal>

namespace sdm {

void chooseHeadlessPlatformIfNeeded()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace sdm
