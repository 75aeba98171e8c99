// The tab bar and the address bar on their own, reporting to a frame that records messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <climits>
#include <functional>
#include <vector>

#include "res/Ids.h"
#include "shell/AddressBar.h"
#include "shell/TabBar.h"
#include "shell/UiText.h"
#include "support/ScriptedPrompts.h"
#include "workspace/IFrameWindow.h"

namespace {

// One report as the frame received it. tabAtSend is the tab index read while the call was still
// running, so a test can tell whether the bar had already moved its selection when it reported.
struct Sent {
  unsigned message;
  intptr_t wParam;
  int tabAtSend;
};

// Receives the bars' messages as the frame does and records them by their numbers.
class RecordingFrame : public workspace::IFrameWindow {
 public:
  intptr_t OnAddressRun() override { return Record(ids::WM_ADDRESS_RUN, 0); }
  intptr_t OnAddressFontSize(intptr_t points) override {
    return Record(ids::WM_ADDRESS_FONTSIZE, points);
  }
  intptr_t OnTabSelChange() override { return Record(ids::WM_TAB_SELCHANGE, 0); }
  intptr_t OnPaneSelected() override { return Record(ids::WM_PANE_SELECTED, 0); }
  intptr_t Record(unsigned message, intptr_t wParam) {
    // Without a tab bar attached the index is recorded as -1, which no real tab has.
    sent.push_back({message, wParam, tabs ? tabs->GetCurSel() : -1});
    // Runs after the entry is stored and while the bar is still inside its call, so a hook may
    // call back into the bar. A nested report would then show up as a further entry in sent.
    if (onMessage) onMessage(message);
    return 1;
  }
  void SetWindowText(const std::string&) override {}
  void OnCommand(int) override {}

  std::vector<Sent> sent;
  // Not owned; SetUp points it at the fixture's bar once that is created.
  shell::CTabBar* tabs = nullptr;
  std::function<void(unsigned)> onMessage;
};

// Members are destroyed in reverse order, so host goes last. The pane, its child, has left it by
// then, and host does not try to delete a member object.
class BarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.resize(600, 200);
    pane.setGeometry(0, 40, 600, 100);
    pane.setFocus();
    ASSERT_TRUE(tabs.Create(&frame, &host, ids::IDC_TABBAR));
    ASSERT_TRUE(address.Create(&frame, &host, QRect(0, 0, 280, 28), ids::IDC_ADDRESSBAR));
    frame.tabs = &tabs;
    tabs.setGeometry(0, 150, 600, 25);
    tabs.show();
    address.move(0, 0);
    address.show();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.activateWindow();
    // Qt gives a widget the keyboard focus only in the active window, so the focus checks in the
    // tests depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  }

  // Goes through a real mouse click in the middle of the tab, so the change counts as the user's,
  // unlike one made with SetCurSel.
  void ClickTab(int index) {
    QTabBar& t = tabs.TabCtrl();
    QTest::mouseClick(&t, Qt::LeftButton, Qt::NoModifier, t.tabRect(index).center());
  }

  QWidget host;
  QLineEdit pane{&host};  // stands for a pane that holds the focus at start
  RecordingFrame frame;
  shell::CTabBar tabs;
  shell::CAddressBar address;
};

