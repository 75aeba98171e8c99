#include "shell/WebBrowser.h"

#include <QAction>
#include <QByteArray>
#include <QRegularExpression>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "platform/TextCodec.h"
#include "res/Config.h"
#include "shell/DialogBuilder.h"
#include "shell/RequestHeaders.h"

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
  for (size_t i = 0; i < url.size();) {
    char32_t cp = 0;
    const size_t width = platform::Utf8CharAt(url, i, cp);
    if (width == 0) {
      static const char kHex[] = "0123456789ABCDEF";
      const unsigned char b = static_cast<unsigned char>(url[i++]);
      text += {'%', kHex[b >> 4], kHex[b & 15]};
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
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray out;
  for (char ch : query.toUtf8()) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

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

CWebBrowser::CWebBrowser(QWidget* parent)
    : QWidget(parent), m_pHeaders(new CRequestHeaders(this)) {}

CWebBrowser::~CWebBrowser() {
  delete m_pView;  // before the headers its page asks
}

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

QWebEngineView* CWebBrowser::EnsureView() {
  if (m_pView) return m_pView;
  m_pView = new QWebEngineView(this);
  m_pView->page()->setUrlRequestInterceptor(m_pHeaders);
  m_pView->setGeometry(rect());
  const QWebEnginePage::WebAction actions[] = {QWebEnginePage::Forward, QWebEnginePage::Back};
  const int commands[] = {CSC_NAVIGATEFORWARD, CSC_NAVIGATEBACK};
  for (int i = 0; i < 2; ++i) {
    QAction* action = m_pView->pageAction(actions[i]);
    const int command = commands[i];
    connect(action, &QAction::changed, this,
            [this, action, command] { emit CommandStateChange(command, action->isEnabled()); });
  }
  m_pView->show();
  return m_pView;
}

void CWebBrowser::GoBack() {
  if (m_pView) m_pView->back();
}

void CWebBrowser::GoForward() {
  if (m_pView) m_pView->forward();
}

void CWebBrowser::GoHome() { Navigate(config::kHomePageUrl); }

void CWebBrowser::Navigate(const std::string& url, const int*, const std::string*,
                           const std::vector<unsigned char>* postData,
                           const std::string* headers) {
  QWebEngineView* view = EnsureView();
  const QUrl address = AddressToUrl(url);
  if (!postData) {
    const QByteArray exact = ExactAddress(url);
    if (exact == address.toEncoded()) {
      view->load(address);
      return;
    }
    // QUrl writes an escaped letter, digit or - . _ ~ back as the plain character, and every
    // way into the view takes a QUrl; a page of our own hands the exact text to the engine,
    // which keeps a query's escapes, and gives its place in the history to the page it loads.
    view->setHtml(QStringLiteral("<script>location.replace(%1)</script>").arg(JsString(exact)),
                  address.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment));
    return;
  }
  QWebEngineHttpRequest request(address, QWebEngineHttpRequest::Post);
  request.setPostData(QByteArray(reinterpret_cast<const char*>(postData->data()),
                                 static_cast<qsizetype>(postData->size())));
  if (headers) {
    for (const QByteArray& line : QByteArray::fromStdString(*headers).split('\n')) {
      const QByteArray trimmed = line.trimmed();
      const qsizetype colon = trimmed.indexOf(':');
      if (colon <= 0) continue;
      request.setHeader(trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed());
    }
  }
  view->load(request);
}

void CWebBrowser::SetRequestHeaders(
    const std::vector<std::pair<std::string, std::string>>& headers, const std::string& url) {
  std::vector<CRequestHeaders::Header> list;
  for (const auto& [name, value] : headers)
    list.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
  m_pHeaders->Set(std::move(list), AddressToUrl(url));
}

void CWebBrowser::Stop() {
  if (m_pView) m_pView->stop();
}

void CWebBrowser::Refresh() {
  if (m_pView) m_pView->reload();
}

void CWebBrowser::resizeEvent(QResizeEvent*) {
  if (m_pView) m_pView->setGeometry(rect());
}

}  // namespace shell
