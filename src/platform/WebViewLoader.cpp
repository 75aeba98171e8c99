#include "platform/WebViewLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPluginLoader>

#include <mutex>

#include "codec/LoaderLock.h"
#include "platform/IWebView.h"
#include "platform/IWebViewPlugin.h"
#include "platform/WebEngineSetup.h"

namespace platform {
namespace {

constexpr const char* kPluginFile = "morvane_webview.so";

// Where an installed program lies and where its plugin does, absolute: below the install
// prefix the build was configured with, and below the package's.
struct InstalledPlace {
  const char* bindir;
  const char* plugindir;
};
constexpr InstalledPlace kInstalled[] = {
    {MORVANE_INSTALL_BINDIR, MORVANE_INSTALL_PLUGINDIR},
    {MORVANE_PACKAGE_BINDIR, MORVANE_PACKAGE_PLUGINDIR},
};

// With bTried set, a null pPlugin means a remembered failure, and strError holds its reason.
struct PluginState {
  bool bTried = false;
  IWebViewPlugin* pPlugin = nullptr;
  std::string strError;
  std::string strPath;  // set by SetWebViewPluginPath
};

PluginState& State() {
  static PluginState state;
  return state;
}

IWebViewPlugin* LoadPlugin(std::string& error) {
  PluginState& s = State();
  if (s.bTried) {
    error = s.strError;
    return s.pPlugin;
  }
  s.bTried = true;
  PrepareWebEngineLoad();
  const std::vector<std::string> candidates = WebViewPluginCandidates();
  for (const std::string& path : candidates) {
    const QString file = QString::fromStdString(path);
    if (!QFileInfo::exists(file)) continue;
    // Never unloaded: the engine's threads and helper processes outlive any one view.
    auto* loader = new QPluginLoader(file, qApp);
    {
      std::lock_guard<std::mutex> lock(codec::LoaderMutex());
      loader->load();
    }
    if (auto* plugin = qobject_cast<IWebViewPlugin*>(loader->instance())) {
      s.pPlugin = plugin;
      return plugin;
    }
    s.strError = path + ": " +
                 (loader->isLoaded() ? std::string("not a web view plugin of this program")
                                     : loader->errorString().toStdString());
    error = s.strError;
    return nullptr;
  }
  s.strError = std::string(kPluginFile) + ":";
  for (const std::string& path : candidates) s.strError += " " + path;
  s.strError += ": not found";
  error = s.strError;
  return nullptr;
}

}  // namespace

std::vector<std::string> WebViewPluginCandidates() {
  if (!State().strPath.empty()) return {State().strPath};
  const QString dir = QCoreApplication::applicationDirPath();
  // Only a program in an installed place trusts a library folder, and only that place's: next
  // to a build tree in a shared folder anyone could have made one.
  const QString real = QFileInfo(dir).canonicalFilePath();
  for (const InstalledPlace& place : kInstalled) {
    if (!real.isEmpty() && real == QFileInfo(QFile::decodeName(place.bindir)).canonicalFilePath())
      return {std::string(place.plugindir) + "/" + kPluginFile};
  }
  return {QDir::cleanPath(dir + "/" + kPluginFile).toStdString()};
}

void SetWebViewPluginPath(const std::string& path) {
  PluginState& s = State();
  s.strPath = path;
  // A plugin that failed may be found at the new place; a loaded one stays.
  if (!s.pPlugin) {
    // Clearing the flag makes the next LoadPlugin search again instead of repeating the old error.
    s.bTried = false;
    s.strError.clear();
  }
}

bool IsWebViewLoaded() { return State().pPlugin != nullptr; }

std::unique_ptr<IWebView> CreateWebView(QWidget* parent, std::string& error) {
  IWebViewPlugin* plugin = LoadPlugin(error);
  if (!plugin) return nullptr;
  std::unique_ptr<IWebView> view(plugin->CreateView(parent));
  if (!view) error = "the web view plugin made no view";
  return view;
}

}  // namespace platform
