/*
 * Lists the recorded entries of a history database and replays, compares or copies the ones
 * picked. Reload does the central work: it opens the database when needed, refreshes the script
 * filter, queries, rebuilds the rows and restores the selection. The constructor does not call it,
 * so the list stays empty until a caller, a filter change, the refresh button or the window's
 * activation does. Rows hold only a summary and an id; each action takes the ids from SelectedIds
 * and loads the full entry through Load.
 */
#include "shell/HistoryWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/PaneStrip.h"
#include "editor/StripReport.h"
#include "history/ShellCommand.h"
#include "platform/QtFsText.h"
#include "res/Texts.h"
#include "shell/HistoryCompareWnd.h"
#include "shell/UiText.h"

namespace shell {
namespace {

using res::TextId;

// Column order, which the header labels in the constructor must match; kColumns is the count. The
// kKind column also carries the entry's id as user data.
enum Column { kKind, kStatus, kTime, kSize, kMillis, kScript, kColumns };

QString Utf8(TextId id) { return QString::fromStdString(res::TextUtf8(id)); }

// The kinds of the filter, in its order; -1 for all.
struct KindRow {
  int kind;
  TextId text;
};
// The "all" row comes first because a combo box starts on its first item, so the panel opens
// unfiltered.
constexpr KindRow kKinds[] = {
    {-1, TextId::HistoryAllKinds},
    {static_cast<int>(history::Kind::Run), TextId::HistoryKindRun},
    {static_cast<int>(history::Kind::DebugRun), TextId::HistoryKindDebug},
    {static_cast<int>(history::Kind::Request), TextId::HistoryKindRequest},
    {static_cast<int>(history::Kind::Browser), TextId::HistoryKindBrowser},
};

// A kind missing from the table gives an empty cell.
QString KindText(history::Kind kind) {
  for (const KindRow& k : kKinds)
    if (k.kind == static_cast<int>(kind)) return Utf8(k.text);
  return QString();
}

// How it ended, as the strip above the panes says it.
editor::StripReport ReportOf(const history::Summary& s) {
  using K = editor::StripReport::Kind;
  editor::StripReport r;
  r.nCode = s.nStatus;
  switch (s.end) {
    case history::End::Exited: r.kind = K::Exited; break;
    case history::End::Signalled: r.kind = K::Signalled; break;
    case history::End::Timeout: r.kind = K::Timeout; break;
    case history::End::Break: r.kind = K::Break; break;
    case history::End::Restart: r.kind = K::Restart; break;
    case history::End::NotStarted: r.kind = K::NotStarted; break;
    case history::End::Answered: r.kind = K::Answer; break;
    case history::End::Failed: r.kind = K::Failed; break;
    case history::End::Cancelled: r.kind = K::Cancelled; break;
    // Takes the look of an answer; MakeRow puts its own text in place of the badge.
    case history::End::Navigated: r.kind = K::Answer; break;
  }
  return r;
}

}  // namespace

// Only stores the path and the callback; the database is opened by the first Reload.
CHistoryWnd::CHistoryWnd(std::string path, ReplayFn replay, QWidget* parent)
    : QWidget(parent, Qt::Window), m_strPath(std::move(path)), m_fnReplay(std::move(replay)) {
  setWindowTitle(Utf8(TextId::HistoryTitle));
  setObjectName("history");
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  m_pScript = new QComboBox(this);
  m_pScript->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_pScript->setMinimumContentsLength(24);
  m_pKind = new QComboBox(this);
  // Filled before the signals are connected, so adding the first item does not set off a Reload.
  for (const KindRow& k : kKinds) m_pKind->addItem(Utf8(k.text), k.kind);
  m_pReplay = new QPushButton(Utf8(TextId::HistoryReplay), this);
  m_pCompare = new QPushButton(Utf8(TextId::HistoryCompare), this);
  m_pCopy = new QPushButton(Utf8(TextId::HistoryCopyCommand), this);
  auto* refresh = new QPushButton(Utf8(TextId::HistoryRefresh), this);
  bar->addWidget(m_pScript, 1);
  bar->addWidget(m_pKind);
  bar->addWidget(m_pReplay);
  bar->addWidget(m_pCompare);
  bar->addWidget(m_pCopy);
  bar->addWidget(refresh);
  layout->addLayout(bar);

  m_pList = new QTreeWidget(this);
  m_pList->setRootIsDecorated(false);
  m_pList->setUniformRowHeights(true);
  // Comparing needs two rows selected at once.
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_pList->setAllColumnsShowFocus(true);
  m_pList->setColumnCount(kColumns);
  m_pList->setHeaderLabels({Utf8(TextId::HistoryColumnKind), Utf8(TextId::HistoryColumnStatus),
                            Utf8(TextId::HistoryColumnTime), Utf8(TextId::HistoryColumnSize),
                            Utf8(TextId::HistoryColumnMillis), Utf8(TextId::HistoryColumnScript)});
  m_pList->header()->setStretchLastSection(true);
  layout->addWidget(m_pList, 1);

  // Enter and a double-click both activate a row.
  connect(m_pList, &QTreeWidget::itemActivated, this, [this] { ReplaySelected(); });
  connect(m_pList, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(m_pReplay, &QPushButton::clicked, this, [this] { ReplaySelected(); });
  connect(m_pCompare, &QPushButton::clicked, this, [this] { CompareSelected(); });
  connect(m_pCopy, &QPushButton::clicked, this, [this] { CopySelected(); });
  connect(refresh, &QPushButton::clicked, this, [this] { Reload(); });
  connect(m_pScript, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
  connect(m_pKind, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
  resize(860, 420);
  // With no rows yet, this disables replay, compare and copy.
  UpdateButtons();
}

// Rebuilds the script list from the database and keeps the chosen script. If that script is no
// longer there, findData gives -1 and the choice falls back to all scripts.
void CHistoryWnd::FillScripts() {
  const QString current = m_pScript->currentData().toString();
  // Clearing and refilling change the index, which is connected to Reload; unblocked, Reload would
  // call itself through here.
  const QSignalBlocker quiet(m_pScript);
  m_pScript->clear();
  m_pScript->addItem(Utf8(TextId::HistoryAllScripts), QString());
  for (const std::string& script : m_db.Scripts())
    m_pScript->addItem(platform::FsToQString(script), QString::fromStdString(script));
  const int at = m_pScript->findData(current);
  m_pScript->setCurrentIndex(at < 0 ? 0 : at);
}

// The row belongs to no list yet; the caller has to add it to one.
QTreeWidgetItem* CHistoryWnd::MakeRow(const history::Summary& s) const {
  auto* item = new QTreeWidgetItem;
  item->setData(kKind, Qt::UserRole, QVariant::fromValue<qlonglong>(s.nId));
  item->setText(kKind, KindText(s.kind));
  const editor::StripReport report = ReportOf(s);
  const QString badge = s.end == history::End::Navigated ? Utf8(TextId::HistoryNavigated)
                                                         : ToQString(editor::StripBadge(report));
  // A status line follows the badge after two spaces, except for a failed entry, which shows the
  // badge alone.
  item->setText(kStatus,
                s.strStatusLine.empty() || s.end == history::End::Failed
                    ? badge
                    : badge + QStringLiteral("  ") + platform::FsToQString(s.strStatusLine));
  const bool dark = palette().color(QPalette::Base).lightness() < 128;
  const QColor fill = editor::CPaneStrip::ToneColour(editor::ToneOf(report), dark);
  item->setForeground(kStatus, fill);
  // Milliseconds since the epoch, shown in local time.
  item->setText(kTime, QDateTime::fromMSecsSinceEpoch(s.nWhenMs).toString("yyyy-MM-dd HH:mm:ss"));
  item->setText(kSize, QString::fromStdString(res::Format(res::TextUtf8(TextId::HistoryBytes),
                                                          editor::GroupDigits(s.nSize))));
  item->setTextAlignment(kSize, Qt::AlignRight | Qt::AlignVCenter);
  item->setText(kMillis, QString::fromStdString(res::Format(res::TextUtf8(TextId::HistoryMillis),
                                                            std::to_string(s.nMillis))));
  item->setTextAlignment(kMillis, Qt::AlignRight | Qt::AlignVCenter);
  item->setText(kScript, platform::FsToQString(s.strScript));
  return item;
}

bool CHistoryWnd::Reload() {
  // While the database is not open, each Reload tries again, so one that becomes available later
  // is picked up.
  if (!m_db.IsOpen()) {
    const auto r = m_db.Open(m_strPath);
    if (r.opened == history::CHistoryDatabase::Opened::Failed) {
      m_pList->clear();
      // The message row carries no id, so its id reads as 0, which Load refuses; activating it
      // does nothing.
      auto* item = new QTreeWidgetItem;
      item->setText(kKind, QString::fromStdString(
                               res::Format(res::TextUtf8(TextId::HistoryUnavailable), r.strError)));
      m_pList->addTopLevelItem(item);
      return false;
    }
  }
  // Must run before the filter is read, since the chosen script may fall back to all.
  FillScripts();
  // Selection and current row are saved as ids because clear() deletes the items; pointers to them
  // would dangle.
  const std::vector<int64_t> selected = SelectedIds();
  const qlonglong current =
      m_pList->currentItem() ? m_pList->currentItem()->data(kKind, Qt::UserRole).toLongLong() : 0;
  history::CHistoryDatabase::Filter filter;
  filter.strScript = m_pScript->currentData().toString().toStdString();
  filter.nKind = m_pKind->currentData().toInt();
  QList<QTreeWidgetItem*> rows;
  for (const history::Summary& s : m_db.List(filter)) rows.append(MakeRow(s));
  m_pList->setUpdatesEnabled(false);
  m_pList->clear();
  m_pList->addTopLevelItems(rows);
  // The first row becomes current when the former one is gone or filtered out.
  QTreeWidgetItem* keep = rows.isEmpty() ? nullptr : rows.front();
  for (QTreeWidgetItem* row : rows)
    if (row->data(kKind, Qt::UserRole).toLongLong() == current) keep = row;
  // NoUpdate moves the current row without selecting it. If 7 and 9 were selected with 9 current,
  // both are selected again below and 9 stays current, even with a new row 12 above them.
  if (keep) m_pList->setCurrentItem(keep, 0, QItemSelectionModel::NoUpdate);
  for (QTreeWidgetItem* row : rows)
    if (std::find(selected.begin(), selected.end(), row->data(kKind, Qt::UserRole).toLongLong()) !=
        selected.end())
      row->setSelected(true);
  m_pList->setUpdatesEnabled(true);
  // Called explicitly because a new current row without a selection sends no itemSelectionChanged,
  // though SelectedIds may now return it.
  UpdateButtons();
  return true;
}

std::vector<int64_t> CHistoryWnd::RowIds() const {
  std::vector<int64_t> ids;
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
    ids.push_back(m_pList->topLevelItem(i)->data(kKind, Qt::UserRole).toLongLong());
  return ids;
}

// Ids in row order, top to bottom. With nothing selected the current row counts as the selection,
// so Enter works right after a Reload; the result is empty only when there is no current row
// either.
std::vector<int64_t> CHistoryWnd::SelectedIds() const {
  std::vector<int64_t> ids;
  for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
    if (QTreeWidgetItem* row = m_pList->topLevelItem(i); row->isSelected())
      ids.push_back(row->data(kKind, Qt::UserRole).toLongLong());
  if (ids.empty() && m_pList->currentItem())
    ids.push_back(m_pList->currentItem()->data(kKind, Qt::UserRole).toLongLong());
  return ids;
}

// Reads the full entry for a row's id; false for id 0, a closed database or a failed read.
bool CHistoryWnd::Load(int64_t id, history::Entry& entry) {
  return id > 0 && m_db.IsOpen() && m_db.Load(id, entry);
}

// Counts through SelectedIds, so a row that is merely current also enables replay and copy.
void CHistoryWnd::UpdateButtons() {
  const size_t n = SelectedIds().size();
  m_pReplay->setEnabled(n == 1);
  m_pCopy->setEnabled(n == 1);
  m_pCompare->setEnabled(n == 2);
}

// Checks the count itself because activating a row gets here whatever the button's state: with two
// rows selected, Enter does nothing. True means the entry was loaded, even when no callback is
// set.
bool CHistoryWnd::ReplaySelected() {
  const std::vector<int64_t> ids = SelectedIds();
  history::Entry entry;
  if (ids.size() != 1 || !Load(ids[0], entry)) return false;
  if (m_fnReplay) m_fnReplay(entry);
  return true;
}

CHistoryCompareWnd* CHistoryWnd::CompareSelected() {
  const std::vector<int64_t> ids = SelectedIds();
  history::Entry a, b;
  // The older on the left.
  if (ids.size() != 2 || !Load(std::min(ids[0], ids[1]), a) || !Load(std::max(ids[0], ids[1]), b))
    return nullptr;
  // A child of this window that also deletes itself on closing, so the returned pointer is good
  // only while it is open.
  auto* wnd = new CHistoryCompareWnd(a, b, this);
  wnd->show();
  return wnd;
}

bool CHistoryWnd::CopySelected() {
  const std::vector<int64_t> ids = SelectedIds();
  history::Entry entry;
  if (ids.size() != 1 || !Load(ids[0], entry)) return false;
  const std::string command = history::CopyCommand(entry);
  // An entry that gives no command leaves the clipboard as it was.
  if (command.empty()) return false;
  QApplication::clipboard()->setText(QString::fromUtf8(command));
  return true;
}

// ActivationChange also comes when the window loses activation, hence the isActiveWindow test;
// only gaining it reads the list again.
void CHistoryWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Coming back to the panel shows what was recorded meanwhile.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Reload();
}

}  // namespace shell
