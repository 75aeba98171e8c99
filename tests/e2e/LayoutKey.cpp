/*
 * Puts one keysym on an unused key code of the X server for the object's lifetime, over a
 * connection of its own.
 */
#include "e2e/LayoutKey.h"

#include <X11/Xlib.h>

#include <stdexcept>

namespace e2e {
namespace {

// The highest key code without any keysym, or 0.
int SpareKeycode(Display* display) {
  int first = 0, last = 0;
  XDisplayKeycodes(display, &first, &last);
  int perKeycode = 0;
  // A flat array, perKeycode entries per code: with first 8 and perKeycode 7, code 10 owns entries
  // 14 to 20.
  KeySym* map =
      XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKeycode);
  if (!map) return 0;
  int spare = 0;
  for (int code = last; code >= first && spare == 0; --code) {
    bool empty = true;
    for (int i = 0; i < perKeycode; ++i)
      empty = empty && map[(code - first) * perKeycode + i] == NoSymbol;
    if (empty) spare = code;
  }
  XFree(map);
  return spare;
}

}  // namespace

LayoutKey::LayoutKey(const std::string& display, const std::string& keysym) {
  const KeySym sym = XStringToKeysym(keysym.c_str());
  if (sym == NoSymbol) throw std::runtime_error("no keysym " + keysym);
  m_display = XOpenDisplay(display.c_str());
  if (!m_display) throw std::runtime_error("cannot open display " + display);
  m_keycode = SpareKeycode(m_display);
  // The destructor does not run when the constructor throws, so the connection is closed here.
  if (m_keycode == 0) {
    XCloseDisplay(m_display);
    throw std::runtime_error("no spare key code for " + keysym);
  }
  Map(sym);
}

LayoutKey::~LayoutKey() {
  // The mapping lives in the server and would outlast this connection; cleared, the code counts as
  // spare again.
  Map(NoSymbol);
  XCloseDisplay(m_display);
}

void LayoutKey::Map(unsigned long keysym) {
  KeySym syms[] = {keysym};
  XChangeKeyboardMapping(m_display, m_keycode, 1, syms, 1);
  XSync(m_display, False);  // done at the server once this returns
}

}  // namespace e2e
