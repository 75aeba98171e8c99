// What the workspace window needs of its Browser pane. The pane is a window of the shell; the
// main frame hands the workspace a factory that makes it (IPaneFactory).
#pragma once

#include <QPoint>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace workspace {

class IBrowserPane {
 public:
  enum { SW_HIDE = 0, SW_SHOW = 5 };

  virtual ~IBrowserPane() = default;

  // The pane's window.
  virtual QWidget* Widget() = 0;
  // Shows (any command but SW_HIDE) or hides the embedded browser; SW_SHOW marks it shown.
  virtual void ShowBrowser(int cmdShow) = 0;
  // The status text (CP932), painted while the browser is hidden.
  virtual void SetWindowText(const std::string& text) = 0;
  virtual std::string GetWindowText() const = 0;
  // Where the keyboard focus belongs: the page, or the pane while its status text shows.
  virtual QWidget* FocusWidget() = 0;
  // Sends the embedded browser to `url` (native text); post data makes a POST.
  virtual void Navigate(const std::string& url, const int* flags, const std::string* targetFrame,
                        const std::vector<unsigned char>* postData, const std::string* headers) = 0;
  // Extra headers (CP932) for the requests to the server of `url`.
  virtual void SetRequestHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                                 const std::string& url) = 0;
  // With `url` (native text) given, the browser keeps and sends cookies for the server of `url`
  // only, starting from `setCookies` (Set-Cookie values for it) in place of what it held; with
  // none, the web engine keeps its own cookies as any browser does (those carried in before gone).
  virtual void SetCookies(const std::vector<std::string>& setCookies, const std::string& url) = 0;
  // Told of each cookie that server sets: a Set-Cookie value and the server's address.
  virtual void SetCookieHandler(
      std::function<void(const std::string& setCookie, const std::string& url)> handler) = 0;
  // The character set (an IANA name) of pages that name none; empty: the web engine's own.
  virtual void SetPageEncoding(const std::string& name) = 0;
  // A right-button release on the pane itself, with the point in the pane's coordinates.
  virtual void SetRightButtonUpHook(std::function<void(const QPoint&)> hook) = 0;
};

}  // namespace workspace
