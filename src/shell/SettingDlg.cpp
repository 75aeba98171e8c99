#include "shell/SettingDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "exec/ExtraEnvironment.h"
#include "exec/MultipartForm.h"
#include "platform/DrawEdge.h"
#include "platform/Prompts.h"
#include "platform/QtFsText.h"
#include "res/DialogTemplates.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"

namespace shell {
namespace {

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The program filter with its texts kept. On Linux "*.*" would only match names with a dot
// and hide programs such as /usr/bin/perl, so the all-files pattern becomes "*".
std::string ProgramFilter() {
  const std::string& filter = res::TextUtf8(res::TextId::ProgramFilter);
  std::string out;
  size_t field = 0, start = 0;
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    std::string part = filter.substr(start, bar - start);
    if (field % 2 == 1 && part == "*.*") part = "*";
    out += part;
    if (bar < filter.size()) out += '|';
    start = bar + 1;
    ++field;
  }
  return out;
}

}  // namespace

CSettingDlg::CSettingDlg() { setVisible(false); }

CSettingDlg::~CSettingDlg() = default;

bool CSettingDlg::Create(int templateId, QWidget* parent) {
  const res::DialogTemplate* tmpl = res::FindDialogTemplate(templateId);
  if (!tmpl || !parent || m_builder.Template()) return false;
  setParent(parent);
  setVisible(tmpl->nStyle & res::kVisible);
  // The controls sit at their template places in the client area, inside the sunken client
  // edge; the client area scrolls when the pane is smaller than the template. The pane's
  // edges show through the scroll area, which paints nothing itself.
  m_nEdge = (tmpl->nStyle & res::kClientEdge) ? platform::kEdgeWidth : 0;
  m_pScroll = new QScrollArea(this);
  m_pScroll->setFrameShape(QFrame::NoFrame);
  m_pScroll->setFocusPolicy(Qt::NoFocus);
  m_pScroll->viewport()->setAutoFillBackground(false);
  auto* client = new QWidget;
  if (!m_builder.Build(*tmpl, client)) {
    delete client;
    return false;
  }
  client->resize(m_builder.ClientSize());
  m_pScroll->setWidget(client);
  client->setAutoFillBackground(false);
  resize(sizeHint());

  m_cbMethod = m_builder.ControlAs<QComboBox>(ids::IDC_SET_METHOD);
  if (!m_cbMethod) return false;
  m_cbMethod->insertItem(0, FromCp932(res::Text(res::TextId::MethodGet)));
  m_cbMethod->insertItem(1, FromCp932(res::Text(res::TextId::MethodPost)));
  m_cbMethod->setCurrentIndex(0);

  for (int id : {ids::IDC_SET_COMMAND, ids::IDC_SET_ROOTDIR, ids::IDC_SET_SERVER}) {
    auto* edit = m_builder.ControlAs<QLineEdit>(id);
    if (!edit) return false;
    // textChanged, not textEdited: programmatic changes recompose too.
    connect(edit, &QLineEdit::textChanged, this, [this] { OnKeyFieldChange(); });
  }
  auto* browseProgram = m_builder.ControlAs<QPushButton>(ids::IDC_SET_BROWSE_PROGRAM);
  auto* browseRoot = m_builder.ControlAs<QPushButton>(ids::IDC_SET_BROWSE_ROOT);
  if (!browseProgram || !browseRoot) return false;
  connect(browseProgram, &QPushButton::clicked, this, [this] { OnBrowseProgram(); });
  connect(browseRoot, &QPushButton::clicked, this, [this] { OnBrowseRoot(); });
  if (auto* browseUpload = m_builder.ControlAs<QPushButton>(ids::IDC_SET_BROWSE_UPLOAD)) {
    const QString tip = FromCp932(res::Text(res::TextId::SetBrowseUpload));
    browseUpload->setToolTip(tip);
    browseUpload->setAccessibleName(tip);
    connect(browseUpload, &QPushButton::clicked, this, [this] { OnBrowseUpload(); });
  }

  // Key presses first go to the frame's accelerators: filter every control that can have the
  // focus (the pane itself never does, so a key the field passes up is not seen twice).
  for (QWidget* w : m_builder.Controls())
    if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(this);
  return true;
}

std::string CSettingDlg::GetField(int id, const ToBytes& toBytes) const {
  QWidget* w = m_builder.Control(id);
  if (!w || id == res::IDC_STATIC) return {};
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return toBytes(edit->text());
  if (auto* combo = qobject_cast<QComboBox*>(w)) return toBytes(combo->currentText());
  if (auto* text = qobject_cast<QPlainTextEdit*>(w))
    return ReplaceAll(toBytes(text->toPlainText()), "\n", "\r\n");
  if (auto* box = qobject_cast<QCheckBox*>(w)) return box->isChecked() ? "1" : "0";
  return {};
}

void CSettingDlg::SetField(int id, const std::string& text, const FromBytes& fromBytes) {
  QWidget* w = m_builder.Control(id);
  if (!w || id == res::IDC_STATIC) return;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(fromBytes(text));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A drop-down list only takes a text it holds.
    const int index = combo->findText(fromBytes(text), Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
    plain->setPlainText(fromBytes(ReplaceAll(text, "\r\n", "\n")));
  } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
    box->setChecked(!text.empty() && text != "0");
  }
}

std::string CSettingDlg::GetFieldText(int id) const {
  return GetField(id, [](const QString& t) { return ToCp932(t); });
}

void CSettingDlg::SetFieldText(int id, const std::string& text) {
  SetField(id, text, [](const std::string& t) { return FromCp932(t); });
}

std::string CSettingDlg::GetFieldNative(int id) const {
  return GetField(id, [](const QString& t) { return platform::QStringToFs(t); });
}

