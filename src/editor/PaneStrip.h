// The one-line strip at the top of the Run and Server panes, inside the pane's frame: how the
// last run ended or what the server answered (its code coloured by class), the time it took
// and the body's size. A click on it, or Enter or Space while it has the focus, unfolds the
// headers below the line in a read-only text that can be selected and copied; a second one
// folds them. Copy while the strip has the focus copies its line. Hidden until there is a first
// report. An output or answer that is no valid CGI response adds a second line that says why,
// and its detail unfolds below the headers.
#pragma once

#include <QFont>
#include <QWidget>

#include "editor/StripReport.h"

class QPainter;
class QPlainTextEdit;
class QToolButton;

namespace editor {

class CPaneStrip : public QWidget {
  Q_OBJECT

 public:
  explicit CPaneStrip(QWidget* parent);

  // Shows `report`; the headers stay unfolded when they were.
  void SetReport(const StripReport& report);
  // The report shown is out of date: a new run or request is under way.
  void MarkStale();
  bool HasReport() const { return m_bHasReport; }
  bool IsStale() const { return m_bStale; }
  const StripReport& Report() const { return m_report; }

  bool HasHeaders() const { return !m_report.strHeaders.empty(); }
  bool HasDiagnosis() const { return !m_report.strDiagnosis.empty(); }
  // Whether anything unfolds: the headers, the diagnosis's detail, what was sent and when.
  bool HasDetails() const {
    return HasHeaders() || !m_report.strDiagnosisDetail.empty() ||
           !m_report.strRequestLines.empty();
  }
  bool IsUnfolded() const { return m_bUnfolded; }
  void SetUnfolded(bool unfolded);
  void Toggle();

  // The height it takes in a pane `paneHeight` pixels high: one line (two with a diagnosis),
  // and the headers when unfolded (at most half of the pane).
  int WantedHeight(int paneHeight) const;
  int LineHeight() const;
  // The font of the headers: the pane's.
  void SetHeaderFont(const QFont& font);
  // The header text, made at the first report (null before).
  QPlainTextEdit* HeaderView() const;
  // What the line says, and below it the diagnosis's line (also its accessible name).
  QString LineText() const;
  // Copies the headers' selection when `focus` is the header text, and the line's text when it
  // is the strip itself; false otherwise.
  bool CopyIfFocused(const QWidget* focus);

  // The "すべて表示" button at the line's end, offered while the pane shows only part of the
  // output; a click asks for the whole of it (WholeRequested).
  void SetWholeOffered(bool offered);
  bool IsWholeOffered() const;
  QToolButton* WholeButton() const { return m_pWhole; }

  // The tone's colour on light or dark paper.
  static QColor ToneColour(StripTone tone, bool dark);
  // The colour of the diagnosis's badge, apart from every tone's.
  static QColor DiagnosisColour(bool dark);

 signals:
  // The height it wants has changed (a first report, folding, unfolding).
  void HeightChanged();
  void WholeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool Dark() const;
  int LinesHeight() const;  // the line, and the diagnosis's below it
  void PaintDiagnosis(QPainter& painter);
  void PlaceHeaders();
  QPlainTextEdit* Headers();
  void FillHeaders() const;

  StripReport m_report;
  bool m_bHasReport = false;
  bool m_bStale = false;
  bool m_bUnfolded = false;
  QPlainTextEdit* m_pHeaders = nullptr;
  QToolButton* m_pWhole = nullptr;         // made when first offered
  mutable bool m_bHeadersPending = false;  // the header view does not show m_report's yet
  QFont m_headerFont;
  bool m_bHeaderFont = false;
};

}  // namespace editor
