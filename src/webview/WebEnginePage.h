// The web view's page: it sends the extra request headers to the script's server and keeps
// them from following a redirect to any other server.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

namespace webview {

class CRequestHeaders;

class CWebEnginePage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit CWebEnginePage(QObject* parent);

  CRequestHeaders& Headers() { return *m_pHeaders; }

 protected:
  // The engine asks before each main-frame or frame navigation starts, and before it follows
  // each redirect of one.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  // Loads `url` afresh in place of a redirect that was stopped.
  void LoadInstead(const QUrl& url, bool replace);

  CRequestHeaders* m_pHeaders;  // a child of this page, which asks it
  // Whether the main frame's navigation under way takes the place of the page it leaves in the
  // history (a reload, or a page's own redirect) rather than adding a place.
  bool m_bReplaces = false;
};

// A JavaScript string literal of `ascii`: nothing in it can end the literal, the script or an
// HTML element around it.
QString JsStringLiteral(const QByteArray& ascii);

}  // namespace webview
