// The command table: menu 128, accelerator table 128, toolbars, and the enable and check rules.
#include <gtest/gtest.h>

#include <set>

#include "codec/TextCodec.h"
#include "res/Commands.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"

namespace {

using namespace ids;
using res::CommandContext;

// The tables hold CP932 bytes while this source is UTF-8, so the Japanese literals pass through
// here before they are compared.
std::string Sj(const char* utf8) { return codec::Utf8ToCp932(utf8); }

TEST(CommandsTest, MainMenuHasTheFourPopupsWithTheirItemsInOrder) {
  // The popup count is asserted, not just expected, because the indexes 0 to 4 used below would
  // read past the end of a shorter menu.
  const auto& menu = res::MainMenu();
  // The debugger's menu sits between View and Help; the four keep their places and items.
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].strTitle, Sj("ﾌｧｲﾙ(&F)"));
  EXPECT_EQ(menu[1].strTitle, Sj("編集(&E)"));
  EXPECT_EQ(menu[2].strTitle, Sj("表示(&V)"));
  EXPECT_EQ(menu[3].strTitle, res::Text(res::TextId::DebugMenu));
  EXPECT_EQ(menu[4].strTitle, Sj("ﾍﾙﾌﾟ(&H)"));
  // A separator is an item with id 0. Keeping the zeros in the list makes one comparison cover the
  // items, their order and the places where the groups divide.
  std::vector<int> debug;
  for (const auto& i : menu[3].items) debug.push_back(i.nId);
  EXPECT_EQ(debug,
            (std::vector<int>{ID_DEBUG_RUN, ID_DEBUG_STOP, 0, ID_DEBUG_STEP_OVER,
                              ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OUT, 0, ID_DEBUG_BREAKPOINT}));
  // An item's text carries its key after a tab. That part is only a label: the key itself works
  // through the accelerator table, so the two have to be kept in step by hand.
  EXPECT_EQ(menu[3].items[0].strText, Sj("デバッグ実行(&D)\tCtrl+F5"));

  std::vector<int> file;
  for (const auto& i : menu[0].items) file.push_back(i.nId);
  EXPECT_EQ(file, (std::vector<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, 0,
                                    ID_FILE_PRINT, 0, ID_FILE_MRU_FILE1, 0, ID_APP_EXIT}));
  // Item indexes count the separators too. In this popup positions 4, 6 and 8 are separators,
  // which puts the recent-files item at 7 and the exit item at 9.
  EXPECT_EQ(menu[0].items[1].strText, Sj("開く(&O)...\tCtrl+O"));
  EXPECT_EQ(menu[0].items[7].strText, Sj("最近使ったファイル"));
  EXPECT_EQ(menu[0].items[9].strText, Sj("ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)\tCtrl+X"));

  std::vector<int> view;
  for (const auto& i : menu[2].items) view.push_back(i.nId);
  EXPECT_EQ(view, (std::vector<int>{ID_VIEW_ROOTDIR, 0, ID_VIEW_CURRENTDIR, 0, ID_VIEW_SEARCHBAR, 0,
                                    ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, ID_VIEW_ADDRESSBAR,
                                    ID_VIEW_TABBAR, ID_VIEW_BROWSERBAR, 0, ID_VIEW_CHECKTYPING,
                                    ID_VIEW_COOKIES, ID_VIEW_HISTORY, ID_VIEW_KEEPHISTORY}));
  // Separators at 1, 3, 5 and 11 count here as well, so the cookie item is at 13. Adding an item
  // above it shifts these indexes as well as the id list.
  EXPECT_EQ(menu[2].items[13].strText, Sj("クッキー(&K)..."));
  EXPECT_EQ(menu[2].items[14].strText, Sj("履歴(&H)"));
  EXPECT_EQ(menu[2].items[15].strText, Sj("履歴を残す(&N)"));
  EXPECT_EQ(menu[2].items[9].strText, Sj("タブバー(&B)"));
  EXPECT_EQ(menu[2].items[10].strText, Sj("ブラウザバー(&B)"));
  EXPECT_EQ(menu[4].items[4].strText, "Project VESKA");

  // Every item is a command the frame knows.
  for (const auto& popup : menu)
    for (const auto& item : popup.items)
      if (item.nId) {
        // Separators have no command behind them and are left out. The id is printed on failure
        // because the loop itself does not tell which item was at fault.
        EXPECT_NE(res::FindCommand(item.nId), nullptr) << item.nId;
      }
}

