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

// "line 1\r\nline 2\r\n…" up to `count`, without a final break.
std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + (i < count ? "\r\n" : "");
  return text;
}

// Members are destroyed in reverse order, so the pane goes before the host and the window it was
// given.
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
    // Clicks, line positions and grabs need a window that is really on the screen; a failure here
    // skips the test's body.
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
    // Margins lie side by side from the left edge: for margin 2, x is the widths of margins 0 and
    // 1 plus half of its own.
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
  // 20 pixels to the right of margins 0 to 2, which is in the text itself.
  QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(static_cast<int>(Margin(0) + Margin(1) + Margin(2) + 20), Top(5) + 2));
  EXPECT_EQ(edit.Breakpoints(), (Lines{2}));
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(DebugMarks, TheApiTogglesSetsAndLeavesOutLinesTheTextDoesNotHave) {
  edit.SetText(Numbered(5).c_str());
  QSignalSpy changed(&edit, &CScriptEdit::breakpointsChanged);
  // 9 is past the five lines, 0 and -3 are before the first, and the second 3 adds nothing.
  // Whatever the list holds, the whole set is told with one signal.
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

// An edit of the text: the selection from 1-based (line, column) to (line, column) replaced by
// `text`, on "line 1" to "line 6" (no final break) with breakpoints on 2, 4 and 6.
struct Edit {
  const char* name;
  int fromLine, fromColumn, toLine, toColumn;
  const char* text;
  Lines after;
};

TEST_F(DebugMarks, BreakpointsGoWithTheirLinesAndDieWithThem) {
  const Edit edits[] = {
      {"lines typed above", 1, 0, 1, 0, "a\r\nb\r\n", {4, 6, 8}},
      {"a break typed before the line's text", 4, 0, 4, 0, "x\r\n", {2, 5, 7}},
      {"a break typed behind it", 4, 6, 4, 6, "\r\ny", {2, 4, 7}},
      {"text typed on the line", 4, 2, 4, 2, "x", {2, 4, 6}},
      {"the line's text only", 4, 0, 4, 6, "", {2, 4, 6}},
      {"the line deleted", 4, 0, 5, 0, "", {2, 5}},
      {"the line and the one below deleted", 4, 0, 6, 0, "", {2, 4}},
      {"from the middle of the line above to the middle of the one below", 3, 2, 5, 2, "", {2, 4}},
      {"the line replaced by two", 4, 0, 5, 0, "p\r\nq\r\n", {2, 7}},
      {"the break above deleted: the lines join", 3, 6, 4, 0, "", {2, 3, 5}},
      {"the last line with the break before it", 5, 6, 6, 6, "", {2, 4}},
      {"all of the text", 1, 0, 6, 6, "", {}},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    edit.SetText(Numbered(6).c_str());
    edit.SetBreakpoints({2, 4, 6});
    // Made after SetBreakpoints, so that only the edit's own signal is counted.
    QSignalSpy changed(&edit, &CScriptEdit::breakpointsChanged);
    edit.SetSel(edit.LineIndex(e.fromLine - 1) + e.fromColumn,
                edit.LineIndex(e.toLine - 1) + e.toColumn);
    edit.ReplaceSel(e.text);
    // Lets events still in the queue run before the breakpoints and signals are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.Breakpoints(), e.after);
    // One edit gives one signal however many breakpoints move, as with the lines typed above,
    // which shift all three; none when the numbers come out the same.
    EXPECT_EQ(changed.count(), (e.after == Lines{2, 4, 6} ? 0 : 1));
  }
}

TEST_F(DebugMarks, TypedKeysMoveAndJoinBreakpoints) {
  edit.SetText(Numbered(4).c_str());
  edit.SetBreakpoints({2, 3});
  QSignalSpy changed(&edit, &CScriptEdit::breakpointsChanged);
  edit.SetSel(0, 0);
  // Return at the very start pushes all lines down by one: {2, 3} becomes {3, 4}, and the text has
  // five lines.
  QTest::keyClick(&edit, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.Breakpoints(), (Lines{3, 4}));
  EXPECT_EQ(changed.count(), 1);
  // Two breakpoint lines joined keep one, which one toggle removes.
  edit.SetSel(edit.LineIndex(3), edit.LineIndex(3));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.Breakpoints(), (Lines{3}));
  EXPECT_EQ(changed.count(), 2);
  // Undo brings the text back, not the breakpoint the edit took.
  edit.Undo();
  QCoreApplication::processEvents();
  EXPECT_EQ(edit.Breakpoints(), (Lines{3}));
  EXPECT_EQ(edit.GetLineCount(), 5);
  // One toggle has to empty the list; a second marker left on the joined line would still show up
  // here.
  edit.ToggleBreakpoint(3);
  EXPECT_TRUE(edit.Breakpoints().empty());
  // A new whole text has none, and says so.
  edit.SetBreakpoints({1});
  changed.clear();
  edit.SetText(Numbered(4).c_str());
  EXPECT_TRUE(edit.Breakpoints().empty());
  EXPECT_EQ(changed.count(), 1);
}

// --- How they look --------------------------------------------------------------------------

struct Paper {
  const char* name;
  QColor window, base, text;
};
// The dark paper has to stay second and last: after its loop the current line's test reads
// kPapers[1] as the paper still in use.
const Paper kPapers[] = {
    {"light", QColor(0xEF, 0xEF, 0xEF), QColor(Qt::white), QColor(Qt::black)},
    {"dark", QColor(0x35, 0x35, 0x35), QColor(0x1E, 0x1E, 0x1E), QColor(0xE8, 0xE8, 0xE8)},
};

