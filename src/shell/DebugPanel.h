// The debugger panel, a dock of the main window that exists only while a debug run does: the
// call stack, the current sub's lexical and the package's variables, the watch list and a
// console line for any debugger command. What perl sent is shown in the script's character
// set; what the user types goes to perl in it.
#pragma once

#include <QDockWidget>

#include <set>
#include <string>
#include <vector>

#include "codec/CharSet.h"
#include "exec/DebugRunner.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QListWidget;

namespace shell {

class CDebugPanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit CDebugPanel(QWidget* parent = nullptr);

  // A new run: what the last one showed goes; the watch list stays.
  void Begin(codec::CharSet charSet);
  void ShowView(const exec::DebugView& view);
  void ShowAnswer(const std::string& command, const std::string& answer);

  // The watch expressions in the script's bytes, in their order.
  std::vector<std::string> Watches() const;

  // Copies the focused list's current row ("name = value", a frame's line) or the console's
  // selection; false when the focus is elsewhere in the window.
  bool CopyIfFocused(const QWidget* focus) const;
  // The fields that take typed text (the frame routes the clipboard keys to them).
  QLineEdit* WatchField() const { return m_pWatchField; }
  QLineEdit* ConsoleField() const { return m_pConsoleField; }
  QListWidget* StackList() const { return m_pStack; }
  QTreeWidget* VariableTree() const { return m_pVariables; }
  QTreeWidget* WatchTree() const { return m_pWatches; }

 signals:
  void consoleEntered(const std::string& line);
  void watchesChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddWatch();
  void RemoveWatch();
  // Puts `values` under `parent`, rows cut to their shown length, expanded as they were.
  void Fill(QTreeWidgetItem* parent, const std::vector<exec::DebugValue>& values,
            const QString& path);
  QTreeWidgetItem* Row(QTreeWidgetItem* parent, const QString& name, const QString& value);
  void Remember(QTreeWidget* tree);

  codec::CharSet m_nCharSet = codec::CharSet::Ascii;
  QListWidget* m_pStack;
  QTreeWidget* m_pVariables;
  QTreeWidget* m_pWatches;
  QLineEdit* m_pWatchField;
  QLineEdit* m_pConsoleField;
  QPlainTextEdit* m_pConsoleLog;
  std::set<QString> m_expanded;  // the paths of expanded rows, kept from stop to stop
};

}  // namespace shell
