/*
 * Builds Qt widgets from a dialog template whose positions are in dialog units. BuildDialog looks
 * the template up and lets Build fill the dialog; Build sets the font and the units first, because
 * every size depends on them, then makes, places and chains the controls and has LinkLabels name
 * the fields. m_controls holds one widget per template control in the same order, and LinkLabels
 * relies on that index. The widgets belong to the host, and a builder serves a single build.
 */
#include "shell/DialogBuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdlib>

#include "codec/TextCodec.h"

namespace shell {
namespace {

// A dynamic property lets a widget of any class carry its control id without being subclassed.
constexpr const char* kControlIdProperty = "morvaneControlId";
constexpr int kIconSize = 32;  // an icon static sizes itself to the icon

QString FromUtf8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// How near a label must be to the field it names, in dialog units.
constexpr int kLabelGap = 4;
// How far the left edges of a label and the field below it may differ, in dialog units.
constexpr int kLabelAlign = 5;

// A label names the field it sits just above (left edges aligned) or just left of (on its row).
bool LabelNames(const res::ControlTemplate& label, const res::ControlTemplate& field) {
  // A label at y 10 with height 8 ends at 18, so a field at y 20 lies 2 units below it and matches
  // if the left edges agree. A label to the left needs only some vertical overlap with the field.
  // One that overlaps the field both ways matches neither test.
  const int bottom = label.y + label.cy;
  const int right = label.x + label.cx;
  const bool above = bottom <= field.y && field.y - bottom <= kLabelGap &&
                     std::abs(label.x - field.x) <= kLabelAlign;
  const bool left = right <= field.x && field.x - right <= kLabelGap &&
                    label.y < field.y + field.cy && field.y < bottom;
  return above || left;
}

// Shared edges count as inside, so a box also encloses itself and any box of the same size and
// place.
bool Encloses(const res::ControlTemplate& box, const res::ControlTemplate& c) {
  return box.x <= c.x && box.y <= c.y && c.x + c.cx <= box.x + box.cx &&
         c.y + c.cy <= box.y + box.cy;
}

// A label's text as spoken: without its mnemonic marks ("&&" is one "&").
QString Spoken(const std::string& utf8) {
  QString t = FromUtf8(utf8);
  // Double marks are parked as \x01 while the single ones are removed, then come back as one:
  // "Save && E&xit" becomes "Save & Exit".
  t.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
  return t;
}

}  // namespace

QString FromCp932(const std::string& cp932) {
  const std::u16string u = codec::Cp932ToUtf16(cp932);
  // QChar and char16_t are both 16 bits wide, so the buffer can be read as it is; QString copies
  // it before `u` goes.
  return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}

std::string ToCp932(const QString& text) {
  return codec::Utf16ToCp932(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<size_t>(text.size())));
}

void SetControlId(QWidget* widget, int id) { widget->setProperty(kControlIdProperty, id); }

// Returns 0 for a widget that was never given an id.
int ControlId(const QWidget* widget) {
  const QVariant v = widget->property(kControlIdProperty);
  return v.isValid() ? v.toInt() : 0;
}

// The units are a placeholder until Build works them out from the template's font.
CDialogBuilder::CDialogBuilder() : m_units(1, 1) {}

bool CDialogBuilder::BuildDialog(int templateId, QDialog& dialog) {
  const res::DialogTemplate* tmpl = res::FindDialogTemplate(templateId);
  // On failure nothing of the dialog has been changed yet. The size is set afterwards because
  // ClientSize is empty before a build.
  if (!tmpl || !Build(*tmpl, &dialog)) return false;
  dialog.setWindowTitle(QString::fromUtf8(tmpl->strTitle.c_str()));
  dialog.setFixedSize(ClientSize());
  // Replaces all window flags, and Qt hides a visible window when they change, so the dialog is to
  // be shown after this call.
  dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  return true;
}

QSize CDialogBuilder::ClientSize() const {
  return m_pTemplate ? m_units.Size(m_pTemplate->cx, m_pTemplate->cy) : QSize();
}

