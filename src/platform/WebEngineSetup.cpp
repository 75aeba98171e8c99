#include "platform/WebEngineSetup.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

void AddChromiumFlag(const char* flag) {
  const char* current = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  std::string flags = current ? current : "";
  if (flags.find(flag) != std::string::npos) return;
  if (!flags.empty()) flags += ' ';
  flags += flag;
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace

void PrepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa && std::string(qpa) == "offscreen") AddChromiumFlag("--disable-gpu");
}

}  // namespace platform
