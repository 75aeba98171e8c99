// The embedded web browser: a thin wrapper whose operations drive the web view. The view (and
// with it the web engine's libraries and helper processes) is made on the first operation that
// loads a page, so a program that never shows a page never loads the engine.
#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/IWebView.h"

namespace shell {

class CWebBrowser : public QWidget {
  Q_OBJECT

 public:
  // The reports of CommandStateChange.
  enum { CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2 };

  explicit CWebBrowser(QWidget* parent = nullptr);
  ~CWebBrowser() override;

  void GoBack();
  void GoForward();
  void GoHome();
  // `url` is native text (UTF-8); an address without a scheme is taken as http. Post data given
  // (even empty) makes a POST with those bytes and the headers of `headers`, lines of
  // "Name:value". Flags and target frame are taken and not used: the view has one frame
  // and no navigation flags, and no caller passes them.
  void Navigate(const std::string& url, const int* flags = nullptr,
                const std::string* targetFrame = nullptr,
                const std::vector<unsigned char>* postData = nullptr,
                const std::string* headers = nullptr);
  void Stop();
  void Refresh();

  // Extra headers (names and values in the script's code) for the navigations to the server
  // of `url` (the script's); an empty list sends none.
  void SetRequestHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& url);

  // Cookies kept for the server of `url` only (native text), starting from `setCookies`; with an
  // empty `url`, the engine's own. Kept for a view made later.
  void SetCookies(const std::vector<std::string>& setCookies, const std::string& url);
  // Each cookie that server sets, as a Set-Cookie value, with the server's address.
  void SetCookieHandler(std::function<void(const std::string&, const std::string&)> handler) {
    m_cookieHandler = std::move(handler);
  }

  // The character set of pages that name none, from the next page on; empty: the engine's.
  void SetPageEncoding(const std::string& name);

  // The view's widget, or null before the first navigation and when the view cannot be made.
  QWidget* View() const { return m_pView ? m_pView->Widget() : nullptr; }
  // Why the view could not be made (UTF-8); empty while nothing failed.
  const std::string& ViewError() const { return m_strViewError; }

  // The address the view is sent to for `url` (native text).
  static QUrl AddressToUrl(const std::string& url);
  // The same address as the server is to get it, its query byte for byte as given (escapes
  // kept); it differs from AddressToUrl's encoded form where QUrl would undo an escape.
  static QByteArray ExactAddress(const std::string& url);

 signals:
  // Back (2) or Forward (1) became possible or impossible.
  void CommandStateChange(int command, bool enable);
  // A navigation found no view to load the page in: the web view plugin cannot be loaded.
  void ViewUnavailable();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  platform::IWebView* EnsureView();

  std::unique_ptr<platform::IWebView> m_pView;
  std::string m_strViewError;
  // The extra headers, kept for a view made later.
  std::vector<platform::IWebView::Header> m_headers;
  QUrl m_headersTarget;
  QByteArray m_pageEncoding;
  std::vector<QByteArray> m_cookies;
  QUrl m_cookiesTarget;
  std::function<void(const std::string&, const std::string&)> m_cookieHandler;
};

}  // namespace shell
