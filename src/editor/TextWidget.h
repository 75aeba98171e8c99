// The text widget under the text panes: a plain-text editor offering exactly what the panes ask
// of it. Positions are the widget's own: UTF-16 units, one position per line break. Text going
// in or out is CP932 with CR LF line ends; the conversion to and from the widget's form happens
// here and nowhere else.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

#include "editor/PaneFit.h"
#include "editor/TextStream.h"

class QPaintDevice;
class QPainter;

namespace editor {

class CTextWidget : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int kDefaultLimit = static_cast<int>(kPaneCapacity);

  explicit CTextWidget(QWidget* parent = nullptr);

  // Capacity in widget characters. Text that would go past it is cut there, without a message,
  // whichever way it comes (streaming, replacing, typing, pasting).
  void LimitText(int chars);
  int GetLimitText() const { return m_nLimit; }

  // Pulls blocks from `in` until it hands over 0 bytes, then takes the whole text in at once:
  // replacing the content, or, with `selection`, in place of the selection (undoable). Returns
  // the number of characters taken in, or -1 when `in` reported an error (nothing changes).
  int StreamIn(const StreamInCallback& in, bool selection);
  // Offers the whole text (CP932, CR LF) in blocks until `out` has taken all of it. Returns the
  // number of bytes taken, or -1 when `out` reported an error or stopped taking.
  int64_t StreamOut(const StreamOutCallback& out) const;

  // Selection. (-1, -1) or any negative start puts the caret at the end; a negative end or one
  // past the end means the end. The selection is brought into view.
  void GetSel(int& start, int& end) const;
  void SetSel(int start, int end);
  std::string GetSelText() const;
  // Replaces the selection (or inserts at the caret). Without an undo record the undo history
  // is dropped, since its steps would no longer fit the text.
  void ReplaceSel(const std::string& text, bool canUndo);

  std::string GetWholeText() const;  // CR LF line ends
  int GetTextLength() const;         // in widget characters

  // Default character format: the face of the whole text and its height in twips.
  void SetDefaultCharFormat(const std::string& faceName, int heightTwips);
  const std::string& GetFaceName() const { return m_strFaceName; }
  int GetHeightTwips() const { return m_nHeightTwips; }

  bool GetModify() const;
  void SetModify(bool modified);

  void HideSelection(bool hide);
  void FreezeRepaint(bool freeze);

  // Lines. LineIndex: first position of line `line` (-1: the caret's line), -1 past the last.
  int LineIndex(int line) const;
  int LineFromChar(int position) const;
  int GetLineCount() const;
  // The text of line `line` without its line break, at most `maxChars` characters.
  std::string GetLine(int line, int maxChars) const;

  // Moves the left edge of the text to `pixels` from the control's left edge (0: the widget's
  // own edge).
  void SetTextLeftMargin(int pixels);
  // Where the first character of the text is drawn, in the control's coordinates.
  int TextLeftEdge() const;

  // Finds `text` forward within [min, max) (max -1: the end), without letter case and not only
  // as a whole word. Returns the match or false.
  bool FindText(int min, int max, const std::string& text, int& foundStart, int& foundEnd) const;

  // Lays out the text from `start` into `rect` of `device` (the measuring device), drawing it
  // with `painter` when one is given. Returns the first position that did not fit (the text
  // length when all did), or -1 when the rectangle cannot hold any text.
  int FormatRange(QPainter* painter, QPaintDevice* device, int start, const QRectF& rect) const;

  // Clipboard and undo, as the widget does them; PasteSpecialText takes plain text only.
  void Copy();
  void Cut();
  void Paste();
  void PasteSpecialText();
  void Undo();
  bool CanUndo() const;

  void SetFocus();

  // CP932 (any line ends) to the widget's text with '\n' line breaks, and back with CR LF.
  static QString ToWidget(std::string_view cp932);
  static std::string FromWidget(QStringView text);

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The document's text as it stands (block separators as U+2029), kept until the next change.
  const QString& RawText() const;
  // How many characters may still come in place of the current selection.
  int Room() const;
  static void CutToRoom(QString& text, int room);
  void ApplyFont();

  int m_nLimit = kDefaultLimit;
  std::string m_strFaceName;
  int m_nHeightTwips = 200;
  int m_nTextLeftMargin = 0;
  mutable QString m_strRaw;
  mutable bool m_bRawValid = false;
  // The last text searched for, and its widget form.
  mutable std::string m_strFindSource;
  mutable QString m_strFindPattern;
  mutable bool m_bFindValid = false;
};

}  // namespace editor
