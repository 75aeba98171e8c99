// Main of the window tests: a Qt application (offscreen unless a display is asked for), the
// scripted prompts, a private temporary folder and private settings and data folders.
#include <gtest/gtest.h>

#include <QApplication>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "platform/WebEngineSetup.h"
#include "platform/WebViewLoader.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
// The web engine's own code (Qt 6.4's Chromium) frees some objects with a smaller sized
// delete than it made them with, when a page goes; that check alone is off for the window
// tests, everything else ASan checks stays on.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

namespace test {
namespace {
std::shared_ptr<ScriptedPrompts> g_prompts;
}
ScriptedPrompts& Prompts() { return *g_prompts; }
}  // namespace test

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Temporary files of the tests and of the program (the settings' "~mv" file) stay in here.
  test::TempDir tmp;
  setenv("TMPDIR", tmp.Path().c_str(), 1);
  // Passable (not readable) for others: the printing tests' CUPS filters run as user lp, and
  // some tests act as another user in folders below it.
  chmod(tmp.Path().c_str(), 0711);
  // The store of a test never touches the user's own settings, nor the desktop's list of
  // recent files.
  test::TempDir config;
  setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  test::TempDir data;
  setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
  platform::PrepareWebEngine();
  QApplication app(argc, argv);
  platform::SetWebViewPluginPath(MORVANE_WEBVIEW_PLUGIN);
  test::g_prompts = std::make_shared<test::ScriptedPrompts>();
  platform::SetPrompts(test::g_prompts);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  platform::SetPrompts(nullptr);
  return rc;
}
