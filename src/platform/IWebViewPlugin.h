// The root object of the web view plugin: it makes the views.
#pragma once

#include <QtPlugin>

class QWidget;

namespace platform {

class IWebView;

class IWebViewPlugin {
 public:
  virtual ~IWebViewPlugin() = default;
  // A new view, a child of `parent`, blank until its first navigation. The caller owns it.
  virtual IWebView* CreateView(QWidget* parent) = 0;
};

}  // namespace platform

#define MORVANE_WEBVIEW_PLUGIN_IID "example.quelbrix.Morvane.WebView/1"
Q_DECLARE_INTERFACE(platform::IWebViewPlugin, MORVANE_WEBVIEW_PLUGIN_IID)
