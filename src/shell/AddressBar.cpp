/*
 * Builds a bar with a text field and an editable size list, and turns Enter or a list choice into
 * calls on the frame. An event filter on the controls records which one last took the focus, and
 * Enter is routed by that record. Create has to run first, because it stores the frame and
 * installs the filters and the connection.
 */
#include "shell/AddressBar.h"

#include <QKeyEvent>
#include <QPainter>

#include <climits>

#include "platform/QtFsText.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "shell/DialogBuilder.h"
#include "shell/UiText.h"
#include "workspace/IFrameWindow.h"

namespace shell {

// The controls are members and also Qt children of the bar. Members are destroyed before the
// QWidget base, so they have left its child list before it deletes what remains there.
CAddressBar::CAddressBar() : m_edit(this), m_combo(this) {}

CAddressBar::~CAddressBar() {
  // The controls go before the bar; they must not report to it on their way.
  m_edit.removeEventFilter(this);
  m_combo.removeEventFilter(this);
  // Null until Create has run.
  if (m_pComboEdit) m_pComboEdit->removeEventFilter(this);
}

bool CAddressBar::Create(workspace::IFrameWindow* frame, QWidget* parent, const QRect& rect,
                         int id) {
  if (!parent) return false;
  m_strClass = "MorvaneAddressBar";
  m_pFrame = frame;
  m_rcDefault = rect;
  setParent(parent);
  setObjectName(QString::number(id));
  SetControlId(this, id);
  setGeometry(rect);
  setMinimumSize(rect.size());
  setFixedHeight(rect.height());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  hide();

  m_font.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("sans-serif")});
  m_font.setPixelSize(12);
  m_font.setWeight(QFont::Normal);

  m_edit.setObjectName(QString::number(ids::IDC_CUSTOM_EDIT));
  SetControlId(&m_edit, ids::IDC_CUSTOM_EDIT);
  m_edit.setFont(m_font);
  m_edit.setFrame(true);
  m_edit.setAccessibleName(ToQString(res::Text(res::TextId::AddressBoxName)));
  m_edit.hide();

  m_combo.setObjectName(QString::number(ids::IDC_CUSTOM_COMBO));
  SetControlId(&m_combo, ids::IDC_CUSTOM_COMBO);
  m_combo.setEditable(true);
  // Typed sizes must not become entries; the list stays at 1 to 99.
  m_combo.setInsertPolicy(QComboBox::NoInsert);
  m_combo.setFont(m_font);
  m_combo.setMaxVisibleItems(10);
  m_combo.setAccessibleName(ToQString(res::Text(res::TextId::FontSizeBoxName)));
  for (int n = 1; n <= 99; ++n) m_combo.addItem(QString::number(n));
  // Adding the first item to an empty combo box selects it, so the choice and its text are cleared
  // again.
  m_combo.setCurrentIndex(-1);
  m_combo.setEditText(QString());
  m_combo.hide();

  m_edit.installEventFilter(this);
  m_combo.installEventFilter(this);
  // In an editable combo box the typing focus and keys go to this inner field, so it needs the
  // filter too. It exists only after setEditable(true).
  m_pComboEdit = m_combo.lineEdit();
  m_pComboEdit->installEventFilter(this);
  // The activated signal comes from the user's choices only, so text set by the frame is not
  // reported back to it.
  connect(&m_combo, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { OnSelChange(index); });
  return true;
}

std::string CAddressBar::GetEditText() const { return platform::QStringToFs(m_edit.text()); }

void CAddressBar::SetEditText(const std::string& text) {
  m_edit.setText(platform::FsToQString(text));
  // The start of a long text stays in view, as the field shows it without scrolling.
  m_edit.setCursorPosition(0);
}

void CAddressBar::SetEditReadOnly(bool readOnly) { m_edit.setReadOnly(readOnly); }

std::string CAddressBar::GetComboText() const { return FromQString(m_combo.currentText()); }

void CAddressBar::SetComboText(const std::string& text) { m_combo.setEditText(ToQString(text)); }

void CAddressBar::SetComboEnabled(bool enabled) { m_combo.setEnabled(enabled); }

int CAddressBar::TextToInt(const std::string& text) {
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && blank(text[i])) ++i;
  bool negative = false;
  // Takes one sign at most: "+-5" stops at the minus and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stops long before the accumulator could overflow. The limit is one above INT_MAX so that
    // "-2147483648" still reaches INT_MIN exactly; "99999999999" breaks off at 9999999999 and ends
    // as INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void CAddressBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width();
  // At a width of 300 the field takes 0 to 246 and the list starts at 250, a gap of three pixels.
  // Both controls were hidden by Create and appear here, once they have a place.
  m_edit.setGeometry(0, 5, w - 53, 20);
  m_edit.show();
  m_combo.setGeometry(w - 50, 5, 50, 20);
  m_combo.show();
}

void CAddressBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
}

bool CAddressBar::eventFilter(QObject* watched, QEvent* event) {
  const bool inEdit = watched == &m_edit;
  const bool inCombo = watched == &m_combo || (m_pComboEdit && watched == m_pComboEdit);
  if (event->type() == QEvent::FocusIn) {
    if (inEdit) {
      // Nothing clears the flags when the focus leaves, so they keep naming the control that had
      // it last.
      m_bEditFocus = 1;
      m_bComboFocus = 0;
    } else if (inCombo) {
      m_bEditFocus = 0;
      m_bComboFocus = 1;
    }
  } else if (event->type() == QEvent::KeyPress && (inEdit || inCombo)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Returning true keeps the control from handling the key as well; when OnEnter declines, the
    // key goes on to it.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && OnEnter()) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool CAddressBar::OnEnter() {
  if (!m_pFrame) return false;
  if (m_bEditFocus) {
    m_pFrame->OnAddressRun();
    return true;
  }
  if (m_bComboFocus) {
    m_pFrame->OnAddressFontSize(TextToInt(GetComboText()));
    return true;
  }
  return false;
}

void CAddressBar::OnSelChange(int index) {
  if (index < 0 || !m_pFrame) return;
  const int size = TextToInt(FromQString(m_combo.itemText(index)));
  if (size > 0) m_pFrame->OnAddressFontSize(size);
}

}  // namespace shell
