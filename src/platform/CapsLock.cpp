/*
 * Reads the locked modifiers over the X connection Qt already holds; without an application, an
 * X11 display or an answer it gives nullopt, not false.
 */
#include "platform/CapsLock.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>

namespace platform {

std::optional<bool> CapsLockState() {
  auto* app = qGuiApp;
  if (!app) return std::nullopt;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->display()) return std::nullopt;
  XkbStateRec state{};
  if (XkbGetState(x11->display(), XkbUseCoreKbd, &state) != Success) return std::nullopt;
  return (state.locked_mods & LockMask) != 0;
}

}  // namespace platform
