// The syntax check's findings on the Edit pane: a wavy underline under each named line's text
// (red for an error, orange for a warning, in shades that read on the palette's paper), a mark
// in the mark margin beside the run's own marks, and the messages in a tool tip while the
// mouse rests on the line or its mark. A tool tip rather than an annotation: lines that open
// and close under the text as the user types would move the text under the caret.
#pragma once

#include <QObject>

#include <string>
#include <vector>

namespace editor {

class CScriptEdit;

struct CheckMark {
  int nLine = 0;  // 1-based
  bool bError = false;
  std::string strText;  // UTF-8
};

class CCheckMarks : public QObject {
  Q_OBJECT

 public:
  static constexpr int kErrorMarker = 5;
  static constexpr int kWarningMarker = 6;
  static constexpr int kErrorIndicator = 9;
  static constexpr int kWarningIndicator = 10;

  explicit CCheckMarks(CScriptEdit& edit);

  // In place of the marks before; lines the text does not have are left out. The marks move
  // with their lines as the text is edited.
  void Show(const std::vector<CheckMark>& marks);
  void Clear();
  // The lines (1-based) that carry an error or a warning mark now, in order.
  std::vector<int> MarkedLines(bool errors) const;
  // What the tool tip says for 0-based `line`; empty without marks there.
  QString ToolTipForLine(int line) const;
  // The colour of an error's or a warning's marks on light or dark paper.
  static QColor MarkColour(bool error, bool dark);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyColours();
  void OnDwellStart(int x, int y);
  long Send(unsigned message, unsigned long wParam = 0, long lParam = 0) const;

  struct Shown {
    int nHandle;  // the marker's handle: it follows its line
    std::string strText;
  };
  CScriptEdit& m_edit;
  std::vector<Shown> m_shown;
};

}  // namespace editor
