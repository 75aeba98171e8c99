// Two history entries side by side: two read-only QScintilla views that scroll together, the
// answer's headers above each output, the lines a line diff finds changed marked on each
// side (changed headers in a colour of their own).
#pragma once

#include <QWidget>

#include <vector>

#include "history/HistoryEntry.h"

class QsciScintilla;

namespace shell {

class CHistoryCompareWnd : public QWidget {
  Q_OBJECT

 public:
  CHistoryCompareWnd(const history::Entry& before, const history::Entry& after,
                     QWidget* parent = nullptr);

  QsciScintilla* Side(int side) const { return m_views[side]; }
  // The lines (0-based) marked changed on a side: body lines, header lines.
  std::vector<int> MarkedLines(int side) const;
  std::vector<int> MarkedHeaderLines(int side) const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void ApplyColours();
  void Follow(int from, int value);

  QsciScintilla* m_views[2] = {nullptr, nullptr};
  bool m_bFollowing = false;
};

}  // namespace shell
