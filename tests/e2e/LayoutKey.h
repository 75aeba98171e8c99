// A character on a key of its own, as a keyboard layout would give it.
//
// xdotool presses a keysym that no key has by mapping it to a spare key code and taking the
// mapping back at once; a program that reads the new mapping only after that (Qt asks the
// server anew at each mapping change) sees a key without a character. A keysym mapped for
// good before the program starts is read with the rest of the layout at its start.
#pragma once

#include <string>

struct _XDisplay;

namespace e2e {

class LayoutKey {
 public:
  // Maps `keysym` (a name, as xdotool takes it: "U1F600") to a key code that had none, on
  // the X server `display`; throws when there is no spare key code or no server.
  LayoutKey(const std::string& display, const std::string& keysym);
  ~LayoutKey();  // the key code has nothing again
  LayoutKey(const LayoutKey&) = delete;
  LayoutKey& operator=(const LayoutKey&) = delete;

 private:
  void Map(unsigned long keysym);

  _XDisplay* m_display = nullptr;
  int m_keycode = 0;
};

}  // namespace e2e
