// The Edit pane's marks of a debug run: breakpoints in a margin of their own, toggled by a left
// click there and carried along with their lines as the text changes, and the line a stopped
// run is at, an arrow in that margin over the line's highlighted background. Lines are 1-based.
#pragma once

#include <QColor>
#include <QObject>

#include <vector>

class QsciScintilla;

namespace editor {

class CDebugMarks : public QObject {
  Q_OBJECT

 public:
  // Right of the error marks, next to the text.
  static constexpr int kMargin = 2;
  static constexpr int kBreakpointMarker = 2;
  static constexpr int kArrowMarker = 3;
  static constexpr int kLineMarker = 4;  // the current line's background; in no margin

  // Sets up the margin and the marks' symbols on `widget`, which becomes the parent.
  explicit CDebugMarks(QsciScintilla& widget);

  // Lines the text does not have are left out.
  void Toggle(int line);
  void ToggleAtCaret();
  void Set(const std::vector<int>& lines);
  std::vector<int> Lines() const;  // sorted, each once

  // 0 (or a line the text does not have) clears the mark.
  void SetCurrentLine(int line);
  int CurrentLine() const;

  // The symbols for the widget's palette, line height and screen resolution.
  void UpdateLook();

  // The breakpoint's dot and the current line's background on light or dark paper.
  static QColor DotColour(bool dark);
  static QColor CurrentLineColour(const QColor& paper);

 signals:
  // Whenever Lines() changes: a click, a toggle, a Set, or an edit that moves or removes one.
  // After an edit it comes once the widget tells of the text's change, outside the change.
  void Changed();

 private:
  long Send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
  int LineCount() const;
  void Add(int line);
  void Remove(int line);
  bool Has(int line) const;
  // Breakpoints on lines that `length` bytes deleted at `position` remove whole: the widget
  // would otherwise hand them to the line above.
  void DropDeletedLines(long position, long length);
  void OnTextChanged();
  void ScrollIntoView(int line);
  void Tell();

  QsciScintilla& m_widget;
  std::vector<int> m_told;        // Lines() at the last Changed
  int m_nLines = 0;               // the line count at the last text change
  bool m_bBreaksDeleted = false;  // since then
};

}  // namespace editor
