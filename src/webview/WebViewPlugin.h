// The plugin's root object, which the program finds by its interface.
#pragma once

#include <QObject>

#include "platform/IWebViewPlugin.h"

namespace webview {

class CWebViewPlugin : public QObject, public platform::IWebViewPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID MORVANE_WEBVIEW_PLUGIN_IID)
  Q_INTERFACES(platform::IWebViewPlugin)

 public:
  platform::IWebView* CreateView(QWidget* parent) override;
};

}  // namespace webview
