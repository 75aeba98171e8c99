// The Edit pane's breakpoints and a stopped run's current line, on the real widget.
#include "editor/DebugMarks.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/ScriptEdit.h"
#include "res/Ids.h"

namespace {

using editor::CDebugMarks;
using editor::CScriptEdit;
using B = QsciScintillaBase;
using Lines = std::vector<int>;

struct Host : editor::IScriptEditHost {
  void OnPaneDoubleClick(CScriptEdit&) override {}
  void OnPaneContextMenu(CScriptEdit&) override {}
  void OnPaneDropFiles(const std::vector<std::string>&) override {}
};

// "1\r\n2\r\n…" up to `count`.
std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + (i < count ? "\r\n" : "");
  return text;
}

struct DebugMarks : ::testing::Test {
  QWidget window;
  Host host;
  CScriptEdit edit;
  void SetUp() override {
    ASSERT_TRUE(edit.Create(ids::IDC_EDITER, &window, &host));
    window.resize(400, 300);
    edit.setGeometry(0, 0, 400, 300);
    edit.show();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  long Margin(int n) {
    return edit.SendScintilla(B::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(n));
  }
  // The top of 1-based `line` in the viewport, and a line's height.
  int Top(int line) {
    const long pos =
        edit.SendScintilla(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line - 1));
    return static_cast<int>(edit.SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, pos));
  }
  int Height() { return static_cast<int>(edit.SendScintilla(B::SCI_TEXTHEIGHT, 0UL)); }
  // A real left click in the middle of the cell of `margin` on `line`.
  void Click(int margin, int line) {
    long x = 0;
    for (int m = 0; m < margin; ++m) x += Margin(m);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(static_cast<int>(x + Margin(margin) / 2), Top(line) + Height() / 2));
  }
};

TEST_F(DebugMarks, AClickInTheBreakpointMarginTogglesTheLinesBreakpoint) {
  edit.SetText(Numbered(5).c_str());
  QSignalSpy changed(&edit, &CScriptEdit::breakpointsChanged);
  EXPECT_GT(Margin(CDebugMarks::kMargin), 0);
  Click(CDebugMarks::kMargin, 4);
  Click(CDebugMarks::kMargin, 2);
  EXPECT_EQ(edit.Breakpoints(), (Lines{2, 4}));
  EXPECT_EQ(changed.count(), 2);
  Click(CDebugMarks::kMargin, 4);
  EXPECT_EQ(edit.Breakpoints(), (Lines{2}));
  EXPECT_EQ(changed.count(), 3);
  // The numbers and the text take a click as they always did.
  Click(0, 3);
  Click(1, 3);
  QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(static_cast<int>(Margin(0) + Margin(1) + Margin(2) + 20), Top(5) + 2));
  EXPECT_EQ(edit.Breakpoints(), (Lines{2}));
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(DebugMarks, TheApiTogglesSetsAndLeavesOutLinesTheTextDoesNotHave) {
  edit.SetText(Numbered(5).c_str());
  QSignalSpy changed(&edit, &CScriptEdit::breakpointsChanged);
  edit.SetBreakpoints({5, 1, 9, 0, -3, 3, 3});
  EXPECT_EQ(edit.Breakpoints(), (Lines{1, 3, 5}));
  EXPECT_EQ(changed.count(), 1);
  edit.SetBreakpoints({5, 3, 1});  // the same set tells nothing
  edit.ToggleBreakpoint(6);
  edit.ToggleBreakpoint(0);
  EXPECT_EQ(changed.count(), 1);
  edit.SetSel(edit.LineIndex(3), edit.LineIndex(3));
  edit.ToggleBreakpointAtCaret();
  edit.ToggleBreakpoint(1);
  EXPECT_EQ(edit.Breakpoints(), (Lines{3, 4, 5}));
  EXPECT_EQ(changed.count(), 3);
  // The other panes have none.
  CScriptEdit run;
  ASSERT_TRUE(run.Create(ids::IDC_COMMAND, &window, &host));
  run.SetText("a\r\nb");
  run.ToggleBreakpoint(1);
  run.SetDebugLine(1);
  EXPECT_TRUE(run.Breakpoints().empty());
  EXPECT_EQ(run.DebugLine(), 0);
  EXPECT_EQ(run.marginWidth(CDebugMarks::kMargin), 0);
}

}  // namespace
