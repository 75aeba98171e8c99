/*
 * Turns the program's addresses, post data, headers and cookies into Qt types and hands them to a
 * web view made on demand. Navigate is the one path that creates the view, through EnsureView; the
 * other operations act on a view that exists already. Headers, cookies and page encoding are
 * stored in members first and passed on at once if there is a view, otherwise when EnsureView
 * makes it. Addresses go through WithScheme, so the parsed and the exact form start from the same
 * text.
 */
#include "shell/WebBrowser.h"

#include <QByteArray>
#include <QRegularExpression>

#include "codec/PercentEncode.h"
#include "codec/TextCodec.h"
#include "platform/WebViewLoader.h"
#include "res/Config.h"

namespace shell {
namespace {

// "scheme:" at the start, not "host:port".
bool HasScheme(const QString& address) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
  return scheme.match(address).hasMatch();
}

// The address as text: UTF-8 as it is, a name's byte that is no UTF-8 already escaped, so
// that it reaches the server as that byte.
QString WithScheme(const std::string& url) {
  std::string text;
  // Walks the text one character at a time. A width of 0 marks a byte that starts no valid UTF-8
  // character, such as a lone 0x93, which becomes "%93"; fromStdString would otherwise replace it
  // and lose its value.
  for (size_t i = 0; i < url.size();) {
    char32_t cp = 0;
    const size_t width = codec::Utf8CharAt(url, i, cp);
    if (width == 0) {
      codec::AppendPercentEncoded(std::string_view(url).substr(i++, 1), codec::kKeepNone, text);
    } else {
      text.append(url, i, width);
      i += width;
    }
  }
  QString address = QString::fromStdString(text).trimmed();
  if (!HasScheme(address)) address.prepend(QStringLiteral("http://"));
  return address;
}

// The query as typed: every escape kept, only what a URL cannot carry (blanks, controls,
// characters beyond ASCII as UTF-8) escaped.
QByteArray EncodeQueryAsTyped(const QString& query) {
  const QByteArray utf8 = query.toUtf8();
  return QByteArray::fromStdString(codec::PercentEncode(
      std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), codec::kQueryKeep));
}

}  // namespace

CWebBrowser::CWebBrowser(QWidget* parent) : QWidget(parent) {}

CWebBrowser::~CWebBrowser() = default;

QUrl CWebBrowser::AddressToUrl(const std::string& url) {
  // Tolerant: the form data arrives percent-encoded already and stays as it is.
  return QUrl(WithScheme(url), QUrl::TolerantMode);
}

QByteArray CWebBrowser::ExactAddress(const std::string& url) {
  const QString address = WithScheme(url);
  const QUrl parsed(address, QUrl::TolerantMode);
  const qsizetype mark = address.indexOf(QLatin1Char('?'));
  if (mark < 0 || !parsed.isValid()) return parsed.toEncoded();
  const qsizetype hash = address.indexOf(QLatin1Char('#'), mark);
  QByteArray out = parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toEncoded();
  out += '?';
  out += EncodeQueryAsTyped(address.mid(mark + 1, hash < 0 ? -1 : hash - mark - 1));
  if (parsed.hasFragment()) out += '#' + parsed.fragment(QUrl::FullyEncoded).toUtf8();
  return out;
}

platform::IWebView* CWebBrowser::EnsureView() {
  // A stored error ends the attempts: after one failure each later call returns null without
  // trying to load the view again.
  if (m_pView || !m_strViewError.empty()) return m_pView.get();
  std::string error;
  m_pView = platform::CreateWebView(this, error);
  if (!m_pView) {
    // The text must not stay empty, because a non-empty error is what marks the failure for the
    // check above.
    m_strViewError = error.empty() ? std::string("no web view") : error;
    return nullptr;
  }
  // Hands over what the setters stored before there was a view; this happens before Navigate loads
  // the first page, so that page already gets it.
  m_pView->SetExtraHeaders(m_headers, m_headersTarget);
  m_pView->SetDefaultEncoding(m_pageEncoding);
  m_pView->SetCookies(m_cookies, m_cookiesTarget);
  // The member is looked up when a cookie arrives, so a handler set or replaced after the view was
  // made still takes effect.
  m_pView->SetCookieHandler([this](const QByteArray& setCookie, const QUrl& server) {
    if (m_cookieHandler) m_cookieHandler(setCookie.toStdString(), server.toString().toStdString());
  });
  m_pView->SetStateHandler(
      [this](int command, bool enable) { emit CommandStateChange(command, enable); });
  QWidget* view = m_pView->Widget();
  // Creating the view sends this widget no resize event, so the first size is set here and
  // resizeEvent follows later changes.
  view->setGeometry(rect());
  view->show();
  return m_pView.get();
}

void CWebBrowser::GoBack() {
  if (m_pView) m_pView->Back();
}

void CWebBrowser::GoForward() {
  if (m_pView) m_pView->Forward();
}

void CWebBrowser::GoHome() { Navigate(config::kHomePageUrl); }

void CWebBrowser::Navigate(const std::string& url, const int*, const std::string*,
                           const std::vector<unsigned char>* postData, const std::string* headers) {
  platform::IWebView* view = EnsureView();
  if (!view) {
    emit ViewUnavailable();  // at every navigation, for the status text it replaces
    return;
  }
  const QUrl address = AddressToUrl(url);
  if (!postData) {
    view->Get(address, ExactAddress(url));
    return;
  }
  std::vector<platform::IWebView::Header> list;
  if (headers) {
    // Trimming also removes the CR of CR LF line ends. The first colon divides name from value, so
    // "A: b:c" gives "A" and "b:c"; blank lines and lines without a name are skipped.
    for (const QByteArray& line : QByteArray::fromStdString(*headers).split('\n')) {
      const QByteArray trimmed = line.trimmed();
      const qsizetype colon = trimmed.indexOf(':');
      if (colon <= 0) continue;
      list.emplace_back(trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed());
    }
  }
  view->Post(address,
             QByteArray(reinterpret_cast<const char*>(postData->data()),
                        static_cast<qsizetype>(postData->size())),
             list);
}

void CWebBrowser::SetRequestHeaders(const std::vector<std::pair<std::string, std::string>>& headers,
                                    const std::string& url) {
  m_headers.clear();
  for (const auto& [name, value] : headers)
    m_headers.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  m_headersTarget = AddressToUrl(url);
  if (m_pView) m_pView->SetExtraHeaders(m_headers, m_headersTarget);
}

void CWebBrowser::SetCookies(const std::vector<std::string>& setCookies, const std::string& url) {
  m_cookies.clear();
  for (const std::string& line : setCookies) m_cookies.push_back(QByteArray::fromStdString(line));
  m_cookiesTarget = url.empty() ? QUrl() : AddressToUrl(url);
  if (m_pView) m_pView->SetCookies(m_cookies, m_cookiesTarget);
}

void CWebBrowser::SetPageEncoding(const std::string& name) {
  m_pageEncoding = QByteArray::fromStdString(name);
  if (m_pView) m_pView->SetDefaultEncoding(m_pageEncoding);
}

void CWebBrowser::Stop() {
  if (m_pView) m_pView->Stop();
}

void CWebBrowser::Refresh() {
  if (m_pView) m_pView->Reload();
}

void CWebBrowser::resizeEvent(QResizeEvent*) {
  if (m_pView) m_pView->Widget()->setGeometry(rect());
}

}  // namespace shell
