#include "platform/DisplayCheck.h"

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

bool IsSet(const char* value) { return value && *value; }

}  // namespace

bool DisplayAvailable(const char* display, const char* waylandDisplay, const char* platform) {
  const bool any = IsSet(display) || IsSet(waylandDisplay);
  if (!IsSet(platform)) return any;
  // Qt tries the platforms of the list in turn; each may carry options after a colon.
  std::string_view rest(platform);
  for (;;) {
    const size_t end = rest.find(';');
    std::string_view name = rest.substr(0, end);
    name = name.substr(0, name.find(':'));
    if (name.empty()) {
      if (any) return true;
    } else if (name == "xcb") {
      if (IsSet(display)) return true;
    } else if (name.starts_with("wayland")) {
      if (IsSet(waylandDisplay)) return true;
    } else {
      return true;  // a platform without a display, or one we do not know: Qt decides
    }
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

bool DisplayAvailable(int argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "-platform" || arg == "--platform") platform = argv[i + 1];
  }
  return DisplayAvailable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), platform);
}

}  // namespace platform
