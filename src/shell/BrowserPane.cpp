/*
 * Hosts the web browser in a pane that paints a status text of its own while the browser is not
 * shown. ShowBrowser sets m_bShown, and painting, resizing and the choice of focus widget follow
 * that flag. The browser's signals update the history flags or, when there is no view, put the
 * reason into the status text. Create places the browser inside the pane and has to come before it
 * is used on screen.
 */
#include "shell/BrowserPane.h"

#include <QMouseEvent>
#include <QPainter>

#include "codec/TextCodec.h"
#include "platform/DrawEdge.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "shell/DialogBuilder.h"

namespace shell {

CBrowserPane::CBrowserPane() {
  setVisible(false);
  connect(&m_browser, &CWebBrowser::CommandStateChange, this,
          [this](int command, bool enable) { OnCommandStateChange(command, enable); });
  connect(&m_browser, &CWebBrowser::ViewUnavailable, this, [this] { OnViewUnavailable(); });
}

CBrowserPane::~CBrowserPane() = default;

bool CBrowserPane::Create(const QRect& rect, QWidget* parent, int id) {
  // A browser that already has this pane as parent marks an earlier Create, so a second call fails
  // and changes nothing.
  if (!parent || m_browser.parent() == this) return false;
  setParent(parent);
  setVisible(false);
  setGeometry(rect);
  SetControlId(this, id);
  // The right button belongs to the workspace's menu, not to a menu of Qt's own.
  setContextMenuPolicy(Qt::PreventContextMenu);
  setCursor(Qt::ArrowCursor);
  m_browser.setParent(this);
  SetControlId(&m_browser, ids::IDC_CUSTOM_GRID);
  // Empty for now; resizeEvent gives the browser the whole pane. m_bShown is still 0, so the
  // status text counts as showing until ShowBrowser is called.
  m_browser.setGeometry(QRect());
  m_browser.show();
  return true;
}

void CBrowserPane::ShowBrowser(int cmdShow) {
  // A recorded view error overrides every request, or a later SW_SHOW would cover the explanation
  // with an empty browser.
  if (!m_browser.ViewError().empty()) cmdShow = SW_HIDE;
  m_bShown = cmdShow == SW_SHOW ? 1 : 0;
  m_browser.setVisible(cmdShow != SW_HIDE);
  update();
}

void CBrowserPane::SetWindowText(const std::string& text) {
  m_strText = text;
  update();
}

std::string CBrowserPane::GetWindowText() const { return m_strText; }

QWidget* CBrowserPane::FocusWidget() {
  if (m_bShown && m_browser.View()) return m_browser.View();
  return this;
}

void CBrowserPane::Navigate(const std::string& url, const int* flags,
                            const std::string* targetFrame,
                            const std::vector<unsigned char>* postData,
                            const std::string* headers) {
  m_browser.Navigate(url, flags, targetFrame, postData, headers);
}

void CBrowserPane::SetRightButtonUpHook(std::function<void(const QPoint&)> hook) {
  m_rightButtonUp = std::move(hook);
}

void CBrowserPane::OnCommandStateChange(int command, bool enable) {
  // Other commands return without a signal. For these two, HistoryChanged is sent even when the
  // value stays the same.
  if (command == CWebBrowser::CSC_NAVIGATEFORWARD)
    m_bCanForward = enable ? 1 : 0;
  else if (command == CWebBrowser::CSC_NAVIGATEBACK)
    m_bCanBack = enable ? 1 : 0;
  else
    return;
  emit HistoryChanged();
}

void CBrowserPane::OnViewUnavailable() {
  // The error is converted first because the format and the pane's text are CP932, and Format
  // needs one encoding throughout.
  SetWindowText(
      res::Format(res::Text(res::TextId::ErrWebView), codec::Utf8ToCp932(m_browser.ViewError())));
  ShowBrowser(SW_HIDE);
}

void CBrowserPane::paintEvent(QPaintEvent*) {
  if (m_bShown) return;  // the browser covers the pane
  QPainter painter(this);
  const QRect client = rect();
  // Too low for the sunken edge and any text, so it gets a plain fill.
  if (client.height() <= 2) {
    painter.fillRect(client, palette().color(QPalette::Button));
    return;
  }
  const QRect inner = client.adjusted(platform::kEdgeWidth, platform::kEdgeWidth,
                                      -platform::kEdgeWidth, -platform::kEdgeWidth);
  painter.fillRect(inner, palette().color(QPalette::Light));
  platform::DrawEdge(painter, client, platform::Edge::Sunken, palette());
  // Left and top aligned, broken only at the text's own line ends.
  QString text = FromCp932(m_strText);
  // Pairs go first; replacing the single '\r' first would turn each "\r\n" into two line breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  painter.setPen(palette().color(QPalette::WindowText));
  // Lines are not wrapped, so the clip keeps long ones from running over the edge.
  painter.setClipRect(inner);
  painter.drawText(inner, Qt::AlignLeft | Qt::AlignTop, text);
}

void CBrowserPane::resizeEvent(QResizeEvent*) {
  m_browser.setGeometry(rect());
  if (!m_bShown) update();  // the status text follows the new size at once
}

void CBrowserPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) setFocus(Qt::MouseFocusReason);
  event->accept();
}

void CBrowserPane::mouseReleaseEvent(QMouseEvent* event) {
  // The hook may be unset, and calling an empty std::function throws.
  if (event->button() == Qt::RightButton && m_rightButtonUp)
    m_rightButtonUp(event->position().toPoint());
  event->accept();
}

}  // namespace shell
