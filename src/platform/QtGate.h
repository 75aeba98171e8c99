// A window gate whose window thread is the Qt application's main thread.
#pragma once

#include <memory>

#include "platform/WindowGate.h"

namespace platform {

// Must be called on the Qt main thread, with a QCoreApplication in existence.
std::shared_ptr<CWindowGate> MakeQtWindowGate();

}  // namespace platform
