#include "shell/WebBrowser.h"

#include <QAction>
#include <QByteArray>
#include <QRegularExpression>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "res/Config.h"
#include "shell/DialogBuilder.h"

namespace shell {
namespace {

// "scheme:" at the start, not "host:port".
bool HasScheme(const QString& address) {
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:(?!\\d)"));
  return scheme.match(address).hasMatch();
}

}  // namespace

CWebBrowser::CWebBrowser(QWidget* parent) : QWidget(parent) {}

CWebBrowser::~CWebBrowser() = default;

QUrl CWebBrowser::AddressToUrl(const std::string& url) {
  QString address = FromCp932(url).trimmed();
  if (!HasScheme(address)) address.prepend(QStringLiteral("http://"));
  // Tolerant: the form data arrives percent-encoded already and stays as it is.
  return QUrl(address, QUrl::TolerantMode);
}

QWebEngineView* CWebBrowser::EnsureView() {
  if (m_pView) return m_pView;
  m_pView = new QWebEngineView(this);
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
    view->load(address);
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
