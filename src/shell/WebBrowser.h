// The embedded web browser: a thin wrapper whose operations drive the web view. The view (and
// with it the web engine's helper processes) is made on the first operation that loads a
// page, so a program that never shows a page never starts the engine.
#pragma once

#include <QByteArray>
#include <QUrl>
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QWebEngineView;

namespace shell {

class CRequestHeaders;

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

  // Extra headers (CP932 names and values) for the requests to the server of the next
  // navigation to `url`; an empty list sends none.
  void SetRequestHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& url);

  // The view, or null before the first navigation.
  QWebEngineView* View() const { return m_pView; }

  // The address the view is sent to for `url` (native text).
  static QUrl AddressToUrl(const std::string& url);
  // The same address as the server is to get it, its query byte for byte as given (escapes
  // kept); it differs from AddressToUrl's encoded form where QUrl would undo an escape.
  static QByteArray ExactAddress(const std::string& url);

 signals:
  // Back (2) or Forward (1) became possible or impossible.
  void CommandStateChange(int command, bool enable);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWebEngineView* EnsureView();

  QWebEngineView* m_pView = nullptr;
  CRequestHeaders* m_pHeaders = nullptr;  // a child; the view's page asks it
};

}  // namespace shell
