// The text control of the Edit, Run and Server panes: the text widget plus bulk loading from
// byte text, whole-text font changes, a left text margin, auto-indent, the per-pane search
// state with find and replace, printing, and the mouse events the workspace window acts on.
// The Edit pane also numbers its lines, matches braces and colours Perl scripts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "editor/IPaneText.h"
#include "editor/IScriptEditHost.h"
#include "editor/TextWidget.h"

class QsciLexerPerl;

namespace editor {

class CDebugMarks;
class CPaneStrip;

class CScriptEdit : public CTextWidget, public IPaneText {
  Q_OBJECT

 public:
  static constexpr int kEditLimit = 0x10000000;
  static constexpr int kFaceNameMax = 31;  // bytes

  explicit CScriptEdit(QWidget* parent = nullptr);

  // Makes this control the pane with control id `id` (IDC_EDITER, IDC_COMMAND or IDC_SERVER),
  // hidden, as a child of `parent`, reporting to `host`. The Edit pane is editable, holds
  // 0x10000000 characters and accepts dropped files; the Run and Server panes are read-only for
  // the user and hold the widget's default. False for any other id.
  bool Create(int id, QWidget* parent, IScriptEditHost* host);
  int GetDlgCtrlID() const { return m_nId; }

  // IPaneText (window thread; workers go through CPaneWriter). Both return the number of
  // characters taken in; text past the capacity is cut without a message.
  int SetTextBytes(const char* bytes, int length) override;
  int AppendBytes(const char* bytes, int length) override;
  // SetTextBytes for a text of the caller's that is no longer needed: it is let go once read,
  // before the widget makes its own copy, so that a long script is not held three times.
  int TakeTextBytes(std::string bytes);
  // The Run pane draws a run's standard error in a colour of its own.
  int AppendErrorBytes(const char* bytes, int length) override;
  codec::TextCode PaneCode() const override { return GetTextCode(); }
  using IPaneText::AppendText;
  using IPaneText::SetText;
  // The strip above the text of the Run and Server panes (the Edit pane has none), and a run's
  // output as it comes.
  void SetStrip(const StripReport* report) override;
  void ShowLiveBytes(const char* bytes, int length, bool replace, bool error) override;
  // The stretches of the text drawn as a run's standard error, in order, as the widget holds
  // them (UTF-8, LF).
  std::vector<std::string> ErrorTexts() const;
  // The colour of standard error on light or dark paper, before it is made readable on the
  // palette's own.
  static QColor ErrorTextColour(bool dark);
  CPaneStrip* Strip() const { return m_pStrip; }
  // The text ends with the line that says how much of the output or answer it does not show.
  bool ShowsCutLine() const;

  // Font and margin. Neither font change touches the modified flag or the selection.
  void SetFaceName(const std::string& faceName);
  void SetPointSize(int points);
  int GetPointSize() const;
  void SetLeftMargin(int pixels);  // takes effect at the next resize
  int GetLeftMargin() const { return m_nLeftMargin; }

  // Colours the Edit pane as Perl when the script at `path` (its bytes, may be empty) is one by
  // its extension (.cgi, .pl, .pm) or by its first line (#! naming perl); plain otherwise. The
  // other panes stay plain.
  void SetScriptSyntax(const std::string& path, const std::string& firstLine);
  static bool IsPerlScript(const std::string& path, const std::string& firstLine);
  // The same for `text` (CP932), about to replace the whole content: a lexer set over a long
  // text restyles all of it, so when the colouring changes the old text goes first.
  void SetScriptSyntaxBefore(const std::string& path, std::string_view text);

  // The leading decimal number of a text (white space and one sign allowed), 0 without digits.
  static int LineNumberFromText(const std::string& text);
  // Marks in the Edit pane's margin the lines (1-based) that a run's output named, in place of
  // the marks before; lines the text does not have are left out. Replacing the whole text
  // drops the marks; edits take them along with their lines.
  void MarkErrorLines(const std::vector<int>& lines);
  std::vector<int> ErrorLines() const;

  // The Edit pane's breakpoints and the line a stopped debug run is at (1-based lines; the other
  // panes have neither). Breakpoints go with their lines as the text changes; a new whole text
  // has none. SetDebugLine(0) clears the line; a line is brought into view.
  void ToggleBreakpoint(int nLine);
  void ToggleBreakpointAtCaret();
  void SetBreakpoints(const std::vector<int>& lines);
  std::vector<int> Breakpoints() const;  // sorted
  void SetDebugLine(int nLine);
  int DebugLine() const;  // 0: none

  // The range that go-to-line selects for 0-based `line`: from its first position to the end of
  // its text. False for a line past the end and for the empty line after a final line break.
  bool GetLineSelection(int line, int& start, int& end) const;

  // Search and replace. Finding starts at the top (FindFirst) or behind the last match
  // (FindNext), never wraps, and ignores letter case; replacing compares exactly.
  bool FindFirst(const std::string& text);
  bool FindNext(const std::string& text);
  bool HasMatch() const { return m_nSearchFrom != m_nSearchTo; }
  bool ReplaceMatch(const std::string& text, const std::string& replacement);
  bool ReplaceAll(const std::string& text, const std::string& replacement);
  int SearchFrom() const { return m_nSearchFrom; }
  int SearchTo() const { return m_nSearchTo; }

  // ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE and ID_EDIT_UNDO sent to the control itself: the
  // widget's plain operations. False for any other command.
  bool OnCommand(int id);

  // Prints the whole text on the default printer, without a dialog, as job `documentName` (the
  // script's path, the file system's bytes).
  void PrintText(const std::string& documentName);

 signals:
  // On every change of Breakpoints(): a click in their margin, a toggle, a set, or an edit
  // that moved or removed one (then once the edit is told of, outside the widget's notice).
  void breakpointsChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void recolor(int start = 0, int end = -1) override;
  bool event(QEvent* event) override;

 private:
  void AutoIndent();
  // The strip above the viewport, in a top margin of the pane's own: the pane keeps its place.
  void PlaceStrip();
  // The vertical scroll bar starts below the strip, as it does below a table's header.
  void PlaceScrollBarBelowStrip();
  // The line-number margin, as wide as the line count's digits.
  void UpdateLineNumbers();
  // The margin of the error marks and their symbol, as tall as a line, in the palette's colours.
  void UpdateMarkMargin();
  // Text without Perl colouring: styled as plain text, so idle styling ends.
  void UsePlainStyling();
  // The Perl styles' colours, readable on the palette's paper.
  void ApplyLexerColours();
  // The standard-error colour of the Run pane, readable on the palette's paper.
  void ApplyErrorColour();
  // Colours the lines on screen of a new whole text now, the rest while idle.
  void ColourShownFirst();
  static QEvent::Type RecolourEvent();
  // Draws the widget's bytes [from, to) as standard error.
  void MarkErrorText(long from, long to);
  // Applies a new default format the way both font changes do.
  void ChangeFont(const std::string& faceName, int heightTwips);
  int Stream(const char* bytes, int length, bool selection);

  IScriptEditHost* m_pHost = nullptr;
  int m_nId = 0;
  bool m_bAcceptFiles = false;
  int m_nLeftMargin = 0;
  int m_nSearchFrom = -1;
  int m_nSearchTo = -1;
  QsciLexerPerl* m_pPerl = nullptr;      // made when first needed, owned as a child
  int m_nNumberDigits = 0;               // 0: no line-number margin
  CPaneStrip* m_pStrip = nullptr;        // Run and Server panes; a child
  CDebugMarks* m_pDebugMarks = nullptr;  // the Edit pane; a child
};

}  // namespace editor
