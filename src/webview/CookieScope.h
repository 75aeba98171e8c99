// The engine's cookie store kept to one server: the carried cookies put in before a navigation,
// no cookie read or set by any other server (the engine itself scopes cookies by host only, so a
// redirect to another port of the host would take them along), and each cookie the server sets
// reported to the program.
#pragma once

#include <QByteArray>
#include <QNetworkCookie>
#include <QObject>
#include <QUrl>

#include <vector>

#include "platform/IWebView.h"

class QWebEngineCookieStore;

namespace webview {

class CCookieScope : public QObject {
  Q_OBJECT

 public:
  CCookieScope(QWebEngineCookieStore* store, QObject* parent);

  // As IWebView::SetCookies.
  void Set(std::vector<QByteArray> setCookies, const QUrl& target);
  void SetHandler(platform::IWebView::CookieHandler handler) { m_handler = std::move(handler); }

 private:
  void OnCookieAdded(const QNetworkCookie& cookie);

  QWebEngineCookieStore* m_pStore;
  QUrl m_origin;  // invalid: not scoped
  platform::IWebView::CookieHandler m_handler;
  // The cookies put in, whose report of their arrival is no news.
  std::vector<QByteArray> m_pushed;
};

// A cookie of the engine as a Set-Cookie value for its server: Domain only for a domain cookie.
QByteArray SetCookieValue(const QNetworkCookie& cookie);

}  // namespace webview
