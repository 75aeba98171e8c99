/*
 * Drives the file dialog that adds a character set list under the file type row, both for opening
 * and for saving. The tests set a code or pick an item, show the dialog without running it
 * modally, and read back the code, the layout, the listed files or the chosen path. The open list
 * has an automatic recognition item that the save list lacks, so the same code or index can mean
 * different things in the two modes. File listings arrive through the event loop and are therefore
 * waited for.
 */
#include "editor/CustomFileDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QListView>

#include <set>

#include "res/Texts.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

namespace {

using editor::CCustomFileDlg;

std::string Filter() { return res::TextUtf8(res::TextId::FileFilter); }

QStringList Items(QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

// A code without an item in the list leaves nothing selected: 4 is automatic recognition when
// opening, index 2, but gives -1 when saving. Code 0 selects that same item when opening, yet
// GetCharSet must still return 0, so showing the dialog may not write the selection back.
TEST(CustomFileDlg, ListItemsAndPreselectionFollowModeAndCode) {
  const QStringList open = {"EUC", "S-JIS", QString::fromUtf8("自動認識"), "UTF-8"};
  const QStringList save = {"EUC", "S-JIS", "UTF-8"};
  struct Case {
    bool open;
    int code;
    int index;
  } cases[] = {{true, 4, 2},   {true, 2, 0},  {true, 3, 1},  {true, 0, 2},   {true, 65001, 3},
               {false, 4, -1}, {false, 2, 0}, {false, 3, 1}, {false, 7, -1}, {false, 65001, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "open " << c.open << " code " << c.code);
    CCustomFileDlg dialog(c.open, "txt", {}, 6, Filter());
    // The code before any SetCharSet is 4 in both modes, even for saving, where the list has no
    // item for it.
    EXPECT_EQ(dialog.GetCharSet(), 4);
    dialog.SetCharSet(c.code);
    dialog.show();
    EXPECT_EQ(Items(dialog.CharSetList()), c.open ? open : save);
    EXPECT_EQ(dialog.CharSetList()->currentIndex(), c.index);
    if (c.index < 0) {
      EXPECT_EQ(dialog.CharSetList()->currentText(), "");
    }
    // Showing alone chooses nothing.
    EXPECT_EQ(dialog.GetCharSet(), c.code);
    EXPECT_EQ(dialog.CharSetLabel()->text(), QString::fromUtf8("文字コードセット"));
    dialog.reject();
  }
}

TEST(CustomFileDlg, ChoosingAnItemSetsTheCode) {
  for (bool open : {true, false}) {
    CCustomFileDlg dialog(open, {}, {}, 6, Filter());
    // Starts on an item other than index 1. QComboBox signals only a change of index, so each
    // selection in this test has to differ from the one before it.
    dialog.SetCharSet(open ? 4 : 2);
    dialog.show();
    QComboBox* list = dialog.CharSetList();
    list->setCurrentIndex(1);
    EXPECT_EQ(dialog.GetCharSet(), 3);
    list->setCurrentIndex(0);
    EXPECT_EQ(dialog.GetCharSet(), 2);
    // Index 2 is automatic recognition only when opening; in the save list it is UTF-8.
    if (open) {
      list->setCurrentIndex(2);
      EXPECT_EQ(dialog.GetCharSet(), 4);
    }
    // UTF-8 is the last item of both lists.
    list->setCurrentIndex(open ? 3 : 2);
    EXPECT_EQ(dialog.GetCharSet(), 65001);
    list->setCurrentIndex(1);
    // Cancelling keeps the choice; the caller reads it only after OK.
    dialog.reject();
    EXPECT_EQ(dialog.GetCharSet(), 3);
  }
}

TEST(CustomFileDlg, CharSetRowLinesUpUnderTheFileTypeRow) {
  CCustomFileDlg dialog(true, {}, {}, 6, Filter());
  dialog.resize(640, 420);
  dialog.show();
  // Lets the resize and the layout take effect before any geometry is read.
  QApplication::processEvents();
  auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
  ASSERT_NE(grid, nullptr);
  // These object names belong to Qt's own file dialog widgets; a native dialog would have no such
  // children to find.
  auto* typeLabel = dialog.findChild<QLabel*>("fileTypeLabel");
  auto* typeCombo = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(typeLabel, nullptr);
  ASSERT_NE(typeCombo, nullptr);
  // getItemPosition fills all four values, but only the rows are compared; the column and spans
  // are overwritten by each call.
  int typeRow, labelRow, listRow, column, span, rowSpan;
  grid->getItemPosition(grid->indexOf(typeLabel), &typeRow, &column, &rowSpan, &span);
  grid->getItemPosition(grid->indexOf(dialog.CharSetLabel()), &labelRow, &column, &rowSpan, &span);
  grid->getItemPosition(grid->indexOf(dialog.CharSetList()), &listRow, &column, &rowSpan, &span);
  EXPECT_EQ(labelRow, typeRow + 1);
  EXPECT_EQ(listRow, typeRow + 1);
  // On screen: left edges and the list's width as the file-type row's.
  QRect label = dialog.CharSetLabel()->geometry();
  QRect list = dialog.CharSetList()->geometry();
  // All these widgets sit in the dialog's one grid and share a parent, so their geometries use the
  // same coordinates.
  EXPECT_EQ(label.left(), typeLabel->geometry().left());
  EXPECT_EQ(list.left(), typeCombo->geometry().left());
  EXPECT_EQ(list.width(), typeCombo->geometry().width());
  EXPECT_GT(list.top(), typeCombo->geometry().bottom());
  EXPECT_TRUE(dialog.CharSetList()->isVisible());
  EXPECT_EQ(dialog.CharSetLabel()->property("controlId").toInt(), 1030);
  EXPECT_EQ(dialog.CharSetList()->property("controlId").toInt(), 1027);
}

// The names the dialog's list shows once the folder is read.
std::set<QString> Listed(CCustomFileDlg& dialog) {
  auto* view = dialog.findChild<QListView*>("listView");
  std::set<QString> names;
  if (!view || !view->model()) return names;
  // The model covers the file system, so rows are counted under the folder the view shows, not
  // under the model's top.
  QModelIndex root = view->rootIndex();
  for (int i = 0; i < view->model()->rowCount(root); ++i)
    names.insert(view->model()->index(i, 0, root).data().toString());
  return names;
}

// Qt's file system model reads folders in the background and delivers the names through events, so
// this keeps processing them until the set matches exactly or five seconds have passed. An extra
// name fails as a lacking one does.
bool WaitListed(CCustomFileDlg& dialog, const std::set<QString>& expected) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    if (Listed(dialog) == expected) return true;
  }
  return false;
}

