/*
 * Stands between an input method and the text widget in both directions. Query reads the caret's
 * line from the widget and lets Around trim it and turn byte offsets into UTF-16 units. Deliver
 * passes composition events on, shortening a commit that exceeds the capacity, and remembers the
 * size of the composition shown from one event to the next.
 */
#include "editor/InputMethod.h"

#include <Qsci/qsciscintillabase.h>

#include <QInputMethodEvent>

#include <algorithm>

#include "codec/UnitCount.h"

namespace editor {
namespace {

using B = QsciScintillaBase;

// UTF-8 bytes after a character's first have the form 10xxxxxx.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

int Utf16Units(std::string_view utf8) {
  return static_cast<int>(
      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).size());
}

}  // namespace

CInputMethod::Surrounding CInputMethod::Around(std::string_view line, long caret, long anchor) {
  const long length = static_cast<long>(line.size());
  caret = std::clamp(caret, 0L, length);
  // For a caret at 5000 in a line of 10000 bytes the window is 904 to 9096, before both ends move
  // inwards to character boundaries.
  long from = std::max(0L, caret - kSurrounding);
  long to = std::min(length, caret + kSurrounding);
  // Whole characters only.
  while (from < caret && IsContinuation(line[static_cast<size_t>(from)])) ++from;
  while (to > caret && to < length && IsContinuation(line[static_cast<size_t>(to)])) --to;
  const std::string_view told =
      line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  Surrounding answer;
  answer.text = QString::fromUtf8(told.data(), static_cast<qsizetype>(told.size()));
  // Counting the prefix converts the offset: after one three-byte kana the cursor is 1, after one
  // four-byte emoji 2, a surrogate pair.
  answer.cursor = Utf16Units(told.substr(0, static_cast<size_t>(caret - from)));
  answer.anchor =
      Utf16Units(told.substr(0, static_cast<size_t>(std::clamp(anchor, from, to) - from)));
  return answer;
}

std::optional<QVariant> CInputMethod::Query(Qt::InputMethodQuery query) const {
  if (query != Qt::ImSurroundingText && query != Qt::ImCursorPosition &&
      query != Qt::ImAnchorPosition)
    return std::nullopt;
  auto call = [this](unsigned int message, unsigned long w = 0, long l = 0) {
    return m_widget.SendScintilla(message, w, l);
  };
  const long caret = call(B::SCI_GETCURRENTPOS);
  const long line = call(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
  const long lineStart = call(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  const long lineEnd = call(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
  // One byte more than is told on the right, to see whether a character goes on there.
  const long from = std::max(lineStart, caret - kSurrounding);
  // Without that byte Around would take the window's end for the line's end, skip its trimming and
  // could tell half a character.
  const long to = std::min(lineEnd, caret + kSurrounding + 1);
  // This points into the widget's own buffer, so the text must not change before Around has copied
  // it.
  const char* text = reinterpret_cast<const char*>(
      call(B::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
  const Surrounding answer =
      Around({text, static_cast<size_t>(to - from)}, caret - from, call(B::SCI_GETANCHOR) - from);
  if (query == Qt::ImSurroundingText) return answer.text;
  return query == Qt::ImCursorPosition ? answer.cursor : answer.anchor;
}

void CInputMethod::Deliver(QInputMethodEvent* event, const CCapacityRule& capacity,
                           const CCapacityRule::Outside& outside,
                           const std::function<void(QInputMethodEvent*)>& deliver) {
  // The composition itself is never cut: the widget takes it out again by its length.
  const QByteArray commit = event->commitString().toUtf8();
  const std::string_view view(commit.constData(), static_cast<size_t>(commit.size()));
  // m_nPreeditUnits still holds the previous event's composition, the one this commit replaces; it
  // must be updated only after this call.
  const size_t fits = capacity.Fit(view, outside, static_cast<size_t>(m_nPreeditUnits));
  const QByteArray preedit = event->preeditString().toUtf8();
  m_nPreeditUnits = static_cast<int>(
      codec::CountUnits({preedit.constData(), static_cast<size_t>(preedit.size())}));
  m_bDelivering = true;
  if (fits < view.size()) {
    // The copy keeps the composition, its attributes and the replacement range, so only the commit
    // differs.
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(QString::fromUtf8(commit.constData(), static_cast<qsizetype>(fits)),
                        event->replacementStart(), event->replacementLength());
    deliver(&cut);
  } else {
    deliver(event);
  }
  m_bDelivering = false;
}

}  // namespace editor
