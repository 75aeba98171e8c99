// Extra request headers for the embedded browser: added to the page's navigations to the server
// it was sent to (the script's), never to another server, also where a redirect leads.
#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <utility>
#include <vector>

namespace webview {

class CRequestHeaders : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  using Header = std::pair<QByteArray, QByteArray>;  // name, value

  explicit CRequestHeaders(QObject* parent = nullptr);

  // The headers for the server of `target` (its scheme, host and port), in place of any before.
  void Set(std::vector<Header> headers, const QUrl& target);
  const std::vector<Header>& Headers() const { return m_headers; }

  // Whether the headers go to `url`: there are some, and `url` is on their server.
  bool ForServer(const QUrl& url) const;
  // Whether the main frame's navigation under way went out with the headers. The engine keeps
  // a request's headers when it follows a redirect, so such a navigation must not be let follow
  // one to another server. A navigation that starts anew clears it.
  bool Carrying() const { return m_bCarrying; }
  void NavigationStarted() { m_bCarrying = false; }

  // Called on the window thread for every request of the page.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::vector<Header> m_headers;
  QUrl m_origin;
  bool m_bCarrying = false;
};

}  // namespace webview
