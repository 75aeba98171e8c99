#include "webview/WebEnginePage.h"

#include <QTimer>
#include <QWebEngineScript>

#include "webview/RequestHeaders.h"

namespace webview {

QString JsStringLiteral(const QByteArray& ascii) {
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

CWebEnginePage::CWebEnginePage(QObject* parent)
    : QWebEnginePage(parent), m_pHeaders(new CRequestHeaders(this)) {
  setUrlRequestInterceptor(m_pHeaders);
}

bool CWebEnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type,
                                             bool isMainFrame) {
  if (!isMainFrame) return true;  // a frame's requests never carry the headers
  if (type == NavigationTypeRedirect && m_pHeaders->Carrying()) {
    // The engine would follow this redirect with the headers the request before it carried.
    // To another server it is stopped before it goes out, and the address loaded afresh, as a
    // GET (the engine does not say which status it follows), without the headers.
    if (m_pHeaders->ForServer(url)) return true;
    m_pHeaders->NavigationStarted();  // this one ends here
    const bool replace = m_bReplaces;
    QTimer::singleShot(0, this, [this, url, replace] { LoadInstead(url, replace); });
    return false;
  }
  // A navigation that starts here; "redirect" is then a page's own (location.replace, a
  // refresh), which takes the page's place.
  m_pHeaders->NavigationStarted();
  m_bReplaces = type == NavigationTypeRedirect || type == NavigationTypeReload;
  return true;
}

void CWebEnginePage::LoadInstead(const QUrl& url, bool replace) {
  if (!replace) {
    load(url);
    return;
  }
  // The page that asked (the view's own page for an exact address among them) is still shown.
  runJavaScript(QStringLiteral("location.replace(%1)").arg(JsStringLiteral(url.toEncoded())),
                QWebEngineScript::ApplicationWorld);
}

}  // namespace webview
