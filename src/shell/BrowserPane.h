// The Browser pane: the embedded web browser, and a status text of its own painted while the
// browser is hidden (for instance the request to save the script first).
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "shell/WebBrowser.h"
#include "workspace/IBrowserPane.h"

namespace shell {

class CBrowserPane : public QWidget, public workspace::IBrowserPane {
  Q_OBJECT

 public:
  CBrowserPane();
  ~CBrowserPane() override;

  // Makes the pane a hidden child of `parent` at `rect` with control id `id`, and the embedded
  // browser inside it (id 32827, shown, blank). False when it cannot be made.
  bool Create(const QRect& rect, QWidget* parent, int id);

  QWidget* Widget() override { return this; }

  // m_bShown becomes 1 for SW_SHOW and 0 otherwise; the browser is visible unless `cmdShow`
  // is SW_HIDE. Without a web view (it could not be loaded) the browser stays hidden, and the
  // status text, which then says why, stays.
  void ShowBrowser(int cmdShow) override;

  // The status text (CP932), painted while the browser is hidden.
  void SetWindowText(const std::string& text) override;
  std::string GetWindowText() const override;
  // Where the keyboard focus belongs: the page, or the pane itself while its status text shows.
  QWidget* FocusWidget() override;

  void Navigate(const std::string& url, const int* flags = nullptr,
                const std::string* targetFrame = nullptr,
                const std::vector<unsigned char>* postData = nullptr,
                const std::string* headers = nullptr) override;
  void SetRequestHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& url) override {
    m_browser.SetRequestHeaders(headers, url);
  }
  void SetPageEncoding(const std::string& name) override { m_browser.SetPageEncoding(name); }
  void SetCookies(const std::vector<std::string>& setCookies, const std::string& url) override {
    m_browser.SetCookies(setCookies, url);
  }
  void SetCookieHandler(
      std::function<void(const std::string& setCookie, const std::string& url)> handler) override {
    m_browser.SetCookieHandler(std::move(handler));
  }
  void GoBack() { m_browser.GoBack(); }
  void GoForward() { m_browser.GoForward(); }
  void GoHome() { m_browser.GoHome(); }
  void Stop() { m_browser.Stop(); }
  void Refresh() { m_browser.Refresh(); }

  // A right-button release on the pane itself, with the point in the pane's coordinates; the
  // workspace opens its context menu there.
  void SetRightButtonUpHook(std::function<void(const QPoint&)> hook) override;

  CWebBrowser m_browser;
  int m_bShown = 0;
  int m_bCanForward = 0;
  int m_bCanBack = 0;

 signals:
  // m_bCanBack or m_bCanForward has been set by the browser's report.
  void HistoryChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void OnCommandStateChange(int command, bool enable);
  void OnViewUnavailable();

  std::string m_strText;
  std::function<void(const QPoint&)> m_rightButtonUp;
};

}  // namespace shell
