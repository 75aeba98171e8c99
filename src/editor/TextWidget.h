// The text widget under the text panes: a QScintilla editor in UTF-8 offering exactly what the
// panes ask of it. Positions are counted as the panes count them: UTF-16 units, one position
// per line break; the widget's byte positions never leave this class. Text going in or out is
// in the pane's code with CR LF line ends: CP932, or the UTF-8 of a UTF-8 script, which passes
// as it is (bytes that are no UTF-8 included, as the widget keeps them). The conversion to and
// from the widget's UTF-8 with LF is codec/WidgetText.h's.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/AccessibilityGate.h"
#include "editor/CapacityRule.h"
#include "editor/InputMethod.h"
#include "editor/InsertCheck.h"
#include "editor/PaneFit.h"
#include "editor/PositionIndex.h"
#include "editor/TextPrinter.h"
#include "editor/TextStream.h"
#include "editor/WidgetFonts.h"

class QPaintDevice;
class QPainter;

namespace editor {

class CTextWidget : public QsciScintilla {
  Q_OBJECT

 public:
  static constexpr int kDefaultLimit = static_cast<int>(kPaneCapacity);

  explicit CTextWidget(QWidget* parent = nullptr);
  ~CTextWidget() override;

  // The code of the byte text this widget takes and gives. Changing it leaves the content, its
  // selection and its undo history alone: the widget holds Unicode either way.
  void SetTextCode(codec::TextCode code);
  codec::TextCode GetTextCode() const { return m_code; }
  // For a file with LF line ends: a CR that a whole text streamed in holds is a byte of it,
  // shown as a mark and given back as CR, not a line break.
  void KeepCarriageReturns(bool keep) { m_bKeepCr = keep; }

  // Capacity in widget characters. Text that would go past it is cut there, without a message,
  // whichever way it comes (streaming, replacing, typing, pasting, input methods).
  void LimitText(int chars) { m_capacity.SetCapacity(chars); }
  int GetLimitText() const { return m_capacity.Capacity(); }

  // Pulls blocks from `in` until it hands over 0 bytes, then takes the whole text in at once:
  // replacing the content (undo history cleared), or, with `selection`, in place of the
  // selection (one undo step). Returns the number of characters taken in, or -1 when `in`
  // reported an error (nothing changes).
  int StreamIn(const StreamInCallback& in, bool selection);
  // Offers the whole text (in the pane's code, or in `code`; CR LF) in blocks until `out` has
  // taken all of it. Returns the number of bytes taken, or -1 when `out` reported an error or
  // stopped taking.
  int64_t StreamOut(const StreamOutCallback& out) const { return StreamOut(out, m_code); }
  int64_t StreamOut(const StreamOutCallback& out, codec::TextCode code) const;
  // The whole text as the widget holds it, in UTF-8 with LF.
  std::string_view WidgetText() const;
  // Copies the widget's bytes [from, from + count) (clipped to its length) to `out` and returns
  // how many it copied. Unlike WidgetText it leaves the text where it lies: no key afterwards
  // pays for moving it back.
  size_t CopyWidgetText(size_t from, size_t count, char* out) const;

  // Selection. (-1, -1) or any negative start puts the caret at the end; a negative end or one
  // past the end means the end. The selection is brought into view.
  void GetSel(int& start, int& end) const;
  void SetSel(int start, int end);
  std::string GetSelText() const;
  // Replaces the selection (or inserts at the caret) as one undo step; the caret ends behind.
  void ReplaceSel(const std::string& text);
  // Replaces every occurrence of `search` by `replacement` (see ReplaceAllUtf8) as one undo
  // step that replaces the whole text, even when nothing matched; the caret ends at the end.
  void ReplaceEvery(const std::string& search, const std::string& replacement);

  std::string GetWholeText() const;  // CR LF line ends
  int GetTextLength() const;         // in widget characters

  // Default character format: the face of the whole text and its height in twips.
  void SetDefaultCharFormat(const std::string& faceName, int heightTwips);
  const std::string& GetFaceName() const { return m_fonts.FaceName(); }
  int GetHeightTwips() const { return m_fonts.HeightTwips(); }

  // Set by every change of the text, by the user or the program, undo included; cleared only
  // by SetModify(false) and by replacing the whole content. ModifyChanged tells of each change
  // of it: at once from SetModify, after the text's change otherwise.
  bool GetModify() const { return m_bModified; }
  void SetModify(bool modified);