void CSettingDlg::SetFieldNative(int id, const std::string& text) {
  SetField(id, text, [](const std::string& t) { return platform::FsToQString(t); });
}

void CSettingDlg::SetRecomposeCallback(std::function<void()> recompose) {
  m_recompose = std::move(recompose);
}

QWidget* CSettingDlg::FirstField() {
  const std::vector<QWidget*>& order = m_builder.TabOrder();
  return order.empty() ? static_cast<QWidget*>(this) : order.front();
}

void CSettingDlg::SetScriptUtf8Query(std::function<bool()> isUtf8) {
  m_scriptIsUtf8 = std::move(isUtf8);
}

void CSettingDlg::SetAcceleratorHook(std::function<bool(QKeyEvent*)> hook) {
  m_acceleratorHook = std::move(hook);
}

void CSettingDlg::OnKeyFieldChange() {
  if (m_recompose) m_recompose();
}

void CSettingDlg::OnBrowseProgram() {
  platform::PathDialogRequest request;
  request.kind = platform::PathDialogRequest::OpenFile;
  request.strFilter = ProgramFilter();
  // No default extension: programs here have none, and one would be added to a typed name.
  request.strDefaultExt.clear();
  if (!platform::Prompts().PathDialog(request) || request.strPath.empty()) return;
  SetFieldNative(ids::IDC_SET_COMMAND, request.strPath.Bytes());
}

void CSettingDlg::OnBrowseRoot() {
  platform::PathDialogRequest request;
  request.kind = platform::PathDialogRequest::Folder;
  if (!platform::Prompts().PathDialog(request) || request.strPath.empty()) return;
  SetFieldNative(ids::IDC_SET_ROOTDIR, request.strPath.Bytes());
}

// The chosen file goes in as a line of its own at the end of the stream.
void CSettingDlg::OnBrowseUpload() {
  platform::PathDialogRequest request;
  request.kind = platform::PathDialogRequest::OpenFile;
  request.strDefaultExt.clear();
  if (!platform::Prompts().PathDialog(request) || request.strPath.empty()) return;
  std::string stream = GetFieldNative(ids::IDC_SET_STREAM);
  if (!stream.empty() && !stream.ends_with("\r\n")) stream += "\r\n";
  SetFieldNative(ids::IDC_SET_STREAM,
                 stream + exec::CMultipartForm::FileLine(request.strPath.Bytes()));
}

QSize CSettingDlg::sizeHint() const {
  if (!m_pScroll || !m_pScroll->widget()) return QWidget::sizeHint();
  return m_pScroll->widget()->size() + QSize(2 * m_nEdge, 2 * m_nEdge);
}

void CSettingDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_pScroll) m_pScroll->setGeometry(rect().adjusted(m_nEdge, m_nEdge, -m_nEdge, -m_nEdge));
}

bool CSettingDlg::CheckExtraEnvironment() {
  const bool utf8 = m_scriptIsUtf8 && m_scriptIsUtf8();
  const exec::ExtraEnvironment extra = exec::ParseExtraEnvironment(
      utf8 ? GetFieldNative(ids::IDC_SET_EXTRAENV) : GetFieldText(ids::IDC_SET_EXTRAENV));
  if (extra.refused.empty()) return true;
  platform::Prompts().MessageBox(
      exec::DescribeRefused(extra.refused, utf8 ? codec::TextCode::Utf8 : codec::TextCode::Cp932),
      res::LoadStringUtf8(ids::IDS_TITLE), platform::MB_ICONEXCLAMATION);
  return false;
}

bool CSettingDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && m_acceleratorHook)
    m_pCarriedOut = m_acceleratorHook(static_cast<QKeyEvent*>(event)) ? event : nullptr;
  // Leaving the extra environment: its bad lines are named at once. Not when only the window
  // lost the focus, and not from inside the focus change itself.
  if (event->type() == QEvent::FocusOut && watched == Control(ids::IDC_SET_EXTRAENV)) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      QTimer::singleShot(0, this, [this] { CheckExtraEnvironment(); });
  }
  // A field reached from the keyboard is scrolled into view, the whole of it where it fits.
  if (event->type() == QEvent::FocusIn && m_pScroll && m_pScroll->widget() &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
    if (auto* w = qobject_cast<QWidget*>(watched)) {
      const QRect r(w->mapTo(m_pScroll->widget(), QPoint(0, 0)), w->size());
      m_pScroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1,
                               r.height() / 2 + 1);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void CSettingDlg::keyPressEvent(QKeyEvent* event) {
  // A field that has no use for the key passes it up. Past this pane the frame would take it
  // for a key of its own and carry the command out again once the command has moved the
  // focus out of the pane (F5 would start a second run and break the first one off).
  const bool carriedOut = event == m_pCarriedOut;
  m_pCarriedOut = nullptr;
  if (carriedOut) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool CSettingDlg::focusNextPrevChild(bool next) {
  const std::vector<QWidget*>& order = m_builder.TabOrder();
  const int count = static_cast<int>(order.size());
  int current = -1;
  for (int i = 0; i < count; ++i)
    if (order[i]->hasFocus()) current = i;
  if (current < 0) return QWidget::focusNextPrevChild(next);
  for (int step = 1; step < count; ++step) {
    QWidget* w = order[(current + (next ? step : count - step)) % count];
    if (w->isEnabled() && w->isVisible()) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

void CSettingDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect r = rect();
  const res::DialogTemplate* tmpl = m_builder.Template();
  if (tmpl && (tmpl->nStyle & res::kClientEdge))
    r = platform::DrawEdge(painter, r, platform::Edge::Sunken, palette());
  platform::DrawEdge(painter, r, platform::Edge::Raised, palette());
}

}  // namespace shell
