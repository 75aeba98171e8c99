// Extra request headers for the embedded browser: added to every request the page makes to
// the server it was sent to (the script's own requests), never to other servers.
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

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::vector<Header> m_headers;
  QUrl m_origin;
};

}  // namespace webview
