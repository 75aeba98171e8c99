// The web view plugin: found in the installed library folder or beside the program, loaded at
// the first view and kept loaded.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace platform {

class IWebView;

// A new web view, a child of `parent`. The first call loads the plugin (and with it the web
// engine's libraries); null when that fails, with `error` (UTF-8) saying why. A failure is
// remembered: later calls fail at once with the same reason.
std::unique_ptr<IWebView> CreateWebView(QWidget* parent, std::string& error);

// Where the plugin is looked for: a program in the folder that an install or the package puts
// it in (its resolved path compared) takes the plugin from that install's absolute library
// folder only; any other program, a build tree's, from its own folder only. A path set here
// replaces that, for programs that live elsewhere (tests, benchmarks); set it before the first
// view. After a failure a new path is tried afresh at the next view.
std::vector<std::string> WebViewPluginCandidates();
void SetWebViewPluginPath(const std::string& path);

// Whether the plugin is loaded in this process.
bool IsWebViewLoaded();

}  // namespace platform
