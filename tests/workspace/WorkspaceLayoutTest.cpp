/*
 * Checks how the workspace window divides a 600 by 500 area between the Edit pane and an output
 * pane, through pane geometry, stored heights and frame messages. The fixture creates and shows
 * the window first, since hidden panes have no geometry to compare. The tests write the split
 * settings directly and then call SelectPane, which lays the panes out by them. Resizes, drags and
 * toggles follow from that state.
 */
#include <QTest>

#include "workspace/WorkspaceFixture.h"

namespace {

using namespace workspace;
using test::WorkspaceTest;

// A hidden widget keeps its last geometry, so it is reported as an empty rectangle and old
// coordinates cannot pass for a visible pane.
QRect Geometry(QWidget* w) { return w->isVisible() ? w->geometry() : QRect(); }

class WorkspaceLayout : public WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    Create();
  }
  QWidget* Edit() { return m_wnd->Pane(PANE_EDIT); }
  QWidget* Run() { return m_wnd->Pane(PANE_COMMAND); }
};

TEST_F(WorkspaceLayout, SplitRunPaneSharesTheAreaWithTheEditPane) {
  m_wnd->Settings().SplitCommand = 1;
  m_wnd->SelectPane(Run());
  // The Edit pane ends at 398 and the output pane starts at 400: the 2 pixels between them are the
  // bar, so 398 + 2 + 100 = 500.
  EXPECT_EQ(Geometry(Edit()), QRect(0, 0, 600, 398));
  EXPECT_EQ(Geometry(Run()), QRect(0, 400, 600, 100));
  EXPECT_EQ(m_wnd->CurrentPaneIndex(), PANE_COMMAND);

  m_wnd->Settings().SplitCommand = 0;
  m_wnd->SelectPane(Run());
  EXPECT_FALSE(Edit()->isVisible());
  EXPECT_EQ(Geometry(Run()), QRect(0, 0, 600, 500));
}

TEST_F(WorkspaceLayout, ResizeKeepsSplitHeightsInsideTheArea) {
  m_wnd->Settings().SplitCommand = 1;
  m_wnd->Settings().SplitServer = 1;
  m_wnd->SelectPane(Run());
  m_wnd->resize(600, 80);
  // The bar takes 2 of the 80 pixels, so the stored 100 is cut to 78.
  EXPECT_EQ(m_wnd->PaneHeight(PANE_COMMAND), 78);
  EXPECT_EQ(m_wnd->PaneHeight(PANE_SERVER), 78);  // every split output pane, not only the current
  EXPECT_EQ(Geometry(Edit()).height(), 0);
  m_wnd->resize(600, 0);
  // With no room at all the lower limit of 2 wins over 0 - 2.
  EXPECT_EQ(m_wnd->PaneHeight(PANE_COMMAND), 2);
  EXPECT_EQ(m_wnd->PaneHeight(PANE_SERVER), 2);
}

TEST_F(WorkspaceLayout, ResizeWithTheEditPaneCurrentLeavesHeightsAlone) {
  m_wnd->Settings().SplitCommand = 1;
  m_wnd->SelectPane(Edit());
  m_wnd->resize(600, 50);
  EXPECT_EQ(m_wnd->PaneHeight(PANE_COMMAND), 100);
  m_wnd->SelectPane(Run());
  EXPECT_EQ(Geometry(Run()).height(), 100);  // the stored height until the next resize
}

TEST_F(WorkspaceLayout, DraggingTheBarFollowsThePointerWithinTheArea) {
  m_wnd->Settings().SplitCommand = 1;
  m_wnd->SelectPane(Run());
  struct Drag {
    int y;
    // Height is 500 - y, held between 2 and 498: 150 gives 350, -20 would give 520 and stops at
    // 498, 900 would give -400 and stops at 2.
    int height;
  } const drags[] = {{150, 350}, {-20, 498}, {900, 2}, {250, 250}};
  for (const Drag& d : drags) {
    QTest::mousePress(m_wnd.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 399));
    // A move names no button of its own; the held left button goes in the buttons argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(300, d.y), m_wnd->mapToGlobal(QPointF(300, d.y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_wnd.get(), &move);
    QTest::mouseRelease(m_wnd.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, d.y));
    EXPECT_EQ(m_wnd->PaneHeight(PANE_COMMAND), d.height) << d.y;
    EXPECT_EQ(Geometry(Run()), QRect(0, 500 - d.height, 600, d.height)) << d.y;
  }
  // Without a split pane the drag changes nothing.
  m_wnd->SelectPane(Edit());
  QTest::mousePress(m_wnd.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
  QMouseEvent move(QEvent::MouseMove, QPointF(300, 100), m_wnd->mapToGlobal(QPointF(300, 100)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(m_wnd.get(), &move);
  QTest::mouseRelease(m_wnd.get(), Qt::LeftButton);
  // Still the height of the last drag above; a live drag to y 100 would have made it 400.
  EXPECT_EQ(m_wnd->PaneHeight(PANE_COMMAND), 250);
}

TEST_F(WorkspaceLayout, SplitToggleFlipsOnlyTheCurrentOutputPane) {
  m_wnd->Settings().SplitCommand = 5;  // any non-zero value counts as on
  m_wnd->SelectPane(Run());
  EXPECT_TRUE(Edit()->isVisible());
  m_wnd->ToggleSplit();
  EXPECT_EQ(m_wnd->Settings().SplitCommand, 0);
  EXPECT_FALSE(Edit()->isVisible());
  EXPECT_EQ(Geometry(Run()), QRect(0, 0, 600, 500));
  m_wnd->ToggleSplit();
  // Switching on again stores 1, not the earlier 5.
  EXPECT_EQ(m_wnd->Settings().SplitCommand, 1);
  EXPECT_EQ(m_wnd->Settings().SplitServer, 0);
  m_wnd->SelectPane(Edit());
  m_wnd->ToggleSplit();  // nothing with the Edit pane current
  EXPECT_EQ(m_wnd->Settings().SplitCommand, 1);
}

TEST_F(WorkspaceLayout, EverySelectionTellsTheFrameAndSwitchingHidesTheOldPanes) {
  m_wnd->Settings().SplitCommand = 1;
  m_wnd->Settings().SplitServer = 0;
  // Drops what creating the window sent, so that one message per selection remains.
  m_frame.messages.clear();
  m_wnd->SelectPane(Run());
  m_wnd->SelectPane(m_wnd->Pane(PANE_SERVER));
  EXPECT_FALSE(Run()->isVisible());
  EXPECT_FALSE(Edit()->isVisible());
  EXPECT_EQ(Geometry(m_wnd->Pane(PANE_SERVER)), QRect(0, 0, 600, 500));
  m_wnd->SelectPane(m_wnd->Pane(PANE_SETTING));
  EXPECT_EQ(Geometry(m_wnd->Pane(PANE_SETTING)), QRect(0, 0, 600, 500));
  EXPECT_EQ(m_frame.messages, (std::vector<unsigned>{32872, 32872, 32872}));
}

}  // namespace
