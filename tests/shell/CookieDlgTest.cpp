// The cookie view on its own: its rows, Delete on the list, delete all, and the 保存 box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <ctime>
#include <filesystem>
#include <string>

#include "shell/CookieDlg.h"
#include "support/TempDir.h"
#include "workspace/CookieStore.h"

namespace {

// The row must exist, because topLevelItem gives null for one past the end. The tests therefore
// assert the row count before they read cells.
std::string Cell(QTreeWidget* list, int row, int column) {
  return list->topLevelItem(row)->text(column).toStdString();
}

TEST(CookieDlg, ShowsEachCookieDeletesOneOrAllAndKeepsThemWhenTicked) {
  test::TempDir dir;
  const std::string path = dir.File("morvane/cookies");
  workspace::CCookieStore store(path);
  // One time serves both for storing the cookies and for the expected expiry text, so a second
  // passing in between cannot change the result.
  const int64_t now = time(nullptr);
  store.Jar().SetCookie("sid=abc; Path=/", net::CookieOriginOf("127.0.0.1/cgi-bin/a.cgi"), now);
  store.Jar().SetCookie("d=1; Domain=example.com; Max-Age=3600",
                        net::CookieOriginOf("www.example.com:8080/x/y"), now);
  // With no Path given, the path comes from the request: /cgi-bin/a.cgi gives /cgi-bin, which row
  // 2 shows.
  store.Jar().SetCookie("p=2", net::CookieOriginOf("127.0.0.1/cgi-bin/a.cgi"), now);

  shell::CCookieDlg view(store, nullptr);
  QTreeWidget* list = view.List();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(Cell(list, 0, 0), "sid");
  EXPECT_EQ(Cell(list, 0, 1), "abc");
  EXPECT_EQ(Cell(list, 0, 2), "127.0.0.1");
  EXPECT_EQ(Cell(list, 0, 3), "/");
  EXPECT_EQ(Cell(list, 0, 4), "セッション終了まで");
  EXPECT_EQ(Cell(list, 1, 2), ".example.com:8080");
  EXPECT_EQ(Cell(list, 1, 4), QDateTime::fromSecsSinceEpoch(now + 3600)
                                  .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                                  .toStdString());
  EXPECT_EQ(Cell(list, 2, 3), "/cgi-bin");

  // Delete on the list takes the current row, and the next row becomes current.
  view.show();
  list->setFocus();
  list->setCurrentItem(list->topLevelItem(1));
  QTest::keyClick(list, Qt::Key_Delete);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  // The longer path goes first in the header, so p with /cgi-bin comes before sid with /, although
  // sid was stored earlier.
  EXPECT_EQ(store.Jar().CookieHeader(net::CookieOriginOf("127.0.0.1/cgi-bin/a.cgi"), now),
            "p=2; sid=abc");
  EXPECT_EQ(Cell(list, list->currentIndex().row(), 0), "p");

  // Ticked, the jar is in its file; deleting all empties the file too.
  EXPECT_FALSE(view.SaveBox()->isChecked());
  // The click alone writes the file; no separate save follows.
  view.SaveBox()->click();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_NE(test::TempDir::Read(path).find("sid\tabc"), std::string::npos);
  view.DeleteAllButton()->click();
  EXPECT_EQ(list->topLevelItemCount(), 0);
  EXPECT_FALSE(view.DeleteButton()->isEnabled());
  EXPECT_EQ(test::TempDir::Read(path), "");
  // Deleting all leaves an empty file behind, while clearing the box removes the file itself.
  view.SaveBox()->click();
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
