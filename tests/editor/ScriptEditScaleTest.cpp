// The Edit pane on a screen of two device pixels a logical one (QT_SCALE_FACTOR=2, set for
// this test by its CMake line): the error mark is painted whole inside its margin.
#include "editor/ScriptEdit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "editor/DebugMarks.h"
#include "res/Ids.h"

namespace {

using editor::CScriptEdit;
using B = QsciScintillaBase;

// Create takes a host, but these tests send the pane no clicks or drops, so the callbacks have
// nothing to record.
struct Host : editor::IScriptEditHost {
  void OnPaneDoubleClick(CScriptEdit&) override {}
  void OnPaneContextMenu(CScriptEdit&) override {}
  void OnPaneDropFiles(const std::vector<std::string>&) override {}
};

// Red must lead both other channels by more than 60, so white, grey and black never count, nor
// does a pale blend at a disc's edge: 255,200,200 fails because 255 is not above 260.
bool Reddish(const QColor& c) {
  return c.red() > 150 && c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

TEST(ScriptEditScale, TheErrorMarkIsRoundAndWholeInItsMarginAtTwiceThePixels) {
  QWidget window;
  Host host;
  CScriptEdit edit;
  ASSERT_TRUE(edit.Create(ids::IDC_EDITER, &window, &host));
  window.resize(400, 300);
  edit.setGeometry(0, 0, 400, 300);
  edit.show();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const qreal ratio = edit.devicePixelRatioF();
  // Stop here at any other ratio: the limits below would still scale along with it, but would
  // prove nothing about a doubled screen.
  ASSERT_EQ(ratio, 2.0) << "the test needs QT_SCALE_FACTOR=2";
  edit.SetText("a\r\nb\r\nc");
  edit.MarkErrorLines({2});

  const QImage shot = edit.viewport()->grab().toImage();
  ASSERT_EQ(shot.width(), std::lround(edit.viewport()->width() * ratio));
  // The box starts inside out, so the first red pixel sets all four edges; with none, right stays
  // -1 and the assertion after the loop stops the test.
  int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (Reddish(shot.pixelColor(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no mark painted";
  // In device pixels: the disc is as wide as it is high, and lies wholly in the mark margin,
  // on the second line.
  const int width = right - left + 1, height = bottom - top + 1;
  EXPECT_LE(std::abs(width - height), 2) << width << " x " << height;
  const long numbers = edit.SendScintilla(B::SCI_GETMARGINWIDTHN, 0UL);
  const long marks = edit.SendScintilla(B::SCI_GETMARGINWIDTHN, 1UL);
  // Scintilla reports margin widths in logical pixels, the image is in device pixels. With margins
  // of 20 and 16, red may lie only in columns 40 to 71.
  EXPECT_GE(left, numbers * ratio);
  EXPECT_LT(right, (numbers + marks) * ratio);
  const long line = edit.SendScintilla(B::SCI_TEXTHEIGHT, 0UL);
  EXPECT_GE(top, line * ratio);
  EXPECT_LT(bottom, 2 * line * ratio);
  // The margin is as wide, in logical pixels, as the line is high: the mark keeps its size.
  EXPECT_GE(marks, line);
  // A tiny disc would pass every limit above; at a line height of 18 this asks for at least 22
  // device pixels.
  EXPECT_GE(height, 0.6 * line * ratio);
}

TEST(ScriptEditScale, TheBreakpointDotIsRoundAndWholeInItsMarginAtTwiceThePixels) {
  QWidget window;
  Host host;
  CScriptEdit edit;
  ASSERT_TRUE(edit.Create(ids::IDC_EDITER, &window, &host));
  window.resize(400, 300);
  edit.setGeometry(0, 0, 400, 300);
  edit.show();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const qreal ratio = edit.devicePixelRatioF();
  ASSERT_EQ(ratio, 2.0) << "the test needs QT_SCALE_FACTOR=2";
  edit.SetText("a\r\nb\r\nc");
  edit.SetBreakpoints({2});

  const QImage shot = edit.viewport()->grab().toImage();
  int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (Reddish(shot.pixelColor(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no dot painted";
  const int width = right - left + 1, height = bottom - top + 1;
  EXPECT_LE(std::abs(width - height), 2) << width << " x " << height;
  // Margins lie side by side from the left, so the widths of those with lower indexes add up to
  // where the breakpoint margin starts.
  long before = 0;
  for (int m = 0; m < editor::CDebugMarks::kMargin; ++m)
    before += edit.SendScintilla(B::SCI_GETMARGINWIDTHN, static_cast<unsigned long>(m));
  const long own = edit.SendScintilla(B::SCI_GETMARGINWIDTHN,
                                      static_cast<unsigned long>(editor::CDebugMarks::kMargin));
  EXPECT_GE(left, before * ratio);
  EXPECT_LT(right, (before + own) * ratio);
  const long line = edit.SendScintilla(B::SCI_TEXTHEIGHT, 0UL);
  EXPECT_GE(top, line * ratio);
  EXPECT_LT(bottom, 2 * line * ratio);
  EXPECT_GE(own, line);
  EXPECT_GE(height, 0.5 * line * ratio);
}

}  // namespace
