// The Caps Lock state as the keyboard reports it.
#pragma once

#include <optional>

namespace platform {

// The locked state from the X server's keyboard extension; none on a platform without one
// (offscreen, Wayland), where the caller tracks the key itself.
std::optional<bool> CapsLockState();

}  // namespace platform
