/*
 * Checks the verdict on whether the display Qt would use takes a connection. The first three tests
 * pass the display and platform values directly, with a counting fake probe in place of real
 * servers. The next goes through the argc/argv form, which also reads the environment, and the
 * last two try the real probes. A verdict has two parts: bReady, and strUnreachable, which lists
 * the displays that were named but did not answer and stays empty when none was named.
 */
#include "platform/DisplayCheck.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using platform::CheckDisplay;
using platform::DisplayProbe;

// Makes a null value printable for the trace, since building a std::string from a null pointer is
// undefined.
std::string Show(const char* value) { return value ? value : "-"; }

// Probes that answer for the names given, and count how often they are asked.
struct Answering {
  std::set<std::string> names;
  int tries = 0;
  // The probe holds a pointer to this object, so the object must outlive it. One lambda serves as
  // both the X and the Wayland probe: they share the names and the counter.
  DisplayProbe Probe() {
    auto answers = [this](const char* name) {
      ++tries;
      return names.count(name) > 0;
    };
    return DisplayProbe{answers, answers};
  }
};

TEST(DisplayCheck, FollowsThePlatformQtWillUse) {
  struct Case {
    const char* display;
    const char* wayland;
    const char* platform;
    bool available;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {":0", nullptr, nullptr, true},
      {nullptr, "wayland-0", nullptr, true},
      {"", "", "", false},  // empty is unset
      {nullptr, nullptr, "offscreen", true},
      {nullptr, nullptr, "minimal:enable_fonts", true},
      {nullptr, nullptr, "vnc:size=800x600", true},
      {nullptr, nullptr, "xcb", false},
      {":0", nullptr, "xcb:nograb", true},
      {":0", nullptr, "wayland", false},  // wayland asked for: DISPLAY does not help
      {nullptr, "wayland-1", "wayland-egl", true},
      {nullptr, "wayland-1", "xcb", false},
      {nullptr, nullptr, "wayland;xcb", false},
      {":0", nullptr, "wayland;xcb", true},
      {nullptr, nullptr, "xcb;offscreen", true},
      {":0", nullptr, ";", true},  // an empty list entry is Qt's default
  };
  // Holds every display name that the table uses, so a row can fail only because the platform
  // asked for has no display named for it.
  Answering all{{":0", "wayland-0", "wayland-1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.display) + " " + Show(c.wayland) + " " + Show(c.platform));
    const platform::DisplayVerdict verdict =
        CheckDisplay(c.display, c.wayland, c.platform, all.Probe());
    EXPECT_EQ(verdict.bReady, c.available);
    EXPECT_EQ(verdict.strUnreachable, "");  // every display named answers
  }
}

TEST(DisplayCheck, ANamedDisplayThatTakesNoConnectionIsNamed) {
  // The order of the names follows the platform list: "wayland;xcb" puts WAYLAND_DISPLAY first,
  // while without a list DISPLAY comes first. A platform listed twice, as in "xcb;xcb", is
  // reported once.
  struct Case {
    const char* display;
    const char* wayland;
    const char* platform;
    bool ready;
    const char* unreachable;
  } cases[] = {
      {":99", nullptr, nullptr, false, "DISPLAY=:99"},
      {nullptr, "wayland-9", nullptr, false, "WAYLAND_DISPLAY=wayland-9"},
      {":99", "wayland-9", nullptr, false, "DISPLAY=:99, WAYLAND_DISPLAY=wayland-9"},
      {":99", "wayland-0", nullptr, true, ""},  // no platform asked for: either will do
      {":0", "wayland-9", nullptr, true, ""},
      {":99", "wayland-0", "xcb", false, "DISPLAY=:99"},
      {":99", "wayland-0", "xcb;wayland", true, ""},
      {":99", "wayland-9", "wayland;xcb", false, "WAYLAND_DISPLAY=wayland-9, DISPLAY=:99"},
      {":99", nullptr, "xcb;xcb", false, "DISPLAY=:99"},
      {":99", nullptr, "xcb;offscreen", true, ""},
      {nullptr, "wayland-9", "xcb", false, ""},  // the display Qt would use is not named
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.display) + " " + Show(c.wayland) + " " + Show(c.platform));
    Answering some{{":0", "wayland-0"}};
    const platform::DisplayVerdict verdict =
        CheckDisplay(c.display, c.wayland, c.platform, some.Probe());
    EXPECT_EQ(verdict.bReady, c.ready);
    EXPECT_EQ(verdict.strUnreachable, c.unreachable);
  }
}