// The full sequence is compared, so an entry that is added, dropped or moved fails here even when
// each key still finds its command. Copy, Paste, Undo and Cut each stand in the list twice because
// each has two key combinations.
TEST(CommandsTest, AcceleratorTableInStoredOrder) {
  using namespace res;
  const auto& t = AcceleratorTable();
  std::vector<int> cmds;
  for (const auto& a : t) {
    cmds.push_back(a.nCmd);
    // Each check masks a single bit, so an entry may carry Ctrl, Shift or Alt flags beside these
    // two. With FVIRTKEY set, the entry's key is a virtual key code and not a character, which is
    // why letters are looked up in upper case below.
    EXPECT_TRUE(a.fVirt & FVIRTKEY);
    EXPECT_TRUE(a.fVirt & FNOINVERT);
  }
  EXPECT_EQ(cmds,
            (std::vector<int>{
                ID_EDIT_COPY,       ID_EDIT_PASTE,      ID_EDIT_UNDO,      ID_EDIT_CUT,
                ID_BREAK,           ID_SELECT_EDITER,   ID_SELECT_COMMAND, ID_SELECT_SERVER,
                ID_SELECT_BROWSER,  ID_SELECT_SETTING,  ID_EDIT_COPY,      ID_EDIT_PASTE,
                ID_EDIT_CUT,        ID_EDIT_UNDO,       ID_FILE_NEW,       ID_FILE_OPEN,
                ID_FILE_SAVE,       ID_FILE_PRINT,      ID_APP_EXIT,       ID_EDIT_FIND,
                ID_EDIT_REPEAT,     ID_PRESET_1,        ID_PRESET_1 + 1,   ID_PRESET_1 + 2,
                ID_PRESET_1 + 3,    ID_PRESET_1 + 4,    ID_PRESET_1 + 5,   ID_PRESET_1 + 6,
                ID_PRESET_1 + 7,    ID_PRESET_9,        ID_DEBUG_RUN,      ID_DEBUG_BREAKPOINT,
                ID_DEBUG_STEP_OVER, ID_DEBUG_STEP_INTO, ID_DEBUG_STEP_OUT}));
}

// A lookup takes a key and its modifiers and gives the command, or 0 when no entry fits. Modifiers
// have to match exactly: Ctrl+S gives Save, while Ctrl+Shift+S gives 0. Ctrl+X belongs to Cut and
// leaving the program is on Ctrl+Q, whatever key the exit item's text shows.
TEST(CommandsTest, KeysFindTheirCommandsAndCtrlXStaysCut) {
  using namespace res;
  // Rows that expect 0 matter as much as the others. They show that a bare letter, a bare Delete
  // or an extra Shift is not taken as a command and so stays free for normal typing.
  struct Case {
    unsigned key, mods;
    int cmd;
  } cases[] = {
      {'X', FCONTROL, ID_EDIT_CUT},
      {'C', FCONTROL, ID_EDIT_COPY},
      {'V', FCONTROL, ID_EDIT_PASTE},
      {'Z', FCONTROL, ID_EDIT_UNDO},
      {VK_BACK, FALT, ID_EDIT_UNDO},
      {VK_DELETE, FSHIFT, ID_EDIT_CUT},
      {VK_INSERT, FCONTROL, ID_EDIT_COPY},
      {VK_INSERT, FSHIFT, ID_EDIT_PASTE},
      {VK_ESCAPE, 0, ID_BREAK},
      {VK_F4, 0, ID_SELECT_EDITER},
      {VK_F5, 0, ID_SELECT_COMMAND},
      {VK_F6, 0, ID_SELECT_SERVER},
      {VK_F7, 0, ID_SELECT_BROWSER},
      {VK_F8, 0, ID_SELECT_SETTING},
      {'N', FCONTROL, ID_FILE_NEW},
      {'O', FCONTROL, ID_FILE_OPEN},
      {'Q', FCONTROL, ID_APP_EXIT},
      {'F', FCONTROL, ID_EDIT_FIND},
      {VK_F3, 0, ID_EDIT_REPEAT},
      {'Q', 0, 0},
      {'S', FCONTROL, ID_FILE_SAVE},
      {'P', FCONTROL, ID_FILE_PRINT},
      {'S', FCONTROL | FSHIFT, 0},
      {'N', 0, 0},
      {'X', FCONTROL | FSHIFT, 0},
      {VK_F5, FCONTROL, ID_DEBUG_RUN},
      {VK_F9, 0, ID_DEBUG_BREAKPOINT},
      {VK_F10, 0, ID_DEBUG_STEP_OVER},
      {VK_F11, 0, ID_DEBUG_STEP_INTO},
      {VK_F11, FSHIFT, ID_DEBUG_STEP_OUT},
      {VK_F10, FSHIFT, 0},
      {'C', 0, 0},
      {VK_DELETE, 0, 0},
      // The named request sets: Ctrl and a digit only.
      {'1', FCONTROL, ID_PRESET_1},
      {'2', FCONTROL, ID_PRESET_1 + 1},
      {'9', FCONTROL, ID_PRESET_9},
      {'0', FCONTROL, 0},
      {'1', 0, 0},
      {'1', FCONTROL | FSHIFT, 0},
      {'2', FCONTROL | FALT, 0},
  };
  // The key is printed as a number on failure, so a broken row for the letter X reads as 88
  // followed by its modifier bits.
  for (const Case& c : cases)
    EXPECT_EQ(FindAccelerator(c.key, c.mods), c.cmd) << c.key << " " << c.mods;
}

