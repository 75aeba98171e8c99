// The text widget's side of an input method. The composition the input method shows goes into
// the text and out again by the widget's own handling; only the commit stays, cut at the
// capacity. Asked about the text around the caret, the input method is told of the caret's
// line only, near the caret, with positions in UTF-16 units: QScintilla would tell the whole
// paragraph (in a script without blank lines the whole text) with the caret in bytes.
#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <string_view>

#include "editor/CapacityRule.h"

class QInputMethodEvent;
class QsciScintillaBase;

namespace editor {

class CInputMethod {
 public:
  // Bytes told either side of the caret at most.
  static constexpr long kSurrounding = 4096;

  struct Surrounding {
    QString text;
    int cursor = 0;  // in UTF-16 units from the text's start
    int anchor = 0;  // the same, the anchor kept inside the text
  };
  // The part of `line` (the widget's UTF-8) an input method is told of: whole characters of at
  // most kSurrounding bytes either side of `caret`. `caret` and `anchor` are byte offsets into
  // `line`; the anchor may lie outside it.
  static Surrounding Around(std::string_view line, long caret, long anchor);

  explicit CInputMethod(QsciScintillaBase& widget) : m_widget(widget) {}
  CInputMethod(const CInputMethod&) = delete;
  CInputMethod& operator=(const CInputMethod&) = delete;

  // The answer to a query about the surrounding text, the cursor or the anchor; nothing for
  // any other query, which the widget answers itself.
  std::optional<QVariant> Query(Qt::InputMethodQuery query) const;

  // Hands `event`, or a copy with its commit cut at the capacity, to `deliver` (the widget's
  // own handling). `outside`: the text outside the selection, the commit's place.
  void Deliver(QInputMethodEvent* event, const CCapacityRule& capacity,
               const CCapacityRule::Outside& outside,
               const std::function<void(QInputMethodEvent*)>& deliver);
  // Inside Deliver: the insertion the widget makes is a commit already cut.
  bool Delivering() const { return m_bDelivering; }

 private:
  QsciScintillaBase& m_widget;
  bool m_bDelivering = false;
  int m_nPreeditUnits = 0;  // the composition shown in the text, which the commit replaces
};

}  // namespace editor