TEST_F(BarsTest, TabBarHasTheFivePaneTabsAlongTheBottom) {
  QTabBar& t = tabs.TabCtrl();
  ASSERT_EQ(t.count(), 5);
  const char* texts[] = {"編集", "実行", "サーバー", "ブラウザ", "設定"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(shell::FromQString(t.tabText(i)), test::Sj(texts[i]));
  EXPECT_EQ(t.shape(), QTabBar::RoundedSouth);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  EXPECT_EQ(tabs.CalcFixedLayout(), QSize(600, 25));
  // The layout width follows the host, not the bar's own width, which was set to 600.
  host.resize(800, 200);
  EXPECT_EQ(tabs.CalcFixedLayout(), QSize(800, 25));
  EXPECT_EQ(tabs.height(), 25);
}

TEST_F(BarsTest, OnlyTheUsersChangeOfTabIsReported) {
  ClickTab(1);
  ASSERT_EQ(frame.sent.size(), 1u);
  EXPECT_EQ(frame.sent[0].message, ids::WM_TAB_SELCHANGE);
  EXPECT_EQ(frame.sent[0].tabAtSend, 1);  // the frame reads the new index

  ClickTab(1);  // already selected
  EXPECT_EQ(frame.sent.size(), 1u);

  tabs.SetCurSel(4);  // the frame's own setting
  EXPECT_EQ(tabs.GetCurSel(), 4);
  EXPECT_EQ(frame.sent.size(), 1u);
  tabs.SetCurSel(7);  // out of range changes nothing
  EXPECT_EQ(tabs.GetCurSel(), 4);
}

TEST_F(BarsTest, FrameSettingTheTabInsideTheReportMakesNoLoop) {
  // As after a pane change that ends elsewhere than the clicked tab.
  frame.onMessage = [this](unsigned m) {
    // Moves the selection from 3 back to 0 during the report. If SetCurSel reported too, sent
    // would hold two entries.
    if (m == ids::WM_TAB_SELCHANGE) tabs.SetCurSel(0);
  };
  ClickTab(3);
  EXPECT_EQ(frame.sent.size(), 1u);
  EXPECT_EQ(tabs.GetCurSel(), 0);
}

TEST_F(BarsTest, AddressBarLayoutKeepsTheSizeBoxAtTheRight) {
  EXPECT_EQ(address.CalcFixedLayout(), QSize(280, 28));
  EXPECT_EQ(address.minimumSizeHint(), QSize(280, 28));
  // The size box is 50 wide and ends at the right edge, so it starts at 280 - 50 = 230; the text
  // field stops 3 pixels before it, at 227. At width 500 the same sums give 450 and 447.
  EXPECT_EQ(address.Edit().geometry(), QRect(0, 5, 227, 20));
  EXPECT_EQ(address.Combo().geometry(), QRect(230, 5, 50, 20));
  address.resize(500, 28);
  EXPECT_EQ(address.Edit().geometry(), QRect(0, 5, 447, 20));
  EXPECT_EQ(address.Combo().geometry(), QRect(450, 5, 50, 20));
  EXPECT_EQ(address.height(), 28);
  ASSERT_EQ(address.Combo().count(), 99);
  // Item i holds the number i + 1, so index 98 is "99".
  EXPECT_EQ(address.Combo().itemText(0), "1");
  EXPECT_EQ(address.Combo().itemText(98), "99");
}

TEST_F(BarsTest, EnterInTheTextFieldAsksToRunAgainEvenWhenReadOnly) {
  EXPECT_FALSE(address.EditHadFocus());
  address.SetEditReadOnly(true);
  address.Edit().setFocus();
  ASSERT_TRUE(address.EditHadFocus());
  QTest::keyClick(&address.Edit(), Qt::Key_Return);
  ASSERT_EQ(frame.sent.size(), 1u);
  EXPECT_EQ(frame.sent[0].message, ids::WM_ADDRESS_RUN);
  EXPECT_EQ(frame.sent[0].wParam, 0);
  EXPECT_FALSE(address.ComboHadFocus());
}

TEST_F(BarsTest, EnterInTheSizeBoxSendsTheTypedNumberAsAtoiReadsIt) {
  address.Combo().setFocus();
  ASSERT_TRUE(address.ComboHadFocus());
  EXPECT_FALSE(address.EditHadFocus());
  const std::pair<const char*, intptr_t> cases[] = {
      {"12", 12}, {"12pt", 12}, {"abc", 0}, {" -3", -3}, {"", 0}};
  for (auto [typed, value] : cases) {
    frame.sent.clear();
    // keyClicks adds to the text already there, so without this the second case would be read from
    // "1212pt".
    address.Combo().lineEdit()->clear();
    QTest::keyClicks(address.Combo().lineEdit(), typed);
    QTest::keyClick(&address.Combo(), Qt::Key_Return);
    ASSERT_EQ(frame.sent.size(), 1u) << typed;
    EXPECT_EQ(frame.sent[0].message, ids::WM_ADDRESS_FONTSIZE);
    EXPECT_EQ(frame.sent[0].wParam, value) << typed;
  }
  // Enter never adds the typed text to the list.
  EXPECT_EQ(address.Combo().count(), 99);
}

TEST_F(BarsTest, ChoosingFromTheListSendsTheSize) {
  address.Combo().setFocus();
  address.Combo().setCurrentIndex(10);  // "11", set by program: no report
  EXPECT_TRUE(frame.sent.empty());
  // Down moves from index 10 to 11, whose text is "12"; the size sent is the item's number, not
  // its index.
  QTest::keyClick(&address.Combo(), Qt::Key_Down);
  ASSERT_EQ(frame.sent.size(), 1u);
  EXPECT_EQ(frame.sent[0].message, ids::WM_ADDRESS_FONTSIZE);
  EXPECT_EQ(frame.sent[0].wParam, 12);
}

TEST_F(BarsTest, EnterWithNeitherFieldFocusedYetIsNotTheBars) {
  ASSERT_TRUE(pane.hasFocus());
  // The same key in the same field is reported once the field has the focus, so it is the focus
  // that decides, not the widget the key reaches.
  QTest::keyClick(&address.Edit(), Qt::Key_Return);  // delivered without a focus change
  EXPECT_TRUE(frame.sent.empty());
}

TEST_F(BarsTest, FieldsTakeAndGiveCp932Text) {
  address.SetEditText(test::Sj("/tmp/日本語.cgi"));
  EXPECT_EQ(address.GetEditText(), test::Sj("/tmp/日本語.cgi"));
  address.SetComboText("12");
  EXPECT_EQ(address.GetComboText(), "12");
  address.SetComboEnabled(false);
  EXPECT_FALSE(address.Combo().isEnabled());
  address.SetEditReadOnly(true);
  EXPECT_TRUE(address.Edit().isReadOnly());
}

// TextToInt is static, so these cases need no window. Leading white space and one sign are
// accepted, and reading stops at the first character that is no digit: "1 2" gives 1, and "- 5"
// gives 0 because a space follows the sign. Values beyond int stop at INT_MAX or INT_MIN, a case
// the C standard leaves undefined for atoi.
TEST(AddressBarAtoiTest, ReadsLikeTheCLibrary) {
  const std::pair<const char*, int> cases[] = {
      {"12", 12},
      {"  +7", 7},
      {"\t-3x", -3},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"0099", 99},
      {"1 2", 1},
      {"2147483647", INT_MAX},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
  };
  for (auto [text, value] : cases) EXPECT_EQ(shell::CAddressBar::TextToInt(text), value) << text;
}

}  // namespace
