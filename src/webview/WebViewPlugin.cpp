/*
 * Makes a new engine view as a child of the given parent.
 */
#include "webview/WebViewPlugin.h"

#include "webview/WebEngineView.h"

namespace webview {

platform::IWebView* CWebViewPlugin::CreateView(QWidget* parent) {
  return new CWebEngineView(parent);
}

}  // namespace webview