bool CDialogBuilder::Build(const res::DialogTemplate& tmpl, QWidget* host, QPoint origin) {
  // A second build is refused: its controls would mix with the first one's in m_controls and the
  // tab order.
  if (!host || m_pTemplate) return false;
  // Only the address is kept, and ClientSize reads it later, so the template has to outlive the
  // builder's use.
  m_pTemplate = &tmpl;
  m_font = platform::DialogFont(tmpl.strFontFace, tmpl.nPointSize);
  m_units = platform::CDialogUnits(m_font);
  for (const res::ControlTemplate& c : tmpl.controls) {
    QWidget* w = MakeControl(c, host);
    w->setFont(m_font);
    SetControlId(w, c.nId);
    QRect r = m_units.Rect(c.x, c.y, c.cx, c.cy).translated(origin);
    const int line = QFontMetrics(m_font).height();
    if (c.kind == res::ControlKind::DropDownList) {
      // The template's height is that of the dropped list; the closed box is one line high.
      auto* combo = static_cast<QComboBox*>(w);
      const int closed = combo->sizeHint().height();
      // The rest of the height is turned into rows: 100 pixels with a closed box of 20 and lines
      // of 16 give 80 / 16 = 5. At least one row stays, and a zero line height cannot divide.
      combo->setMaxVisibleItems(std::max(1, (r.height() - closed) / std::max(1, line)));
      r.setHeight(closed);
    } else if (c.kind == res::ControlKind::Icon) {
      r.setSize(QSize(kIconSize, kIconSize));
    } else if (c.kind == res::ControlKind::Label && r.height() < 2 * line) {
      // A one-line label was laid out for a narrower proportional face: rather than lose its
      // end, it grows toward the dialog's right edge as far as its text needs.
      auto* label = static_cast<QLabel*>(w);
      label->setWordWrap(false);
      const int needed = QFontMetrics(m_font).horizontalAdvance(label->text()) + 1;
      const int room = origin.x() + ClientSize().width() - r.left();
      // Never narrower than the template says: with a width of 60, a need of 75 and room for 70,
      // the label gets 70.
      r.setWidth(std::max(r.width(), std::min(needed, room)));
    }
    w->setGeometry(r);
    if (c.nStyle & res::kHidden)
      w->hide();
    else
      w->show();
    // Group boxes are siblings of the controls they surround, so one made after them would lie on
    // top.
    if (c.kind == res::ControlKind::GroupBox) w->lower();
    m_controls.push_back(w);
    // Tab visits the tab stops in template order, each chained to the one before. Other focusable
    // controls can be reached by mouse but not by Tab.
    if (w->focusPolicy() != Qt::NoFocus) {
      if (c.nStyle & res::kTabStop) {
        w->setFocusPolicy(Qt::StrongFocus);
        if (!m_tabOrder.empty()) QWidget::setTabOrder(m_tabOrder.back(), w);
        m_tabOrder.push_back(w);
      } else {
        w->setFocusPolicy(Qt::ClickFocus);
      }
    }
  }
  LinkLabels(tmpl);
  return true;
}

// Gives edits and drop-down lists a name for screen readers. Runs after all widgets exist, since a
// label may come before or after its field in the template.
void CDialogBuilder::LinkLabels(const res::DialogTemplate& tmpl) {
  const auto& controls = tmpl.controls;
  for (size_t f = 0; f < controls.size(); ++f) {
    const res::ControlTemplate& field = controls[f];
    if (field.kind != res::ControlKind::Edit && field.kind != res::ControlKind::DropDownList)
      continue;
    // The label beside the field, else the innermost captioned group box around it.
    const res::ControlTemplate* name = nullptr;
    QLabel* buddy = nullptr;
    // The first matching label in template order wins and ends the search.
    for (size_t l = 0; l < controls.size() && !buddy; ++l) {
      const res::ControlTemplate& c = controls[l];
      if (c.kind == res::ControlKind::Label && !c.strText.empty() && LabelNames(c, field)) {
        name = &c;
        buddy = qobject_cast<QLabel*>(m_controls[l]);
      }
    }
    for (const res::ControlTemplate& c : controls) {
      if (buddy) break;
      // A box replaces the one found so far only if it lies inside it, so the innermost wins in
      // whatever order the boxes come.
      if (c.kind == res::ControlKind::GroupBox && !c.strText.empty() && Encloses(c, field) &&
          (!name || Encloses(*name, c)))
        name = &c;
    }
    if (!name) continue;
    // The buddy makes the label's mnemonic key move the focus to the field. A label has one buddy,
    // so if it names two fields the later gets the key, though both get the name.
    if (buddy) buddy->setBuddy(m_controls[f]);
    m_controls[f]->setAccessibleName(Spoken(name->strText));
  }
}