TEST(CustomFileDlg, FilterShowsTheSystemNamesAndAllFilesMatchesEveryFile) {
  test::TempDir dir;
  // A name without a dot: *.* taken literally would leave it out.
  dir.Write("Makefile", "");
  dir.Write("a.txt", "");
  dir.Write("b.pl", "");
  CCustomFileDlg dialog(true, {}, {}, 6, Filter());
  dialog.setDirectory(QString::fromStdString(dir.Path().string()));
  dialog.show();
  auto* typeCombo = dialog.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(typeCombo, nullptr);
  EXPECT_EQ(Items(typeCombo), (QStringList{"ALLFile (*.*)", "TXT (*.txt)", "CGI (*.cgi)",
                                           "PERL (*.pl)", "DAT (*.dat)", "INI (*.ini)"}));
  EXPECT_TRUE(WaitListed(dialog, {"Makefile", "a.txt", "b.pl"}));
  // Index 3, counted from 0, is the PERL entry of the list above.
  dialog.selectNameFilter(dialog.nameFilters().at(3));
  EXPECT_TRUE(WaitListed(dialog, {"b.pl"}));
}

TEST(CustomFileDlg, FilterTextConversion) {
  struct Case {
    std::string filter;
    QStringList expected;
  } cases[] = {
      {"実行可能ファイル(*.exe)|*.exe|すべてのファイル(*.*)|*.*||",
       {QString::fromUtf8("実行可能ファイル(*.exe) (*.exe)"),
        QString::fromUtf8("すべてのファイル(*.*) (*)")}},
      {"Scripts|*.pl;*.cgi||", {"Scripts (*.pl *.cgi)"}},
      {"", {}},
  };
  // The text holds pairs of name and pattern divided by bars. The name is kept whole, even with a
  // pattern of its own in it, *.* becomes * and semicolons become blanks; an empty text gives no
  // filters.
  for (const Case& c : cases) EXPECT_EQ(CCustomFileDlg::ToNameFilters(c.filter), c.expected);
}

TEST(CustomFileDlg, SaveAddsDefaultExtensionAndPathComesBackAsTheFileSystemSpellsIt) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "日本語");
  QString folder = QString::fromStdString((dir.Path() / "日本語").string());
  CCustomFileDlg dialog(false, "pl", {}, 6, Filter());
  dialog.setDirectory(folder);
  dialog.show();
  dialog.selectFile(QString::fromUtf8("新規"));
  // QFileDialog's accept is protected, so it is called by name; the direct connection runs it at
  // once, and the result is set when the next line reads it.
  QMetaObject::invokeMethod(&dialog, "accept", Qt::DirectConnection);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // The name was given without an extension, so the "pl" passed to the constructor must have been
  // added.
  EXPECT_EQ(dialog.GetPathName(), (dir.Path() / "日本語" / "新規.pl").string());
}

}  // namespace
