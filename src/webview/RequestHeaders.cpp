/*
 * Keeps one header list with one server origin, and adds the list to each intercepted request
 * whose scheme, host and port match that origin.
 */
#include "webview/RequestHeaders.h"

#include <QWebEngineUrlRequestInfo>

namespace webview {
namespace {

QUrl OriginOf(const QUrl& url) {
  return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                      QUrl::RemoveUserInfo);
}

bool SameServer(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host() == b.host() &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

}  // namespace

CRequestHeaders::CRequestHeaders(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

void CRequestHeaders::Set(std::vector<Header> headers, const QUrl& target) {
  m_headers = std::move(headers);
  m_origin = OriginOf(target);
}

void CRequestHeaders::interceptRequest(QWebEngineUrlRequestInfo& info) {
  if (m_headers.empty() || !SameServer(info.requestUrl(), m_origin)) return;
  for (const Header& h : m_headers) info.setHttpHeader(h.first, h.second);
}

}  // namespace webview
