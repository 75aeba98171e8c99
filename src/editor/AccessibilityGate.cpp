#include "editor/AccessibilityGate.h"

#include <Qsci/qsciscintillabase.h>

#include <QAccessibleWidget>

namespace editor {
namespace {

using B = QsciScintillaBase;

// What QScintilla is told of while no accessibility client listens: the insertion check (the
// capacity) and that a change is about to happen, without the text or its position in
// characters, which QScintilla's accessibility support would count from the start of the text.
constexpr unsigned long kQuietEvents =
    B::SC_MOD_INSERTCHECK | B::SC_MOD_BEFOREINSERT | B::SC_MOD_BEFOREDELETE;

// Whether an accessibility client is active, as the platform last told the panes.
bool g_bClientActive = false;

// The panes' accessible while no client is active: a plain editable widget. QScintilla's own,
// made as soon as a pane is shown, counts characters from the start of the text on every caret
// move; it is made only while a client is active (the panes drop the other when that changes).
QAccessibleInterface* PaneAccessible(const QString& className, QObject* object) {
  if (g_bClientActive || className != QLatin1String("editor::CTextWidget")) return nullptr;
  auto* widget = qobject_cast<QWidget*>(object);
  return widget ? new QAccessibleWidget(widget, QAccessible::EditableText) : nullptr;
}

}  // namespace

CAccessibilityGate::CAccessibilityGate(QsciScintillaBase& widget) : m_widget(widget) {
  // After QScintilla's own factory, so that it is asked first.
  static const bool factory = [] {
    g_bClientActive = QAccessible::isActive();
    QAccessible::installFactory(PaneAccessible);
    return true;
  }();
  (void)factory;
  QAccessible::installActivationObserver(this);
  ApplyEventMask();
}

CAccessibilityGate::~CAccessibilityGate() { QAccessible::removeActivationObserver(this); }

void CAccessibilityGate::ApplyEventMask() {
  m_widget.SendScintilla(
      B::SCI_SETMODEVENTMASK,
      g_bClientActive ? static_cast<unsigned long>(B::SC_MODEVENTMASKALL) : kQuietEvents, 0L);
}

void CAccessibilityGate::accessibilityActiveChanged(bool active) {
  g_bClientActive = active;
  ApplyEventMask();
  // The accessible made before is of the other kind: the next one asked for is made afresh.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&m_widget))
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace editor
