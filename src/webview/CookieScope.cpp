/*
 * Limits a QWebEngineCookieStore to one server and reports the cookies that arrive for it. Set
 * installs the filter, empties the store and puts the carried cookies in, noting a key for each in
 * m_pushed. The store announces added cookies to OnCookieAdded, which drops those it finds noted
 * and passes others to the handler as Set-Cookie text.
 */
#include "webview/CookieScope.h"

#include <QDateTime>
#include <QLocale>
#include <QWebEngineCookieStore>

#include <algorithm>

namespace webview {
namespace {

QUrl OriginOf(const QUrl& url) {
  return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                      QUrl::RemoveUserInfo);
}

int PortOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

bool SameServer(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() && PortOf(a) == PortOf(b);
}

// An empty path counts as "/", so a cookie a=1 gives "a=1; /" whether its path is empty or the
// root.
QByteArray Key(const QNetworkCookie& c) {
  return c.name() + '=' + c.value() + "; " + (c.path().isEmpty() ? "/" : c.path()).toUtf8();
}

}  // namespace

QByteArray SetCookieValue(const QNetworkCookie& c) {
  QByteArray line = c.name() + '=' + c.value();
  line += "; Path=" + (c.path().isEmpty() ? QStringLiteral("/") : c.path()).toUtf8();
  // The engine writes a host-only cookie's domain without the leading dot.
  if (c.domain().startsWith(QLatin1Char('.'))) line += "; Domain=" + c.domain().mid(1).toUtf8();
  // A session cookie has no expiry date to write. The C locale keeps day and month names English
  // whatever the user's language, as the header format requires.
  if (!c.isSessionCookie())
    line += "; Expires=" + QLocale::c()
                               .toString(c.expirationDate().toUTC(),
                                         QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                               .toLatin1();
  if (c.isSecure()) line += "; Secure";
  if (c.isHttpOnly()) line += "; HttpOnly";
  return line;
}

CCookieScope::CCookieScope(QWebEngineCookieStore* store, QObject* parent)
    : QObject(parent), m_pStore(store) {
  connect(m_pStore, &QWebEngineCookieStore::cookieAdded, this, &CCookieScope::OnCookieAdded);
}

void CCookieScope::Set(std::vector<QByteArray> setCookies, const QUrl& target) {
  if (!target.isValid() || target.host().isEmpty()) {
    // Only a store that was scoped is emptied; without an earlier scope the engine's own cookies
    // stay.
    if (m_origin.isValid()) {
      // What was carried in goes with the scope: the engine alone would send it to any port.
      m_pStore->setCookieFilter(nullptr);
      m_pStore->deleteAllCookies();
    }
    m_origin = QUrl();
    m_pushed.clear();
    return;
  }
  const QUrl origin = OriginOf(target);
  // Asked for every cookie read and write, by the network requests as by the page's scripts.
  m_pStore->setCookieFilter([origin](const QWebEngineCookieStore::FilterRequest& request) {
    return SameServer(request.origin, origin);
  });
  m_pStore->deleteAllCookies();
  m_origin = origin;
  m_pushed.clear();
  for (const QByteArray& line : setCookies) {
    for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(line)) {
      // Noted before the cookie goes in, so that the key is there when the store reports its
      // arrival.
      m_pushed.push_back(Key(cookie));
      m_pStore->setCookie(cookie, origin);
    }
  }
}

void CCookieScope::OnCookieAdded(const QNetworkCookie& cookie) {
  if (!m_origin.isValid() || !m_handler) return;
  const auto pushed = std::find(m_pushed.begin(), m_pushed.end(), Key(cookie));
  if (pushed != m_pushed.end()) {
    // Each note covers one report: if a=1 was put in once, its first arrival is dropped and a
    // later identical one goes to the handler.
    m_pushed.erase(pushed);
    return;
  }
  m_handler(SetCookieValue(cookie), m_origin);
}

}  // namespace webview
