// Whether the program can open a window at all, decided before the window system is touched:
// Qt aborts when its platform finds no display or cannot connect to the one named.
#pragma once

#include <functional>
#include <string>

namespace platform {

struct DisplayVerdict {
  bool bReady = false;
  // When not ready: the displays that were named but took no connection, as
  // "DISPLAY=:99" or "DISPLAY=:99, WAYLAND_DISPLAY=wayland-0"; empty when none was named.
  std::string strUnreachable;
};

// How a named display is tried: true when it takes a connection.
struct DisplayProbe {
  std::function<bool(const char* display)> x;
  std::function<bool(const char* waylandDisplay)> wayland;
};

// Qt tries the platforms of `platform` ("wayland;xcb:opt") in turn: xcb needs the display
// `display` names, wayland the one `waylandDisplay` names, either will do when no platform is
// asked for, and a platform without a display (offscreen, minimal, vnc, ...) is ready without
// a try. Null or empty values count as unset.
DisplayVerdict CheckDisplay(const char* display, const char* waylandDisplay, const char* platform,
                            const DisplayProbe& probe);
// The same for this process: its environment, with "-platform name" and "-display name"
// arguments before the environment as Qt takes them, and the probes below.
DisplayVerdict CheckDisplay(int argc, char** argv);

// An X connection as Qt's xcb platform makes it (the same library, name and authorisation),
// closed again at once.
bool XDisplayAnswers(const char* display);
// A connection to the compositor's socket: the name itself when it is a path, otherwise the
// name in $XDG_RUNTIME_DIR, as libwayland finds it.
bool WaylandDisplayAnswers(const char* waylandDisplay);

}  // namespace platform
