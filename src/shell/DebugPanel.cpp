/*
 * Builds the debugger dock and turns each stop's view into rows, keeping what the user opened and
 * the watch list between stops. Begin sets the character set that later conversions in both
 * directions use, so it has to come before a run's first view. ShowView rebuilds the variable rows
 * through Fill and Row; each gets a path, and Remember stores the open paths in m_expanded before
 * the old rows are deleted. Typed watches and console lines leave as signals, and the answers come
 * back through ShowView and ShowAnswer.
 */
#include "shell/DebugPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "res/Texts.h"
#include "shell/DebugValueText.h"
#include "shell/UiText.h"

namespace shell {
namespace {

using res::Text;
using res::TextId;

// Item data role of a row's path, the key under which m_expanded knows the row after it has been
// rebuilt.
constexpr int kPathRole = Qt::UserRole + 1;

QString T(TextId id) { return ToQString(Text(id)); }

// `content` takes all the spare height; `below`, an input field, keeps its own. The box has no
// parent until the splitter adopts it.
QGroupBox* Group(TextId title, QWidget* content, QWidget* below = nullptr) {
  auto* box = new QGroupBox(T(title));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(content, 1);
  if (below) layout->addWidget(below);
  return box;
}

// Uniform heights let the view measure one row for all of them, which holds as long as no row's
// text spans several lines.
QTreeWidget* ValueTree(TextId name) {
  auto* tree = new QTreeWidget;
  tree->setColumnCount(2);
  tree->setHeaderLabels({T(TextId::DebugNameColumn), T(TextId::DebugValueColumn)});
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree->setUniformRowHeights(true);
  tree->setAccessibleName(T(name));
  return tree;
}

// A null focus widget counts as outside, so callers may pass it straight on.
bool Within(const QWidget* outer, const QWidget* w) {
  return w && (w == outer || outer->isAncestorOf(w));
}

}  // namespace

CDebugPanel::CDebugPanel(QWidget* parent) : QDockWidget(T(TextId::DebugPanelTitle), parent) {
  setObjectName(QStringLiteral("DebugPanel"));
  setAccessibleName(T(TextId::DebugPanelTitle));
  // It comes and goes with the debug run, never by the user's hand.
  setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
  // Hidden, the action also drops out of the frame's own menu of docks, which would otherwise let
  // the user close the panel.
  toggleViewAction()->setVisible(false);

  m_pStack = new QListWidget;
  m_pStack->setAccessibleName(T(TextId::DebugStackTitle));
  m_pVariables = ValueTree(TextId::DebugVariablesTitle);
  m_pWatches = ValueTree(TextId::DebugWatchTitle);
  // Key presses in the tree pass through eventFilter first, which takes Delete to remove a watch.
  m_pWatches->installEventFilter(this);
  m_pWatchField = new QLineEdit;
  m_pWatchField->setPlaceholderText(T(TextId::DebugWatchAdd));
  m_pWatchField->setAccessibleName(T(TextId::DebugWatchAdd));
  connect(m_pWatchField, &QLineEdit::returnPressed, this, &CDebugPanel::AddWatch);
  m_pConsoleLog = new QPlainTextEdit;
  m_pConsoleLog->setReadOnly(true);
  m_pConsoleLog->setAccessibleName(T(TextId::DebugConsoleTitle));
  m_pConsoleLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  m_pConsoleField = new QLineEdit;
  m_pConsoleField->setPlaceholderText(T(TextId::DebugConsoleInput));
  m_pConsoleField->setAccessibleName(T(TextId::DebugConsoleInput));
  // A blank line is ignored; any other is sent as typed, spaces included. The character set is
  // read when Enter is pressed, so the line follows the current run's.
  connect(m_pConsoleField, &QLineEdit::returnPressed, this, [this] {
    const QString line = m_pConsoleField->text();
    if (line.trimmed().isEmpty()) return;
    m_pConsoleField->clear();
    emit consoleEntered(ScriptBytes(line, m_nCharSet));
  });

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(Group(TextId::DebugStackTitle, m_pStack));
  splitter->addWidget(Group(TextId::DebugVariablesTitle, m_pVariables));
  splitter->addWidget(Group(TextId::DebugWatchTitle, m_pWatches, m_pWatchField));
  splitter->addWidget(Group(TextId::DebugConsoleTitle, m_pConsoleLog, m_pConsoleField));
  // The indexes follow the order of the addWidget calls above: spare height is shared 1:3:2:2, the
  // most to the variables.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  splitter->setStretchFactor(2, 2);
  splitter->setStretchFactor(3, 2);
  setWidget(splitter);
}

void CDebugPanel::Begin(codec::CharSet charSet) {
  m_nCharSet = charSet;
  m_pStack->clear();
  m_pVariables->clear();
  m_pConsoleLog->clear();
  m_expanded = {QStringLiteral("my"), QStringLiteral("our")};  // the groups start open
  // Watches keep their expression, but their values belong to the last run. takeChildren only
  // detaches the rows, so they are deleted here.
  for (int i = 0; i < m_pWatches->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_pWatches->topLevelItem(i);
    qDeleteAll(item->takeChildren());
    item->setText(1, QString());
  }
}

// Must run before the tree's rows are deleted. A closed row is forgotten only if it has children:
// an open list that is empty at one stop keeps its path and opens again when it has elements at
// the next.
void CDebugPanel::Remember(QTreeWidget* tree) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const QString path = (*it)->data(0, kPathRole).toString();
    if ((*it)->isExpanded())
      m_expanded.insert(path);
    else if ((*it)->childCount() > 0)
      m_expanded.erase(path);
  }
}