// WCAG's relative luminance, 0 for black to 1 for white. The channels are made linear before they
// are weighed, since sRGB values are not proportional to light.
double Luminance(const QColor& c) {
  auto linear = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
// give 1, black and white 1.05 / 0.05 = 21.
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The differences of the three channels are added up: 13 in each (39) is still near, 14 in each
// (42) is not. This lets slightly blended pixels count.
bool Near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
             std::abs(a.blue() - b.blue()) <
         40;
}

// The last condition bites only for a darker red with some blue: red 190 with blue 80 passes the
// limits on each but is not 120 apart.
bool Amber(const QColor& c) {
  return c.red() > 180 && c.green() > 120 && c.blue() < 90 && c.red() > c.blue() + 120;
}

// The share of the breakpoint margin's cell on `line` whose pixels `match`, as the pane paints it.
template <typename Match>
double CellShare(const QImage& shot, DebugMarks& t, int line, Match match) {
  // Pixels are read at viewport coordinates, so `shot` has to be a grab of the viewport, taken at
  // the scroll position that Top() sees now.
  const int left = static_cast<int>(t.Margin(0) + t.Margin(1));
  const int width = static_cast<int>(t.Margin(CDebugMarks::kMargin));
  const int top = t.Top(line), height = t.Height();
  int n = 0;
  for (int y = top; y < top + height; ++y)
    for (int x = left; x < left + width; ++x) n += match(shot.pixelColor(x, y)) ? 1 : 0;
  return static_cast<double>(n) / (width * height);
}

// Only the palette changes and nothing else is told to the pane, so the tests also show that it
// follows a palette set after its marks.
void UsePaper(CScriptEdit& edit, const Paper& paper) {
  QPalette p = edit.palette();
  p.setColor(QPalette::Window, paper.window);
  p.setColor(QPalette::Base, paper.base);
  p.setColor(QPalette::Text, paper.text);
  edit.setPalette(p);
}

TEST_F(DebugMarks, TheDotIsRedAndStandsOutOnLightAndDarkPaper) {
  edit.SetScriptSyntax("/cgi/a.pl", "");  // a lexer must leave the marks alone
  edit.SetText(Numbered(5).c_str());
  edit.SetBreakpoints({2});
  EXPECT_NE(CDebugMarks::DotColour(true), CDebugMarks::DotColour(false));
  for (const Paper& paper : kPapers) {
    SCOPED_TRACE(paper.name);
    UsePaper(edit, paper);
    const QImage shot = edit.viewport()->grab().toImage();
    // Lightness runs from 0 to 255: the dark base, 0x1E, is 30 and takes the dark paper's dot,
    // white is 255 and takes the light one's.
    const QColor dot = CDebugMarks::DotColour(paper.base.lightness() < 128);
    // The top left corner of the cell, which a round dot leaves free, gives the margin's own
    // colour.
    const QColor margin = shot.pixelColor(static_cast<int>(Margin(0) + Margin(1)), Top(2));
    EXPECT_GT(CellShare(shot, *this, 2, [&](const QColor& c) { return Near(c, dot); }), 0.2);
    EXPECT_EQ(CellShare(shot, *this, 3, [&](const QColor& c) { return Near(c, dot); }), 0.0);
    EXPECT_GE(Contrast(dot, margin), 3.0) << margin.name().toStdString();
    EXPECT_GT(dot.red(), dot.green() + 100);
  }
}

TEST_F(DebugMarks, TheCurrentLineHasAnArrowAndAHighlightAndComesIntoView) {
  edit.SetText(Numbered(300).c_str());
  edit.SetBreakpoints({150});
  edit.SetDebugLine(150);
  EXPECT_EQ(edit.DebugLine(), 150);
  const long first = edit.SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
  EXPECT_LE(first, 149);
  EXPECT_GT(first + edit.SendScintilla(B::SCI_LINESONSCREEN), 149);
  for (const Paper& paper : kPapers) {
    SCOPED_TRACE(paper.name);
    UsePaper(edit, paper);
    const QColor line = CDebugMarks::CurrentLineColour(paper.base);
    EXPECT_NE(line, paper.base);
    EXPECT_GE(Contrast(line, paper.text), 4.5);
    const QImage shot = edit.viewport()->grab().toImage();
    const int x = shot.width() - 30;
    EXPECT_EQ(shot.pixelColor(x, Top(150) + 1), line);
    EXPECT_EQ(shot.pixelColor(x, Top(151) + 1), paper.base);
    // The arrow over the breakpoint's dot, which still shows around it.
    const QColor dot = CDebugMarks::DotColour(paper.base.lightness() < 128);
    EXPECT_GT(CellShare(shot, *this, 150, Amber), 0.06);
    EXPECT_GT(CellShare(shot, *this, 150, [&](const QColor& c) { return Near(c, dot); }), 0.01);
    EXPECT_EQ(CellShare(shot, *this, 151, Amber), 0.0);
  }
  edit.SetDebugLine(0);
  EXPECT_EQ(edit.DebugLine(), 0);
  const QImage shot = edit.viewport()->grab().toImage();
  // The pane still wears the dark paper from the loop's last round.
  EXPECT_EQ(shot.pixelColor(shot.width() - 30, Top(150) + 1), kPapers[1].base);
  EXPECT_EQ(CellShare(shot, *this, 150, Amber), 0.0);
  EXPECT_EQ(edit.Breakpoints(), (Lines{150}));
  // A line past the end clears it too; a new text has none.
  edit.SetDebugLine(3);
  edit.SetDebugLine(301);
  EXPECT_EQ(edit.DebugLine(), 0);
  edit.SetDebugLine(3);
  edit.SetText("x");
  EXPECT_EQ(edit.DebugLine(), 0);
}

}  // namespace