// Never returns null, as Build uses the result unchecked. The widget's font, id, position and tab
// behaviour are left to Build.
QWidget* CDialogBuilder::MakeControl(const res::ControlTemplate& c, QWidget* host) {
  const QString text = FromUtf8(c.strText);
  switch (c.kind) {
    case res::ControlKind::Edit:
      if (c.nStyle & res::kMultiLine) {
        auto* e = new QPlainTextEdit(text, host);
        e->setFrameShape((c.nStyle & res::kBorder) ? QFrame::StyledPanel : QFrame::NoFrame);
        e->setReadOnly(c.nStyle & res::kReadOnly);
        // In a dialog Tab moves to the next control; only Enter belongs to the text.
        e->setTabChangesFocus(true);
        // Either style turns wrapping off, but only kHScroll shows a horizontal bar; with
        // kAutoHScroll alone the text scrolls with the cursor.
        const bool wide = c.nStyle & (res::kHScroll | res::kAutoHScroll);
        e->setLineWrapMode(wide ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        e->setVerticalScrollBarPolicy((c.nStyle & res::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy((c.nStyle & res::kHScroll) ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
        return e;
      } else {
        auto* e = new QLineEdit(text, host);
        e->setFrame(c.nStyle & res::kBorder);
        e->setReadOnly(c.nStyle & res::kReadOnly);
        return e;
      }
    case res::ControlKind::Label: {
      auto* l = new QLabel(host);
      // Set before the text so that anything resembling markup is shown literally.
      l->setTextFormat(Qt::PlainText);
      l->setText(text);
      l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      // Build turns wrapping off again for labels one line high.
      l->setWordWrap(true);
      l->setFocusPolicy(Qt::NoFocus);
      return l;
    }
    case res::ControlKind::GroupBox: {
      auto* g = new QGroupBox(text, host);
      // Clicks inside the box pass through to whatever lies beneath it.
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      g->setFocusPolicy(Qt::NoFocus);
      return g;
    }
    case res::ControlKind::PushButton: {
      auto* b = new QPushButton(text, host);
      if (c.nStyle & res::kDefault) b->setDefault(true);
      return b;
    }
    case res::ControlKind::DropDownList: {
      auto* combo = new QComboBox(host);
      combo->setEditable(false);
      return combo;
    }
    case res::ControlKind::Icon: {
      auto* l = new QLabel(host);
      l->setFocusPolicy(Qt::NoFocus);
      // The program's icon is the application's window icon.
      const QIcon icon = QApplication::windowIcon();
      if (!icon.isNull()) l->setPixmap(icon.pixmap(kIconSize, kIconSize));
      return l;
    }
    case res::ControlKind::CheckBox: return new QCheckBox(text, host);
    case res::ControlKind::Frame: {
      auto* f = new QFrame(host);
      f->setFocusPolicy(Qt::NoFocus);
      return f;
    }
  }
  // A kind without a case still yields a widget, which keeps m_controls in step with the template.
  return new QWidget(host);
}

// With a repeated id the first control in template order is returned; an unknown id gives null,
// which callers have to check.
QWidget* CDialogBuilder::Control(int id) const {
  for (QWidget* w : m_controls)
    if (ControlId(w) == id) return w;
  return nullptr;
}

}  // namespace shell