  void HideSelection(bool hide);
  void FreezeRepaint(bool freeze);

  // Lines. LineIndex: first position of line `line` (-1: the caret's line), -1 past the last.
  int LineIndex(int line) const;
  int LineFromChar(int position) const;
  int GetLineCount() const;
  // The text of line `line` without its line break, at most `maxChars` characters.
  std::string GetLine(int line, int maxChars) const;

  // Moves the left edge of the text to `pixels` from the text area's left edge, which lies
  // behind the line-number margin where there is one (0: the widget's own edge).
  void SetTextLeftMargin(int pixels);
  // Where the first character of the text is drawn, from the text area's left edge.
  int TextLeftEdge() const;

  // Finds `text` forward within [min, max) (max -1: the end), without letter case and not only
  // as a whole word. Returns the match or false.
  bool FindText(int min, int max, const std::string& text, int& foundStart, int& foundEnd) const;

  // Lays out the text from `start` into `rect` of `device` (the measuring device), drawing it
  // with `painter` when one is given; long lines wrap. Returns the first position that did not
  // fit (the text length when all did), or -1 when the rectangle cannot hold any text.
  int FormatRange(QPainter* painter, QPaintDevice* device, int start, const QRectF& rect) const;

  // Clipboard and undo, as the widget does them; pastes take plain text only.
  void Copy();
  void Cut();
  void Paste();
  void PasteSpecialText();
  void Undo();
  bool CanUndo() const;

  void SetFocus();

  // What an input method asks about the text around the caret, from the caret's line only
  // (see InputMethod.h).
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  void ModifyChanged(bool modified);

 protected:
  void changeEvent(QEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

  // Raw messages, with the arguments QScintilla's overloads would find ambiguous.
  long Call(unsigned int message, uintptr_t wParam = 0, intptr_t lParam = 0) const;
  // The widget's paper and text colours from the palette, for every style but a lexer's.
  void ApplyColours() { m_fonts.ApplyColours(); }
  // Fonts on every style; after a lexer change too, since a lexer brings its own.
  void ApplyFont() { m_fonts.ApplyFont(); }
  // The width of the margins left of the text area.
  int MarginsWidth() const;

 private:
  // Byte positions and positions in characters.
  long ToByte(int position) const;
  int ToChar(long byte) const;
  // The text outside the selection, as the capacity rule asks about it.
  CCapacityRule::Outside OutsideSelection() const;
  CPositionIndex::Reader IndexReader();
  // Puts `pieces` (`bytes` in all, counted in `index`) in place of the whole text, taking
  // their bytes, and clears the undo history and the modified flag.
  void LoadWhole(std::vector<std::string>& pieces, size_t bytes, CPositionIndex index);
  // The program's own writes: already cut to the capacity, and read-only binds them not.
  void BeginOwnWrite();
  void EndOwnWrite();
  // Replaces the bytes [from, to) with the pieces (at least one), which fit, as one undo step;
  // the caret ends behind the new text.
  void ReplaceRange(long from, long to, const std::string* pieces, size_t count);
  void OnModified(int position, int type, int length);
  // After changes: tells of a new line count (linesChanged) and of the new text (textChanged),
  // which QScintilla no longer does while it hears of no insertion or deletion.
  void CheckLines();
  void QueueLineCheck();
  // Emits ModifyChanged when the flag differs from what was last told.
  void TellModify();

  // QScintilla hears of each insertion and deletion only while an accessibility client is
  // active (see AccessibilityGate.h).
  CAccessibilityGate m_gate{*this};
  CTextPrinter m_printer{*this};
  CWidgetFonts m_fonts{*this};
  codec::TextCode m_code = codec::TextCode::Cp932;
  bool m_bKeepCr = false;
  CCapacityRule m_capacity{kDefaultLimit};
  // Positions in characters for the widget's bytes, kept up to date through the notices that
  // come before each change.
  CPositionIndex m_index;
  int m_nOwnLeftMargin = 0;
  bool m_bModified = false;
  bool m_bModifyTold = false;
  bool m_bOwnWrite = false;
  bool m_bWasReadOnly = false;
  // Told by a key press, paste or drop of the text it is about to insert.
  mutable CInsertCheck m_insertCheck;
  CInputMethod m_inputMethod{*this};
  bool m_bLineCheckQueued = false;
  int m_nLines = 1;
  // The last text searched for, and its widget form.
  mutable std::string m_strFindSource;
  mutable std::string m_strFindPattern;
};

}  // namespace editor
