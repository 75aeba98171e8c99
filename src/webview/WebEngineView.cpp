#include "webview/WebEngineView.h"

#include <QAction>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "webview/CookieScope.h"
#include "webview/RequestHeaders.h"
#include "webview/WebEnginePage.h"

namespace webview {

CWebEngineView::CWebEngineView(QWidget* parent)
    : QWebEngineView(parent),
      m_pPage(new CWebEnginePage(this)),
      m_pCookies(new CCookieScope(m_pPage->profile()->cookieStore(), this)),
      m_engineEncoding(m_pPage->settings()->defaultTextEncoding()) {
  setPage(m_pPage);
  const QWebEnginePage::WebAction actions[] = {QWebEnginePage::Forward, QWebEnginePage::Back};
  const int commands[] = {1, 2};  // CSC_NAVIGATEFORWARD, CSC_NAVIGATEBACK
  for (int i = 0; i < 2; ++i) {
    QAction* action = pageAction(actions[i]);
    const int command = commands[i];
    connect(action, &QAction::changed, this, [this, action, command] {
      if (m_stateHandler) m_stateHandler(command, action->isEnabled());
    });
  }
}

CWebEngineView::~CWebEngineView() = default;

void CWebEngineView::Get(const QUrl& url, const QByteArray& exact) {
  if (exact == url.toEncoded()) {
    load(url);
    return;
  }
  // QUrl writes an escaped letter, digit or - . _ ~ back as the plain character, and every way
  // into the view takes a QUrl; a page of our own hands the exact text to the engine, which
  // keeps a query's escapes, and gives its place in the history to the page it loads.
  setHtml(QStringLiteral("<script>location.replace(%1)</script>").arg(JsStringLiteral(exact)),
          url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment));
}

void CWebEngineView::Post(const QUrl& url, const QByteArray& body,
                          const std::vector<Header>& headers) {
  QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
  request.setPostData(body);
  for (const Header& h : headers) request.setHeader(h.first, h.second);
  load(request);
}

void CWebEngineView::SetDefaultEncoding(const QByteArray& name) {
  settings()->setDefaultTextEncoding(name.isEmpty() ? m_engineEncoding : QString::fromLatin1(name));
}

void CWebEngineView::SetExtraHeaders(std::vector<Header> headers, const QUrl& target) {
  m_pPage->Headers().Set(std::move(headers), target);
}

}  // namespace webview

namespace webview {

void CWebEngineView::SetCookies(std::vector<QByteArray> setCookies, const QUrl& target) {
  m_pCookies->Set(std::move(setCookies), target);
}

void CWebEngineView::SetCookieHandler(CookieHandler handler) {
  m_pCookies->SetHandler(std::move(handler));
}

}  // namespace webview
