// An embedded web view as the program drives it. The web engine behind it lives in a plugin
// of its own (see WebViewLoader.h), so that the program starts without the engine's libraries.
#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace platform {

class IWebView {
 public:
  using Header = std::pair<QByteArray, QByteArray>;  // name, value
  // The reports of Back (2) and Forward (1) becoming possible or impossible.
  using StateHandler = std::function<void(int command, bool enable)>;
  // A cookie the engine took from the server cookies are kept for: a Set-Cookie value, and that
  // server's address.
  using CookieHandler = std::function<void(const QByteArray& setCookie, const QUrl& server)>;

  virtual ~IWebView() = default;

  // The view's widget: this object itself.
  virtual QWidget* Widget() = 0;

  // A GET of `url`; `exact` is the same address as the server is to get it, its escapes as
  // given (QUrl writes some of them back as plain characters).
  virtual void Get(const QUrl& url, const QByteArray& exact) = 0;
  // A POST of `body` to `url` with the given request headers.
  virtual void Post(const QUrl& url, const QByteArray& body,
                    const std::vector<Header>& headers) = 0;
  virtual void Back() = 0;
  virtual void Forward() = 0;
  virtual void Stop() = 0;
  virtual void Reload() = 0;

  // Headers added to the page's navigations to the server of `target` (scheme, host and port),
  // never to a request to another server, a redirected one included; in place of any before; an
  // empty list adds none.
  virtual void SetExtraHeaders(std::vector<Header> headers, const QUrl& target) = 0;
  // With `target` valid, the engine keeps and sends cookies for the server of `target` (scheme,
  // host and port) only, its store holding `setCookies` (Set-Cookie values for that server) in
  // place of any before; invalid: the engine keeps its own cookies as any browser does.
  virtual void SetCookies(std::vector<QByteArray> setCookies, const QUrl& target) = 0;
  virtual void SetCookieHandler(CookieHandler handler) = 0;
  virtual void SetStateHandler(StateHandler handler) = 0;
  // The character set of a page that names none (an IANA name); empty: the engine's own,
  // which guesses Shift_JIS and EUC-JP but never UTF-8.
  virtual void SetDefaultEncoding(const QByteArray& name) = 0;
};

}  // namespace platform
