// The web view of the plugin: a Qt WebEngine view with the program's extra request headers,
// its exact GET addresses and its Back and Forward reports.
#pragma once

#include <QWebEngineView>

#include "platform/IWebView.h"

namespace webview {

class CCookieScope;
class CWebEnginePage;

class CWebEngineView : public QWebEngineView, public platform::IWebView {
  Q_OBJECT

 public:
  explicit CWebEngineView(QWidget* parent);
  ~CWebEngineView() override;

  QWidget* Widget() override { return this; }
  void Get(const QUrl& url, const QByteArray& exact) override;
  void Post(const QUrl& url, const QByteArray& body, const std::vector<Header>& headers) override;
  void Back() override { back(); }
  void Forward() override { forward(); }
  void Stop() override { stop(); }
  void Reload() override { reload(); }
  void SetExtraHeaders(std::vector<Header> headers, const QUrl& target) override;
  void SetStateHandler(StateHandler handler) override { m_stateHandler = std::move(handler); }
  void SetCookies(std::vector<QByteArray> setCookies, const QUrl& target) override;
  void SetCookieHandler(CookieHandler handler) override;
  void SetDefaultEncoding(const QByteArray& name) override;

 private:
  CWebEnginePage* m_pPage;   // a child of this view
  CCookieScope* m_pCookies;  // a child of this view
  StateHandler m_stateHandler;
  QString m_engineEncoding;  // the engine's own default
};

}  // namespace webview
