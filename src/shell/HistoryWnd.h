// The history panel: a window of its own beside the main frame, opened from 表示 → 履歴. The
// entries newest first, filtered by script and kind, each row with its kind, a badge of how it
// ended, when, its size and time. Enter (or a double-click) and 再実行 do the entry again with
// its own settings; 比較 shows two entries side by side; the copy button puts a shell command
// that does it outside the program on the clipboard. Reads through a connection of its own.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "history/HistoryDatabase.h"

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {

class CHistoryCompareWnd;

class CHistoryWnd : public QWidget {
  Q_OBJECT

 public:
  using ReplayFn = std::function<void(const history::Entry&)>;

  CHistoryWnd(std::string path, ReplayFn replay, QWidget* parent = nullptr);

  // Reads the list again under the filters, keeping the selection; false when the database
  // cannot be opened (the list then says why).
  bool Reload();
  QTreeWidget* List() const { return m_pList; }
  QComboBox* ScriptFilter() const { return m_pScript; }
  QComboBox* KindFilter() const { return m_pKind; }
  // The ids of the rows, top to bottom.
  std::vector<int64_t> RowIds() const;

  // What the buttons do, on the selected rows.
  bool ReplaySelected();
  CHistoryCompareWnd* CompareSelected();
  bool CopySelected();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FillScripts();
  QTreeWidgetItem* MakeRow(const history::Summary& s) const;
  std::vector<int64_t> SelectedIds() const;
  bool Load(int64_t id, history::Entry& entry);
  void UpdateButtons();

  std::string m_strPath;
  ReplayFn m_fnReplay;
  history::CHistoryDatabase m_db;
  QComboBox* m_pScript = nullptr;
  QComboBox* m_pKind = nullptr;
  QTreeWidget* m_pList = nullptr;
  QPushButton* m_pReplay = nullptr;
  QPushButton* m_pCompare = nullptr;
  QPushButton* m_pCopy = nullptr;
};

}  // namespace shell