// A tool tip is set only where the text was cut, and CopyIfFocused relies on it: an empty tip
// means the row shows the whole value.
QTreeWidgetItem* CDebugPanel::Row(QTreeWidgetItem* parent, const QString& name,
                                  const QString& value) {
  auto* item = new QTreeWidgetItem(parent);
  item->setText(0, Elided(name));
  item->setText(1, Elided(value));
  if (name.size() > kValueShown) item->setToolTip(0, name);
  if (value.size() > kValueShown) item->setToolTip(1, value);
  return item;
}

// Recurses through nested values. A row's path is its parent's path, a line break and its name, so
// a row x inside a row h of the first group has the path my, h, x. Rows go under a parent already
// in the tree because setExpanded has no effect on a detached item.
void CDebugPanel::Fill(QTreeWidgetItem* parent, const std::vector<exec::DebugValue>& values,
                       const QString& path) {
  for (const exec::DebugValue& v : values) {
    const QString name = NameText(v, m_nCharSet);
    QTreeWidgetItem* item = Row(parent, name, ValueText(v, m_nCharSet));
    const QString here = path + QLatin1Char('\n') + name;
    item->setData(0, kPathRole, here);
    Fill(item, v.children, here);
    if (m_expanded.count(here)) item->setExpanded(true);
  }
}

void CDebugPanel::ShowView(const exec::DebugView& view) {
  m_pStack->clear();
  for (const exec::DebugFrame& f : view.frames)
    m_pStack->addItem(ScriptText(res::Format(Text(TextId::DebugFrameFormat), f.strFile,
                                             std::to_string(f.nLine), f.strSub, std::string()),
                                 m_nCharSet));

  // The open rows are read before clear() deletes them; the other way round, every stop would show
  // the tree closed.
  Remember(m_pVariables);
  m_pVariables->clear();
  auto* lexicals = new QTreeWidgetItem(m_pVariables, {T(TextId::DebugLexicalsGroup)});
  lexicals->setData(0, kPathRole, QStringLiteral("my"));
  if (view.bNeedsPadWalker)
    Row(lexicals, T(TextId::DebugNeedsPadWalker), QString());
  else
    Fill(lexicals, view.lexicals, QStringLiteral("my"));
  auto* package = new QTreeWidgetItem(
      m_pVariables, {ToQString(res::Format(Text(TextId::DebugPackageGroup), view.strPackage))});
  package->setData(0, kPathRole, QStringLiteral("our"));
  Fill(package, view.packageVariables, QStringLiteral("our"));
  // Both groups are set explicitly, so one the user closed stays closed at the next stop.
  for (QTreeWidgetItem* group : {lexicals, package})
    group->setExpanded(m_expanded.count(group->data(0, kPathRole).toString()) > 0);

  Remember(m_pWatches);
  for (int i = 0; i < m_pWatches->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = m_pWatches->topLevelItem(i);
    qDeleteAll(item->takeChildren());
    item->setText(1, QString());
    item->setToolTip(1, QString());
    const std::string expression = ScriptBytes(item->text(0), m_nCharSet);
    // Values are matched by expression, not by position, so the list may have changed since the
    // view was asked for. ScriptBytes gives the same bytes as in Watches(). A watch without a
    // match stays blank, and two equal watches both show the first match.
    for (size_t k = 0; k < view.watchExpressions.size() && k < view.watches.size(); ++k) {
      if (view.watchExpressions[k] != expression) continue;
      const exec::DebugValue& value = view.watches[k];
      const QString text = ValueText(value, m_nCharSet);
      item->setText(1, Elided(text));
      if (text.size() > kValueShown) item->setToolTip(1, text);
      const QString path = QStringLiteral("watch\n") + item->text(0);
      item->setData(0, kPathRole, path);
      Fill(item, value.children, path);
      if (m_expanded.count(path)) item->setExpanded(true);
      break;
    }
  }
}

