#include "webview/RequestHeaders.h"

#include <QWebEngineUrlRequestInfo>

namespace webview {
namespace {

QUrl OriginOf(const QUrl& url) {
  return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                      QUrl::RemoveUserInfo);
}

int PortOf(const QUrl& url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

}  // namespace

CRequestHeaders::CRequestHeaders(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}

void CRequestHeaders::Set(std::vector<Header> headers, const QUrl& target) {
  m_headers = std::move(headers);
  m_origin = OriginOf(target);
}

bool CRequestHeaders::ForServer(const QUrl& url) const {
  return !m_headers.empty() && url.scheme() == m_origin.scheme() && url.host() == m_origin.host() &&
         PortOf(url) == PortOf(m_origin);
}

void CRequestHeaders::interceptRequest(QWebEngineUrlRequestInfo& info) {
  // Only a main-frame navigation: the page learns of its redirects before it follows them
  // (CWebEnginePage); a subresource's or a frame's redirect would take the headers along.
  if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
      !ForServer(info.requestUrl()))
    return;
  for (const Header& h : m_headers) info.setHttpHeader(h.first, h.second);
  m_bCarrying = true;
}

}  // namespace webview
