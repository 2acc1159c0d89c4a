#pragma once
// Without a display the program still runs (batch mode, a server without a desktop): the
// browser then renders off screen.

namespace sdm {

// Sets QT_QPA_PLATFORM to "offscreen" when neither it, DISPLAY nor WAYLAND_DISPLAY is set.
// Call before the application object exists.
void chooseHeadlessPlatformIfNeeded();

} // namespace sdm