TEST(DisplayCheck, APlatformWithoutADisplayTriesNone) {
  // The tests' own offscreen windows must not wait on a display that hangs.
  for (const char* platform : {"offscreen", "minimal", "minimal;xcb"}) {
    SCOPED_TRACE(platform);
    Answering none;
    // Both displays are named and neither would answer, so any attempt would be counted. With
    // "minimal;xcb" the first entry settles the verdict before xcb is tried.
    EXPECT_TRUE(CheckDisplay(":99", "wayland-9", platform, none.Probe()).bReady);
    EXPECT_EQ(none.tries, 0);
  }
}

TEST(DisplayCheck, ArgumentsComeBeforeTheEnvironment) {
  // With both unset, a row's verdict depends only on its arguments and on QT_QPA_PLATFORM.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  struct Case {
    const char* env;
    std::vector<std::string> args;
    bool available;
    const char* unreachable;
  } cases[] = {
      {nullptr, {"morvane", "-platform", "offscreen"}, true, ""},
      {nullptr, {"morvane", "--platform", "minimal"}, true, ""},
      {nullptr, {"morvane", "a.cgi"}, false, ""},
      {nullptr, {"morvane", "-platform"}, false, ""},  // no name follows: Qt ignores it
      {"offscreen", {"morvane"}, true, ""},
      {"xcb", {"morvane", "-platform", "offscreen"}, true, ""},
      {"offscreen", {"morvane", "-platform", "xcb"}, false, ""},
      // No X server has this number: the real probe fails to connect.
      {nullptr, {"morvane", "-display", ":9999"}, false, "DISPLAY=:9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.env) + " " + c.args.back());
    if (c.env)
      setenv("QT_QPA_PLATFORM", c.env, 1);
    else
      unsetenv("QT_QPA_PLATFORM");
    std::vector<char*> argv;
    // The pointers refer to the strings in the row itself, not to copies, so they stay valid
    // during the call.
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    // Ends the array with null, as main receives it; the count passed below leaves this entry out.
    argv.push_back(nullptr);
    const platform::DisplayVerdict verdict =
        CheckDisplay(static_cast<int>(c.args.size()), argv.data());
    EXPECT_EQ(verdict.bReady, c.available);
    EXPECT_EQ(verdict.strUnreachable, c.unreachable);
  }
  unsetenv("QT_QPA_PLATFORM");
}

// A Unix socket at `path`, listening or (stale, as a compositor that died leaves it) not.
int BindSocket(const std::string& path, bool listening) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The address was zeroed and one byte is held back, so the path stays terminated. A path too
  // long for the field would be cut short, so the folder's path has to be short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  if (listening) {
    EXPECT_EQ(listen(fd, 4), 0);
    return fd;
  }
  // Closing does not remove the socket's file. The path still exists, but a connection to it is
  // refused.
  close(fd);
  return -1;
}

TEST(DisplayCheck, AWaylandDisplayAnswersWhenItsSocketListens) {
  // The value is copied because setenv may invalidate the pointer. Afterwards `own` only tells
  // whether the variable was set, so that it is unset again if it was not.
  const char* own = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = own ? own : "";
  test::TempDir runtime;
  // Must stay open until all rows have run. Nobody accepts on it: a connection succeeds as soon as
  // it is in the listen queue.
  const int live = BindSocket(runtime.File("wayland-live"), true);
  BindSocket(runtime.File("wayland-stale"), false);
  const std::string absolute = runtime.File("wayland-live");
  struct Case {
    // Only null or not null counts: any text here means that XDG_RUNTIME_DIR is set to the
    // temporary folder.
    const char* runtimeDir;
    std::string name;
    bool answers;
  } cases[] = {
      {"dir", "wayland-live", true},
      {"dir", "wayland-stale", false},
      {"dir", "wayland-missing", false},
      {nullptr, absolute, true},  // a path needs no runtime folder
      {nullptr, "wayland-live", false},
      {"dir", std::string(200, 'w'), false},  // longer than a socket address holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Show(c.runtimeDir) + " " + c.name);
    if (c.runtimeDir)
      setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::WaylandDisplayAnswers(c.name.c_str()), c.answers);
  }
  close(live);
  if (own)
    setenv("XDG_RUNTIME_DIR", kept.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(DisplayCheck, AnXDisplayNoServerHoldsDoesNotAnswer) {
  EXPECT_FALSE(platform::XDisplayAnswers(":9999"));
  // Lacks the colon and number of an X display name, so it has to give false as well, whichever
  // servers are running.
  EXPECT_FALSE(platform::XDisplayAnswers("no-such-form"));
}

}  // namespace
