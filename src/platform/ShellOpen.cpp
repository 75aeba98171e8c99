/*
 * Routes URLs to a process-wide replaceable handler, or to the desktop when it is empty.
 */
#include "platform/ShellOpen.h"

#include <QDesktopServices>

namespace platform {
namespace {

std::function<void(const QUrl&)>& Opener() {
  // Built on first use, whatever the static initialisation order.
  static std::function<void(const QUrl&)> opener;
  return opener;
}

}  // namespace

void ShellOpen(const QUrl& url) {
  if (Opener())
    Opener()(url);
  else
    QDesktopServices::openUrl(url);
}

void SetShellOpener(std::function<void(const QUrl&)> opener) { Opener() = std::move(opener); }

}  // namespace platform
