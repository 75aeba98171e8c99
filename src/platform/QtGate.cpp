/*
 * Builds a gate whose callback posts RunPending to the application object's thread.
 */
#include "platform/QtGate.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform {

std::shared_ptr<CWindowGate> MakeQtWindowGate() {
  // Filled in after construction; a weak pointer, since a shared one would make the gate own
  // itself.
  auto holder = std::make_shared<std::weak_ptr<CWindowGate>>();
  auto gate = std::make_shared<CWindowGate>([holder] {
    std::weak_ptr<CWindowGate> weak = *holder;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
          if (auto g = weak.lock()) g->RunPending();
        },
        Qt::QueuedConnection);
  });
  *holder = gate;
  return gate;
}

}  // namespace platform
