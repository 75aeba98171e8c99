// The syntax check's marks on a real Edit pane: on their lines beside the run's marks, under
// the line's text, following their lines through edits, in colours of the palette.
#include "editor/CheckMarks.h"

#include <gtest/gtest.h>

#include <QPalette>

#include "editor/ScriptEdit.h"
#include "res/Ids.h"

namespace {

using B = QsciScintillaBase;
using editor::CCheckMarks;
using editor::CScriptEdit;

struct NoHost : editor::IScriptEditHost {
  void OnPaneDoubleClick(CScriptEdit&) override {}
  void OnPaneContextMenu(CScriptEdit&) override {}
  void OnPaneDropFiles(const std::vector<std::string>&) override {}
};

// Members are destroyed in reverse order, so `edit` goes before `window`. The other way round, the
// parent widget would delete a child that is a member here.
struct CheckMarksTest : ::testing::Test {
  QWidget window;
  NoHost host;
  CScriptEdit edit;
  CCheckMarks* marks = nullptr;
  void SetUp() override {
    ASSERT_TRUE(edit.Create(ids::IDC_EDITER, &window, &host));
    marks = new CCheckMarks(edit);
    const std::string text = "use strict;\r\n  $y = 2;\r\nprint $z;\r\n";
    edit.SetTextBytes(text.data(), static_cast<int>(text.size()));
  }
  long Send(unsigned m, unsigned long w = 0, long l = 0) { return edit.SendScintilla(m, w, l); }
  bool Indicated(int indicator, long position) {
    return Send(B::SCI_INDICATORVALUEAT, indicator, position) != 0;
  }
};

TEST_F(CheckMarksTest, ErrorsAndWarningsMarkTheirLinesBesideTheRunsMarks) {
  edit.MarkErrorLines({2});
  marks->Show({{2, true, "Global symbol \"$y\""}, {3, false, "used only once"}, {99, true, "x"}});
  EXPECT_EQ(marks->MarkedLines(true), std::vector<int>{2});
  EXPECT_EQ(marks->MarkedLines(false), std::vector<int>{3});
  EXPECT_EQ(edit.ErrorLines(), std::vector<int>{2});
  // One margin shows all three kinds.
  const long mask = Send(B::SCI_GETMARGINMASKN, CScriptEdit::kMarkMargin);
  // The margin mask has one bit for each marker number; marker 1 is the run's own.
  for (int marker : {1, CCheckMarks::kErrorMarker, CCheckMarks::kWarningMarker})
    EXPECT_TRUE(mask & (1 << marker)) << marker;

  // The underline runs from the line's first character that is no blank to its end.
  const long line2 = Send(B::SCI_POSITIONFROMLINE, 1);
  EXPECT_FALSE(Indicated(CCheckMarks::kErrorIndicator, line2 + 1));
  EXPECT_TRUE(Indicated(CCheckMarks::kErrorIndicator, line2 + 2));
  // The line's end position lies after its last character, so one less is the semicolon.
  EXPECT_TRUE(Indicated(CCheckMarks::kErrorIndicator, Send(B::SCI_GETLINEENDPOSITION, 1) - 1));
  EXPECT_FALSE(Indicated(CCheckMarks::kWarningIndicator, line2 + 2));
  EXPECT_TRUE(Indicated(CCheckMarks::kWarningIndicator, Send(B::SCI_POSITIONFROMLINE, 2)));
  EXPECT_FALSE(Indicated(CCheckMarks::kErrorIndicator, 0));

  // Clearing takes away markers and underlines of both kinds but must not touch the run's error
  // lines.
  marks->Clear();
  EXPECT_TRUE(marks->MarkedLines(true).empty());
  EXPECT_TRUE(marks->MarkedLines(false).empty());
  EXPECT_FALSE(Indicated(CCheckMarks::kErrorIndicator, line2 + 2));
  EXPECT_EQ(edit.ErrorLines(), std::vector<int>{2});  // the run's mark keeps its meaning
}

TEST_F(CheckMarksTest, MarksAndTheirMessagesFollowTheirLinesAndAreReplacedWhole) {
  marks->Show({{2, true, "first"}, {2, false, "second"}, {3, false, "third"}});
  // An empty selection at the start makes ReplaceSel a pure insertion, which pushes every line
  // down by one.
  edit.SetSel(0, 0);
  edit.ReplaceSel("# added\r\n");
  EXPECT_EQ(marks->MarkedLines(true), std::vector<int>{3});
  // MarkedLines counts lines from 1 but ToolTipForLine from 0, so index 2 is the line reported as
  // 3 above. Two messages on one line are joined in the order they were shown.
  EXPECT_EQ(marks->ToolTipForLine(2), QString("first\nsecond"));
  EXPECT_EQ(marks->ToolTipForLine(3), QString("third"));
  EXPECT_TRUE(marks->ToolTipForLine(1).isEmpty());

  // A second Show replaces the first: the old error mark and the messages at index 2 must be gone,
  // though the new list does not mention that line.
  marks->Show({{1, false, "only"}});
  EXPECT_TRUE(marks->MarkedLines(true).empty());
  EXPECT_EQ(marks->MarkedLines(false), std::vector<int>{1});
  EXPECT_TRUE(marks->ToolTipForLine(2).isEmpty());
}

TEST_F(CheckMarksTest, ColoursFollowThePalette) {
  auto fore = [this](int indicator) {
    const long c = Send(B::SCI_INDICGETFORE, indicator);
    // Scintilla packs a colour with red in the lowest byte and blue in the highest of the three.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  };
  const bool dark = edit.palette().color(QPalette::Base).lightness() < 128;
  EXPECT_EQ(fore(CCheckMarks::kErrorIndicator), CCheckMarks::MarkColour(true, dark));
  QPalette p = edit.palette();
  // Turns the background to the opposite side of the 128 limit, so the test works whichever theme
  // it starts in: white has lightness 255, 0x1E grey 30.
  p.setColor(QPalette::Base, dark ? Qt::white : QColor(0x1E, 0x1E, 0x1E));
  p.setColor(QPalette::Text, dark ? Qt::black : QColor(0xD4, 0xD4, 0xD4));
  // No marks are shown here and Show is not called again, so the palette change alone has to
  // recolour the indicators.
  edit.setPalette(p);
  EXPECT_EQ(fore(CCheckMarks::kErrorIndicator), CCheckMarks::MarkColour(true, !dark));
  EXPECT_EQ(fore(CCheckMarks::kWarningIndicator), CCheckMarks::MarkColour(false, !dark));
  EXPECT_NE(CCheckMarks::MarkColour(true, !dark), CCheckMarks::MarkColour(false, !dark));
}

}  // namespace