TEST(CommandsTest, ToolbarsInButtonOrderWithPictures) {
  // The ids are gathered and the pictures checked in one pass. Only EXPECT macros can be used
  // inside, because ASSERT macros return without a value and this lambda returns the list. A
  // separator, id 0, needs no icon or picture.
  auto order = [](int res) {
    std::vector<int> v;
    for (const auto& b : res::ToolBarButtons(res)) {
      v.push_back(b.nId);
      if (b.nId) {
        EXPECT_NE(b.szIcon, nullptr);
        EXPECT_NE(b.szPicture, nullptr);
      }
    }
    return v;
  };
  EXPECT_EQ(order(IDR_MAINFRAME), (std::vector<int>{ID_FILE_NEW,
                                                    ID_FILE_OPEN,
                                                    ID_FILE_SAVE,
                                                    0,
                                                    ID_EDIT_UNDO,
                                                    ID_EDIT_CUT,
                                                    ID_EDIT_COPY,
                                                    ID_EDIT_PASTE,
                                                    0,
                                                    ID_FILE_PRINT,
                                                    0,
                                                    ID_WINDOW_SPLIT,
                                                    0,
                                                    ID_RERUN,
                                                    0,
                                                    ID_DEBUG_RUN,
                                                    ID_DEBUG_STEP_OVER,
                                                    ID_DEBUG_STEP_INTO,
                                                    ID_DEBUG_STEP_OUT,
                                                    ID_DEBUG_STOP}));
  EXPECT_EQ(order(IDR_BROWSERBAR),
            (std::vector<int>{ID_BROWSER_BACK, ID_BROWSER_FORWARD, ID_BROWSER_STOP, 0,
                              ID_BROWSER_REFRESH, ID_BROWSER_HOME}));
  // An unknown toolbar id gives an empty list, so a caller can loop over the result without
  // testing the id first.
  EXPECT_TRUE(res::ToolBarButtons(999).empty());
}

TEST(CommandsTest, PromptsAndToolTips) {
  // The prompt and the tool tip are two separate texts of one command, and either may be missing
  // without the other.
  EXPECT_EQ(res::CommandPrompt(ID_EDIT_COPY), Sj("選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存"));
  EXPECT_EQ(res::CommandToolTip(ID_EDIT_COPY), Sj("ｺﾋﾟｰ"));
  // Split and Rerun have a prompt but no tool tip; New has neither.
  EXPECT_EQ(res::CommandPrompt(ID_WINDOW_SPLIT), Sj("分割ウインドウにします。"));
  // A missing text comes back as an empty string. The caller sees no difference between a command
  // without a tool tip and one whose tool tip is empty.
  EXPECT_EQ(res::CommandToolTip(ID_WINDOW_SPLIT), "");
  EXPECT_EQ(res::CommandToolTip(ID_RERUN), "");
  EXPECT_EQ(res::CommandPrompt(ID_FILE_NEW), "");
}

