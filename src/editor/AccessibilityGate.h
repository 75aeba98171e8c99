// Keeps QScintilla's accessibility support out of the text widget while no accessibility client
// is active. That support counts the characters from the start of the text for each insertion,
// deletion and caret move, which makes typing in a long script slow. While no client listens,
// the widget tells QScintilla of no insertion or deletion, and the panes' accessible is a plain
// editable widget; the platform's word of a client coming or going, kept process-wide, switches
// every pane back and forth.
#pragma once

#include <QAccessible>

class QsciScintillaBase;

namespace editor {

class CAccessibilityGate : private QAccessible::ActivationObserver {
 public:
  // For a text widget of class editor::CTextWidget (or one derived from it), made after
  // QScintilla's own accessibility factory.
  explicit CAccessibilityGate(QsciScintillaBase& widget);
  ~CAccessibilityGate() override;
  CAccessibilityGate(const CAccessibilityGate&) = delete;
  CAccessibilityGate& operator=(const CAccessibilityGate&) = delete;

 private:
  void accessibilityActiveChanged(bool active) override;
  // Which changes QScintilla hears of, after the client's state.
  void ApplyEventMask();

  QsciScintillaBase& m_widget;
};

}  // namespace editor
