#include "webview/WebEngineView.h"

#include <QAction>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include "webview/RequestHeaders.h"

namespace webview {
namespace {

// A text for a JavaScript string literal in a page of our own: ASCII, nothing that could end
// the literal or the script.
QString JsString(const QByteArray& ascii) {
  QString out = QStringLiteral("\"");
  for (char c : ascii) {
    if (c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c < 0x20)
      out += QStringLiteral("\\u%1").arg(static_cast<int>(static_cast<unsigned char>(c)), 4, 16,
                                          QLatin1Char('0'));
    else
      out += QLatin1Char(c);
  }
  return out + QLatin1Char('"');
}

}  // namespace

CWebEngineView::CWebEngineView(QWidget* parent)
    : QWebEngineView(parent),
      m_pHeaders(new CRequestHeaders(page())),
      m_engineEncoding(settings()->defaultTextEncoding()) {
  page()->setUrlRequestInterceptor(m_pHeaders);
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
  setHtml(QStringLiteral("<script>location.replace(%1)</script>").arg(JsString(exact)),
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
  m_pHeaders->Set(std::move(headers), target);
}

}  // namespace webview
