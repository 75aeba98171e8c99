// Whether the program can open a window at all, decided before the window system is touched:
// Qt aborts when its platform finds no display.
#pragma once

namespace platform {

// True when the display Qt will use is named (DISPLAY for xcb, WAYLAND_DISPLAY for wayland,
// either when no platform is asked for), or when the platform asked for needs none
// (offscreen, minimal, vnc, ...). `platform` is Qt's platform list ("wayland;xcb:opt"); null
// or empty values count as unset.
bool DisplayAvailable(const char* display, const char* waylandDisplay, const char* platform);
// The same for this process: its environment, with a "-platform name" argument before
// QT_QPA_PLATFORM as Qt takes it.
bool DisplayAvailable(int argc, char** argv);

}  // namespace platform
