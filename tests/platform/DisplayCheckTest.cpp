/*
 * Checks when platform::DisplayAvailable reports that Qt would find a display to use. The first
 * test passes the display, Wayland and platform values directly. The second calls the overload
 * that takes argc and argv and depends on the process environment, so it sets and clears the
 * variables itself.
 */
#include "platform/DisplayCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(DisplayCheck, FollowsThePlatformQtWillUse) {
  struct Case {
    const char* display;
    const char* wayland;
    // A list separated by semicolons, each entry with optional parameters after a colon. One
    // usable entry is enough: wayland;xcb passes with only DISPLAY set, and xcb;offscreen passes
    // with nothing set.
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
  for (const Case& c : cases)
    EXPECT_EQ(platform::DisplayAvailable(c.display, c.wayland, c.platform), c.available)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.platform ? c.platform : "-");
}

TEST(DisplayCheck, PlatformArgumentComesBeforeTheEnvironment) {
  // With both variables gone, the platform name alone decides the result: offscreen and minimal
  // pass, xcb and the default do not.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  struct Case {
    const char* env;
    std::vector<std::string> args;
    bool available;
  } cases[] = {
      {nullptr, {"morvane", "-platform", "offscreen"}, true},
      {nullptr, {"morvane", "--platform", "minimal"}, true},
      {nullptr, {"morvane", "a.cgi"}, false},
      {nullptr, {"morvane", "-platform"}, false},  // no name follows: Qt ignores it
      {"offscreen", {"morvane"}, true},
      {"xcb", {"morvane", "-platform", "offscreen"}, true},
      {"offscreen", {"morvane", "-platform", "xcb"}, false},
  };
  for (const Case& c : cases) {
    if (c.env)
      setenv("QT_QPA_PLATFORM", c.env, 1);
    else
      unsetenv("QT_QPA_PLATFORM");
    // Points into the strings of c.args, which stay alive and unchanged during the call.
    std::vector<char*> argv;
    for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    // Ends the array as main's argv ends; argc comes from c.args and does not count it.
    argv.push_back(nullptr);
    EXPECT_EQ(platform::DisplayAvailable(static_cast<int>(c.args.size()), argv.data()),
              c.available)
        << (c.env ? c.env : "-") << " " << c.args.back();
  }
  // The environment is shared by the whole process, so the last row's value would otherwise reach
  // later tests.
  unsetenv("QT_QPA_PLATFORM");
}

}  // namespace
