// The debugger panel's own behaviour on real widgets: rows of a stop's view, rows opened by
// the user staying open at the next stop, the watch list in the script's bytes, copying rows.
#include "shell/DebugPanel.h"
#include "res/Texts.h"
#include "shell/DebugValueText.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using exec::DebugValue;
using Kind = DebugValue::Kind;

exec::DebugView View(const std::string& text) {
  exec::DebugView view;
  view.frames = {{"/s/t.cgi", 5, "main::f"}, {"/s/t.cgi", 9, ""}};
  view.strPackage = "main";
  view.lexicals = {
      {"%h", Kind::Literal, "", Kind::List, {{"k", Kind::Bytes, text, Kind::Bytes, {}}}},
      {"$s", Kind::Literal, std::string(300, 'x'), Kind::Bytes, {}}};
  return view;
}

QTreeWidgetItem* Lexical(QTreeWidget* tree, int row) { return tree->topLevelItem(0)->child(row); }

TEST(DebugPanel, AStopsRowsShowAndWhatTheUserOpenedStaysOpen) {
  shell::CDebugPanel panel;
  panel.Begin(codec::CharSet::Sjis);
  panel.ShowView(View("\x93\xfa"));  // 日
  ASSERT_EQ(panel.StackList()->count(), 2);
  EXPECT_EQ(panel.StackList()->item(0)->text().toStdString(), "/s/t.cgi line 5  main::f");
  QTreeWidget* tree = panel.VariableTree();
  ASSERT_EQ(Lexical(tree, 0)->childCount(), 1);
  EXPECT_EQ(Lexical(tree, 0)->child(0)->text(1).toStdString(), "'日'");
  // A long value is cut in its row and whole in its tool tip.
  EXPECT_EQ(Lexical(tree, 1)->text(1).size(), shell::kValueShown);
  EXPECT_EQ(Lexical(tree, 1)->toolTip(1).size(), 302);

  EXPECT_FALSE(Lexical(tree, 0)->isExpanded());
  Lexical(tree, 0)->setExpanded(true);
  panel.ShowView(View("\x96\x7b"));  // 本
  EXPECT_TRUE(Lexical(tree, 0)->isExpanded());
  EXPECT_EQ(Lexical(tree, 0)->child(0)->text(1).toStdString(), "'本'");

  // Copy takes the whole value of the current row.
  panel.show();
  tree->setCurrentItem(Lexical(tree, 1));
  tree->setFocus();
  ASSERT_TRUE(panel.CopyIfFocused(tree));
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
            "$s = '" + std::string(300, 'x') + "'");
  EXPECT_FALSE(panel.CopyIfFocused(nullptr));

  // Without PadWalker the lexicals' place says what they need.
  exec::DebugView bare = View("");
  bare.bNeedsPadWalker = true;
  bare.lexicals.clear();
  panel.ShowView(bare);
  ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0),
            QString::fromStdString(res::TextUtf8(res::TextId::DebugNeedsPadWalker)));
}

TEST(DebugPanel, WatchesAreAddedInTheScriptsBytesAndDeleteRemovesThem) {
  shell::CDebugPanel panel;
  panel.Begin(codec::CharSet::Sjis);
  panel.show();
  QSignalSpy changed(&panel, &shell::CDebugPanel::watchesChanged);
  for (const char* expression : {"$h{'日'}", "  ", "$n"}) {
    panel.WatchField()->setText(QString::fromUtf8(expression));
    QTest::keyClick(panel.WatchField(), Qt::Key_Return);
  }
  EXPECT_EQ(changed.count(), 2) << "a blank line adds nothing";
  EXPECT_EQ(panel.Watches(), (std::vector<std::string>{"$h{'\x93\xfa'}", "$n"}));

  exec::DebugView view;
  view.watchExpressions = panel.Watches();
  view.watches = {{"", Kind::Literal, "\x93\xfa", Kind::Bytes, {}},
                  {"", Kind::Literal, "3", Kind::Literal, {}}};
  panel.ShowView(view);
  EXPECT_EQ(panel.WatchTree()->topLevelItem(0)->text(1).toStdString(), "'日'");
  EXPECT_EQ(panel.WatchTree()->topLevelItem(1)->text(1).toStdString(), "3");

  panel.WatchTree()->setCurrentItem(panel.WatchTree()->topLevelItem(0));
  QTest::keyClick(panel.WatchTree(), Qt::Key_Delete);
  EXPECT_EQ(changed.count(), 3);
  EXPECT_EQ(panel.Watches(), (std::vector<std::string>{"$n"}));
}

}  // namespace
