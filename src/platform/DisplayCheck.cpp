/*
 * Decides whether a display would accept this process by making trial connections. The argc
 * overload gathers names from the environment and arguments and passes them, with the real probes,
 * to the other overload, which walks the platform list until one entry is ready. Attempts runs the
 * probes and collects the names that failed, which become the verdict's text.
 */
#include "platform/DisplayCheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

bool IsSet(const char* value) { return value && *value; }

// Tries one named display; a failed try is noted for the message.
class Attempts {
 public:
  explicit Attempts(const DisplayProbe& probe) : m_probe(probe) {}

  bool X(const char* display) { return IsSet(display) && Try(m_probe.x, "DISPLAY=", display); }
  bool Wayland(const char* name) {
    return IsSet(name) && Try(m_probe.wayland, "WAYLAND_DISPLAY=", name);
  }
  const std::string& Failed() const { return m_failed; }

 private:
  bool Try(const std::function<bool(const char*)>& answers, const char* variable,
           const char* name) {
    const std::string entry = std::string(variable) + name;
    if (m_failed.find(entry) != std::string::npos) return false;  // tried already
    // An empty probe function counts as a refusal, so the name is still listed as failed.
    if (answers && answers(name)) return true;
    m_failed += (m_failed.empty() ? "" : ", ") + entry;
    return false;
  }

  // Held by reference, so the probe must outlive this object; the temporary passed by the argc
  // overload lives until that call returns.
  const DisplayProbe& m_probe;
  std::string m_failed;
};

}  // namespace

DisplayVerdict CheckDisplay(const char* display, const char* waylandDisplay, const char* platform,
                            const DisplayProbe& probe) {
  Attempts attempts(probe);
  // The argument is evaluated before the body runs, so Failed() already includes the tries made in
  // the call's own expression.
  auto verdict = [&](bool ready) { return DisplayVerdict{ready, ready ? "" : attempts.Failed()}; };
  if (!IsSet(platform)) return verdict(attempts.X(display) || attempts.Wayland(waylandDisplay));
  // Qt tries the platforms of the list in turn; each may carry options after a colon.
  std::string_view rest(platform);
  // For "wayland;xcb:opt" the first pass tries "wayland", the second cuts "xcb:opt" down to "xcb".
  // The pass that finds no further semicolon is the last.
  for (;;) {
    const size_t end = rest.find(';');
    std::string_view name = rest.substr(0, end);
    name = name.substr(0, name.find(':'));
    // An empty entry, such as the one after a trailing semicolon, is handled as if no platform
    // were asked for.
    if (name.empty()) {
      if (attempts.X(display) || attempts.Wayland(waylandDisplay)) return verdict(true);
    } else if (name == "xcb") {
      if (attempts.X(display)) return verdict(true);
    } else if (name.starts_with("wayland")) {
      if (attempts.Wayland(waylandDisplay)) return verdict(true);
    } else {
      return verdict(true);  // a platform without a display, or one we do not know: Qt decides
    }
    if (end == std::string_view::npos) return verdict(false);
    rest.remove_prefix(end + 1);
  }
}

DisplayVerdict CheckDisplay(int argc, char** argv) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  // Stops one short of the end because an option needs a value after it; when an option is
  // repeated, the last one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view arg(argv[i]);
    if (arg == "-platform" || arg == "--platform") platform = argv[i + 1];
    if (arg == "-display" || arg == "--display") display = argv[i + 1];
  }
  return CheckDisplay(display, std::getenv("WAYLAND_DISPLAY"), platform,
                      DisplayProbe{XDisplayAnswers, WaylandDisplayAnswers});
}

bool XDisplayAnswers(const char* display) {
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  // xcb_connect returns a connection object even on failure, so the error state has to be asked
  // for, not a null pointer.
  const bool answers = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);  // also frees a connection that failed
  return answers;
}

bool WaylandDisplayAnswers(const char* waylandDisplay) {
  if (!IsSet(waylandDisplay)) return false;
  std::string path = waylandDisplay;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!IsSet(runtime)) return false;
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path must leave room for its terminating zero, which the copy below includes.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Only the connection is tested; no Wayland message is exchanged.
  const bool answers =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return answers;
}

}  // namespace platform