// Trailing line breaks go because appendPlainText starts a new line itself. An answer of nothing
// else leaves just the command's line.
void CDebugPanel::ShowAnswer(const std::string& command, const std::string& answer) {
  std::string text = answer;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  m_pConsoleLog->appendPlainText(QStringLiteral("DB> ") + ScriptText(command, m_nCharSet));
  if (!text.empty()) m_pConsoleLog->appendPlainText(ScriptText(text, m_nCharSet));
}

std::vector<std::string> CDebugPanel::Watches() const {
  std::vector<std::string> out;
  for (int i = 0; i < m_pWatches->topLevelItemCount(); ++i)
    out.push_back(ScriptBytes(m_pWatches->topLevelItem(i)->text(0), m_nCharSet));
  return out;
}

void CDebugPanel::AddWatch() {
  const QString expression = m_pWatchField->text().trimmed();
  if (expression.isEmpty()) return;
  m_pWatchField->clear();
  // Goes to the end of the list with an empty value, which the next ShowView fills in.
  auto* item = new QTreeWidgetItem(m_pWatches, {expression});
  m_pWatches->setCurrentItem(item);
  emit watchesChanged();
}

// With a nested row current, the whole watch it belongs to is removed. Deleting an item also takes
// it out of the tree, so listeners of the signal already see the shorter list.
void CDebugPanel::RemoveWatch() {
  QTreeWidgetItem* item = m_pWatches->currentItem();
  while (item && item->parent()) item = item->parent();
  if (!item) return;
  delete item;
  emit watchesChanged();
}

bool CDebugPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pWatches && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    RemoveWatch();
    // The key is used up here; otherwise the tree would handle it as well.
    return true;
  }
  return QDockWidget::eventFilter(watched, event);
}

bool CDebugPanel::CopyIfFocused(const QWidget* focus) const {
  QString text;
  if (Within(m_pStack, focus)) {
    if (const QListWidgetItem* item = m_pStack->currentItem()) text = item->text();
  } else if (Within(m_pConsoleLog, focus)) {
    m_pConsoleLog->copy();
    return true;
  } else {
    for (const QTreeWidget* tree : {m_pVariables, m_pWatches}) {
      if (!Within(tree, focus)) continue;
      const QTreeWidgetItem* item = tree->currentItem();
      // The tree has the focus but no current row: the key counts as handled and the clipboard
      // keeps its content.
      if (!item) return true;
      // The whole value, not the cut one the row shows.
      const QString value = item->toolTip(1).isEmpty() ? item->text(1) : item->toolTip(1);
      text = value.isEmpty() ? item->text(0) : item->text(0) + QStringLiteral(" = ") + value;
    }
    // Still null when neither tree held the focus, which leaves the key to the caller.
    if (text.isNull()) return false;
  }
  QApplication::clipboard()->setText(text);
  return true;
}

}  // namespace shell