// Every rule of the table, by the state it reads.
TEST(CommandsTest, EnableAndCheckRules) {
  // These short names keep each row on one line. The loop turns the numbers into the context's own
  // type through ToPaneIndex. The value -1 lies outside the panes 0 to 4, and Split must be
  // disabled for it.
  enum { E = 0, R = 1, S = 2, B = 3, T = 4, N = -1 };
  // The flags are set against the expected answer, so a rule that reads the wrong one fails. Split
  // and Rerun depend on the pane alone: their rows have a path where they must be disabled and
  // none where they must be enabled. Stop, Refresh and Home need both pane 3 and a path, so their
  // disabled rows have Back and Forward set. Forward needs the pane, the path and its own flag,
  // and has one failing row for each.
  struct Case {
    int id;
    int pane;
    bool path, back, forward;
    bool enabled;
  } cases[] = {
      {ID_WINDOW_SPLIT, E, true, false, false, false},
      {ID_WINDOW_SPLIT, R, false, false, false, true},
      {ID_WINDOW_SPLIT, S, false, false, false, true},
      {ID_WINDOW_SPLIT, B, false, false, false, true},
      {ID_WINDOW_SPLIT, T, true, false, false, false},
      {ID_WINDOW_SPLIT, N, true, false, false, false},
      {ID_RERUN, E, true, false, false, false},
      {ID_RERUN, R, false, false, false, true},
      {ID_RERUN, S, false, false, false, true},
      {ID_RERUN, B, false, false, false, true},
      {ID_RERUN, T, true, false, false, false},
      // Back follows the browser's report even without a saved script.
      {ID_BROWSER_BACK, B, false, true, false, true},
      {ID_BROWSER_BACK, B, true, false, true, false},
      {ID_BROWSER_BACK, R, true, true, true, false},
      {ID_BROWSER_FORWARD, B, true, false, true, true},
      {ID_BROWSER_FORWARD, B, false, true, true, false},
      {ID_BROWSER_FORWARD, B, true, true, false, false},
      {ID_BROWSER_FORWARD, E, true, true, true, false},
      {ID_BROWSER_STOP, B, true, false, false, true},
      {ID_BROWSER_STOP, B, false, true, true, false},
      {ID_BROWSER_STOP, S, true, true, true, false},
      {ID_BROWSER_REFRESH, B, true, false, false, true},
      {ID_BROWSER_REFRESH, B, false, true, true, false},
      {ID_BROWSER_HOME, B, true, false, false, true},
      {ID_BROWSER_HOME, B, false, true, true, false},
      {ID_BROWSER_HOME, T, true, true, true, false},
  };
  for (const Case& c : cases) {
    // A new context for each row keeps the flags of one row from reaching the next, and leaves the
    // fields that the row does not name at their defaults.
    CommandContext ctx;
    ctx.nCurrentPane = res::ToPaneIndex(c.pane);
    ctx.bHasPath = c.path;
    ctx.bCanBack = c.back;
    ctx.bCanForward = c.forward;
    EXPECT_EQ(res::IsCommandEnabled(c.id, ctx), c.enabled)
        << c.id << " pane " << c.pane << " path " << c.path;
  }

  // Steps only while a debug run waits at a stop; its end while it exists.
  struct DebugCase {
    int id;
    bool debugging, stopped, enabled;
  } debugCases[] = {
      {ID_DEBUG_STEP_OVER, true, true, true}, {ID_DEBUG_STEP_OVER, true, false, false},
      {ID_DEBUG_STEP_INTO, true, true, true}, {ID_DEBUG_STEP_INTO, false, true, false},
      {ID_DEBUG_STEP_OUT, true, true, true},  {ID_DEBUG_STEP_OUT, false, false, false},
      {ID_DEBUG_STOP, true, false, true},     {ID_DEBUG_STOP, false, false, false},
      {ID_DEBUG_RUN, false, false, true},     {ID_DEBUG_BREAKPOINT, false, false, true},
  };
  for (const DebugCase& c : debugCases) {
    CommandContext ctx;
    ctx.bDebugging = c.debugging;
    ctx.bDebugStopped = c.stopped;
    EXPECT_EQ(res::IsCommandEnabled(c.id, ctx), c.enabled)
        << c.id << " debugging " << c.debugging << " stopped " << c.stopped;
  }

  // Everything else is always enabled, whatever the state.
  const std::set<int> ruled = {ID_WINDOW_SPLIT,    ID_RERUN,           ID_BROWSER_BACK,
                               ID_BROWSER_FORWARD, ID_BROWSER_STOP,    ID_BROWSER_REFRESH,
                               ID_BROWSER_HOME,    ID_DEBUG_STEP_OVER, ID_DEBUG_STEP_INTO,
                               ID_DEBUG_STEP_OUT,  ID_DEBUG_STOP,      ID_VIEW_WHOLE_OUTPUT};
  // The loop goes over the real table, so a new command is expected to be enabled in every pane
  // until it is listed in the set above. A command that gains a rule has to be added there and
  // given rows of its own.
  for (const auto& c : res::Commands()) {
    if (ruled.count(c.nId)) continue;
    // The same range as in the rows above, from -1 up to the last pane. The rest of the context
    // keeps its defaults, so no path is set and no debug run exists.
    for (int pane = -1; pane <= 4; ++pane) {
      CommandContext ctx;
      ctx.nCurrentPane = res::ToPaneIndex(pane);
      EXPECT_TRUE(res::IsCommandEnabled(c.nId, ctx)) << c.szName << " pane " << pane;
    }
  }
  // An id that is not in the table counts as disabled, so a mistyped id cannot pass for a command
  // that works.
  EXPECT_FALSE(res::IsCommandEnabled(12345, CommandContext{}));

  // Each View toggle is checked exactly while its own bar is visible.
  const std::pair<int, int> toggles[] = {
      {ID_VIEW_SEARCHBAR, res::BAR_SEARCH},  {ID_VIEW_TOOLBAR, res::BAR_TOOL},
      {ID_VIEW_STATUS_BAR, res::BAR_STATUS}, {ID_VIEW_ADDRESSBAR, res::BAR_ADDRESS},
      {ID_VIEW_TABBAR, res::BAR_TAB},        {ID_VIEW_BROWSERBAR, res::BAR_BROWSER},
  };
  // Each toggle is tried against contexts in which exactly one bar is visible. With only BAR_TAB
  // set, for example, the tab bar's item must be checked and the other five must not, which
  // catches two toggles that read the same flag.
  for (auto [id, bar] : toggles) {
    EXPECT_TRUE(res::IsCommandCheckable(id));
    for (int visible = 0; visible < res::BAR_COUNT; ++visible) {
      CommandContext ctx;
      ctx.bBarVisible[visible] = true;
      EXPECT_EQ(res::IsCommandChecked(id, ctx), visible == bar) << id << " bar " << visible;
    }
  }
  // The syntax check's item shows whether the check is on.
  CommandContext on;
  // Only the one flag differs between the two contexts compared here, so the check mark can come
  // from nothing else.
  on.bCheckWhileTyping = true;
  EXPECT_TRUE(res::IsCommandChecked(ID_VIEW_CHECKTYPING, on));
  EXPECT_FALSE(res::IsCommandChecked(ID_VIEW_CHECKTYPING, CommandContext{}));
  // The history's setting is checked while it is on; the whole output is there only after a
  // pane showed part of it.
  CommandContext ctx;
  // The default context is tested first: history off and nothing cut. Without that, the two checks
  // after the flags are set would also pass for rules that always say yes.
  EXPECT_FALSE(res::IsCommandChecked(ID_VIEW_KEEPHISTORY, ctx));
  EXPECT_FALSE(res::IsCommandEnabled(ID_VIEW_WHOLE_OUTPUT, ctx));
  ctx.bKeepHistory = true;
  ctx.bOutputCut = true;
  EXPECT_TRUE(res::IsCommandChecked(ID_VIEW_KEEPHISTORY, ctx));
  EXPECT_TRUE(res::IsCommandEnabled(ID_VIEW_WHOLE_OUTPUT, ctx));
  int checkable = 0;
  for (const auto& c : res::Commands()) checkable += res::IsCommandCheckable(c.nId);
  // The eight are the six bar toggles, the syntax check and the history setting. Summing over the
  // whole table also catches a command that became checkable by mistake, and a new checkable
  // command has to raise this number.
  EXPECT_EQ(checkable, 8);
}

}  // namespace
