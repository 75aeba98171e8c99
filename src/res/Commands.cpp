/*
 * Holds the fixed tables behind the user interface: menus, accelerator keys, tool bar buttons, and
 * one row for each command with its enable and check rules. The command id joins them: a key, menu
 * item or button yields an id, and FindCommand finds the row that decides its state. The rules are
 * plain functions of the CommandContext the caller passes in, so nothing here remembers the state
 * of the window. Menu texts are written in UTF-8 and converted to CP932 once, at the first call of
 * MainMenu.
 */
#include "res/Commands.h"

#include <algorithm>

#include "codec/TextCodec.h"
#include "res/Ids.h"
#include "res/StringTable.h"
#include "res/Texts.h"

namespace res {
namespace {

using namespace ids;

// One menu line before conversion. Id 0 with an empty text stands for a separator. Only the
// pointer is held, so the text must last until MainMenu has converted it.
struct ItemSource {
  int nId;
  const char* utf8;
};

// One top-level menu. In titles and items, & marks the mnemonic letter, and a tab divides the
// label from the key shown beside it. That key is only text: the binding itself comes from
// kAccelerators.
struct PopupSource {
  const char* utf8Title;
  std::vector<ItemSource> items;
};

// Built at the first call, not at program start, since several entries fetch their text through
// TextUtf8. A new item also needs a row in MakeCommands, or IsCommandEnabled will report it as
// disabled.
const std::vector<PopupSource>& MenuSource() {
  static const std::vector<PopupSource> menu = {
      {"ﾌｧｲﾙ(&F)",
       {
           {ID_FILE_NEW, "新規作成(&N)\tCtrl+N"},
           {ID_FILE_OPEN, "開く(&O)...\tCtrl+O"},
           {ID_FILE_SAVE, "上書き保存(&S)\tCtrl+S"},
           {ID_FILE_SAVE_AS, "名前をつけて保存(&A)..."},
           {0, ""},
           {ID_FILE_PRINT, "印刷(&P)\tCtrl+P"},
           {0, ""},
           {ID_FILE_MRU_FILE1, "最近使ったファイル"},
           {0, ""},
           {ID_APP_EXIT, "ｱﾌﾟﾘｹｰｼｮﾝの終了(&X)\tCtrl+X"},
       }},
      {"編集(&E)",
       {
           {ID_EDIT_UNDO, "元に戻す(&U)\tCtrl+Z"},
           {0, ""},
           {ID_EDIT_CUT, "切り取り(&T)\tCtrl+X"},
           {ID_EDIT_COPY, "ｺﾋﾟｰ(&C)\tCtrl+C"},
           {ID_EDIT_PASTE, "貼り付け(&P)\tCtrl+V"},
       }},
      {"表示(&V)",
       {
           {ID_VIEW_ROOTDIR, "ルートディレクトリ(&R)"},
           {0, ""},
           {ID_VIEW_CURRENTDIR, "カレントディレクトリ(&C)"},
           {0, ""},
           {ID_VIEW_SEARCHBAR, "検索＆置換(&E)"},
           {0, ""},
           {ID_VIEW_TOOLBAR, "ツールバー(&T)"},
           {ID_VIEW_STATUS_BAR, "ステータスバー(&S)"},
           {ID_VIEW_ADDRESSBAR, "アドレスバー(&A)"},
           {ID_VIEW_TABBAR, "タブバー(&B)"},
           {ID_VIEW_BROWSERBAR, "ブラウザバー(&B)"},
           {0, ""},
           {ID_VIEW_CHECKTYPING, "入力中に構文をチェックする(&Y)"},
           {ID_VIEW_COOKIES, TextUtf8(TextId::MenuCookies).c_str()},
           {ID_VIEW_HISTORY, "履歴(&H)"},
           {ID_VIEW_KEEPHISTORY, "履歴を残す(&N)"},
       }},
      {TextUtf8(TextId::DebugMenu).c_str(),
       {
           {ID_DEBUG_RUN, TextUtf8(TextId::DebugRunItem).c_str()},
           {ID_DEBUG_STOP, TextUtf8(TextId::DebugStopItem).c_str()},
           {0, ""},
           {ID_DEBUG_STEP_OVER, TextUtf8(TextId::DebugStepOverItem).c_str()},
           {ID_DEBUG_STEP_INTO, TextUtf8(TextId::DebugStepIntoItem).c_str()},
           {ID_DEBUG_STEP_OUT, TextUtf8(TextId::DebugStepOutItem).c_str()},
           {0, ""},
           {ID_DEBUG_BREAKPOINT, TextUtf8(TextId::DebugBreakpointItem).c_str()},
       }},
      {"ﾍﾙﾌﾟ(&H)",
       {
           {ID_HELP_ONLINE, "オンラインヘルプ(&O)"},
           {0, ""},
           {ID_APP_ABOUT, "バージョン情報(&A)..."},
           {0, ""},
           {ID_HELP_PROJECT, "Project VESKA"},
       }},
  };
  return menu;
}

// Says that the key is a virtual-key code, not a character. FindAccelerator masks both flags out
// and compares only Shift, Ctrl and Alt.
constexpr unsigned kVirt = FVIRTKEY | FNOINVERT;

// Searched from the top, so of two rows with the same key and modifiers only the first would work.
// Letters and digits are given as their virtual-key codes, which equal the upper-case ASCII
// character: 'C', not 'c'. One command may have several keys, as copy has Ctrl+C and Ctrl+Insert.
const std::vector<Accelerator> kAccelerators = {
    {kVirt | FCONTROL, 'C', ID_EDIT_COPY},
    {kVirt | FCONTROL, 'V', ID_EDIT_PASTE},
    {kVirt | FALT, VK_BACK, ID_EDIT_UNDO},
    {kVirt | FSHIFT, VK_DELETE, ID_EDIT_CUT},
    {kVirt, VK_ESCAPE, ID_BREAK},
    {kVirt, VK_F4, ID_SELECT_EDITER},
    {kVirt, VK_F5, ID_SELECT_COMMAND},
    {kVirt, VK_F6, ID_SELECT_SERVER},
    {kVirt, VK_F7, ID_SELECT_BROWSER},
    {kVirt, VK_F8, ID_SELECT_SETTING},
    {kVirt | FCONTROL, VK_INSERT, ID_EDIT_COPY},
    {kVirt | FSHIFT, VK_INSERT, ID_EDIT_PASTE},
    {kVirt | FCONTROL, 'X', ID_EDIT_CUT},
    {kVirt | FCONTROL, 'Z', ID_EDIT_UNDO},
    // The keys the File menu shows.
    {kVirt | FCONTROL, 'N', ID_FILE_NEW},
    {kVirt | FCONTROL, 'O', ID_FILE_OPEN},
    {kVirt | FCONTROL, 'S', ID_FILE_SAVE},
    {kVirt | FCONTROL, 'P', ID_FILE_PRINT},
    // The keys of a Linux desktop.
    {kVirt | FCONTROL, 'Q', ID_APP_EXIT},
    {kVirt | FCONTROL, 'F', ID_EDIT_FIND},
    {kVirt, VK_F3, ID_EDIT_REPEAT},
    // Named request sets, by their place in the list.
    {kVirt | FCONTROL, '1', ID_PRESET_1},
    {kVirt | FCONTROL, '2', ID_PRESET_1 + 1},
    {kVirt | FCONTROL, '3', ID_PRESET_1 + 2},
    {kVirt | FCONTROL, '4', ID_PRESET_1 + 3},
    {kVirt | FCONTROL, '5', ID_PRESET_1 + 4},
    {kVirt | FCONTROL, '6', ID_PRESET_1 + 5},
    {kVirt | FCONTROL, '7', ID_PRESET_1 + 6},
    {kVirt | FCONTROL, '8', ID_PRESET_1 + 7},
    {kVirt | FCONTROL, '9', ID_PRESET_9},
    // The debugger's keys.
    {kVirt | FCONTROL, VK_F5, ID_DEBUG_RUN},
    {kVirt, VK_F9, ID_DEBUG_BREAKPOINT},
    {kVirt, VK_F10, ID_DEBUG_STEP_OVER},
    {kVirt, VK_F11, ID_DEBUG_STEP_INTO},
    {kVirt | FSHIFT, VK_F11, ID_DEBUG_STEP_OUT},
};

// Buttons in display order; a row with id 0 and null names divides two groups, so code that walks
// the list must test for it before using the names. Each other id needs a row in MakeCommands to
// be enabled.
const std::vector<ToolButton> kMainToolBar = {
    {ID_FILE_NEW, "document-new", ":/icons/new.png"},
    {ID_FILE_OPEN, "document-open", ":/icons/open.png"},
    {ID_FILE_SAVE, "document-save", ":/icons/save.png"},
    {0, nullptr, nullptr},
    {ID_EDIT_UNDO, "edit-undo", ":/icons/undo.png"},
    {ID_EDIT_CUT, "edit-cut", ":/icons/cut.png"},
    {ID_EDIT_COPY, "edit-copy", ":/icons/copy.png"},
    {ID_EDIT_PASTE, "edit-paste", ":/icons/paste.png"},
    {0, nullptr, nullptr},
    {ID_FILE_PRINT, "document-print", ":/icons/print.png"},
    {0, nullptr, nullptr},
    {ID_WINDOW_SPLIT, "view-split-top-bottom", ":/icons/split.png"},
    {0, nullptr, nullptr},
    {ID_RERUN, "media-playback-start", ":/icons/rerun.png"},
    {0, nullptr, nullptr},
    {ID_DEBUG_RUN, "debug-run", ":/icons/debugrun.png"},
    {ID_DEBUG_STEP_OVER, "debug-step-over", ":/icons/stepover.png"},
    {ID_DEBUG_STEP_INTO, "debug-step-into", ":/icons/stepinto.png"},
    {ID_DEBUG_STEP_OUT, "debug-step-out", ":/icons/stepout.png"},
    {ID_DEBUG_STOP, "process-stop", ":/icons/debugstop.png"},
};

// Each of these commands has an enable rule that asks for the browser pane, so the whole bar is
// disabled while another pane is current.
const std::vector<ToolButton> kBrowserToolBar = {
    {ID_BROWSER_BACK, "go-previous", ":/icons/back.png"},
    {ID_BROWSER_FORWARD, "go-next", ":/icons/forward.png"},
    {ID_BROWSER_STOP, "process-stop", ":/icons/stop.png"},
    {0, nullptr, nullptr},
    {ID_BROWSER_REFRESH, "view-refresh", ":/icons/refresh.png"},
    {ID_BROWSER_HOME, "go-home", ":/icons/home.png"},
};

// Enable rules.
bool OutputPaneCurrent(const CommandContext& c) {
  // Any other pane leaves ID_WINDOW_SPLIT and ID_RERUN disabled.
  return c.nCurrentPane == PANE_COMMAND || c.nCurrentPane == PANE_SERVER ||
         c.nCurrentPane == PANE_BROWSER;
}
bool BrowserCurrent(const CommandContext& c) { return c.nCurrentPane == PANE_BROWSER; }
// Does not ask for bHasPath, unlike the other browser rules: in the browser pane with bCanBack set
// and no path, Back is enabled while Stop, Refresh and Home are not.
bool BackPossible(const CommandContext& c) { return BrowserCurrent(c) && c.bCanBack; }
bool ForwardPossible(const CommandContext& c) {
  return BrowserCurrent(c) && c.bHasPath && c.bCanForward;
}
// Shared by Stop, Refresh and Home. Stop does not depend on whether a page is loading.
bool BrowserWithScript(const CommandContext& c) { return BrowserCurrent(c) && c.bHasPath; }
bool Debugging(const CommandContext& c) { return c.bDebugging; }
// Both flags are needed, so a bDebugStopped left set after the session has ended does not enable
// the step commands. ID_DEBUG_STOP uses Debugging instead and so works while the program runs too.
bool DebugStopped(const CommandContext& c) { return c.bDebugging && c.bDebugStopped; }

bool KeepsHistory(const CommandContext& c) { return c.bKeepHistory; }
bool OutputShownCut(const CommandContext& c) { return c.bOutputCut; }

// Check rules: the toggled bar is visible.
template <int bar>
bool BarVisible(const CommandContext& c) {
  // The bar is a template argument because the table stores plain function pointers, which cannot
  // carry a value; each bar gets a function of its own. The index is not checked, so it must lie
  // within bBarVisible.
  return c.bBarVisible[bar];
}

bool CheckWhileTyping(const CommandContext& c) { return c.bCheckWhileTyping; }

// Each row gives the id, its name as text, the enable rule, the check rule and the bar it toggles,
// or -1 for none. A null enable rule means enabled in every context; a null check rule means the
// command has no check mark. For a bar command, the template argument and the last column must
// name the same bar.
std::vector<CommandInfo> MakeCommands() {
  std::vector<CommandInfo> t = {
      {ID_FILE_NEW, "ID_FILE_NEW", nullptr, nullptr, -1},
      {ID_FILE_OPEN, "ID_FILE_OPEN", nullptr, nullptr, -1},
      {ID_FILE_SAVE, "ID_FILE_SAVE", nullptr, nullptr, -1},
      {ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS", nullptr, nullptr, -1},
      {ID_FILE_PRINT, "ID_FILE_PRINT", nullptr, nullptr, -1},
      {ID_APP_EXIT, "ID_APP_EXIT", nullptr, nullptr, -1},
      {ID_EDIT_UNDO, "ID_EDIT_UNDO", nullptr, nullptr, -1},
      {ID_EDIT_CUT, "ID_EDIT_CUT", nullptr, nullptr, -1},
      {ID_EDIT_COPY, "ID_EDIT_COPY", nullptr, nullptr, -1},
      {ID_EDIT_PASTE, "ID_EDIT_PASTE", nullptr, nullptr, -1},
      {ID_VIEW_ROOTDIR, "ID_VIEW_ROOTDIR", nullptr, nullptr, -1},
      {ID_VIEW_CURRENTDIR, "ID_VIEW_CURRENTDIR", nullptr, nullptr, -1},
      {ID_VIEW_SEARCHBAR, "ID_VIEW_SEARCHBAR", nullptr, BarVisible<BAR_SEARCH>, BAR_SEARCH},
      {ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", nullptr, BarVisible<BAR_TOOL>, BAR_TOOL},
      {ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", nullptr, BarVisible<BAR_STATUS>, BAR_STATUS},
      {ID_VIEW_ADDRESSBAR, "ID_VIEW_ADDRESSBAR", nullptr, BarVisible<BAR_ADDRESS>, BAR_ADDRESS},
      {ID_VIEW_TABBAR, "ID_VIEW_TABBAR", nullptr, BarVisible<BAR_TAB>, BAR_TAB},
      {ID_VIEW_BROWSERBAR, "ID_VIEW_BROWSERBAR", nullptr, BarVisible<BAR_BROWSER>, BAR_BROWSER},
      {ID_VIEW_CHECKTYPING, "ID_VIEW_CHECKTYPING", nullptr, CheckWhileTyping, -1},
      {ID_VIEW_COOKIES, "ID_VIEW_COOKIES", nullptr, nullptr, -1},
      {ID_HELP_ONLINE, "ID_HELP_ONLINE", nullptr, nullptr, -1},
      {ID_APP_ABOUT, "ID_APP_ABOUT", nullptr, nullptr, -1},
      {ID_HELP_PROJECT, "ID_HELP_PROJECT", nullptr, nullptr, -1},
      {ID_WINDOW_SPLIT, "ID_WINDOW_SPLIT", OutputPaneCurrent, nullptr, -1},
      {ID_RERUN, "ID_RERUN", OutputPaneCurrent, nullptr, -1},
      {ID_BROWSER_BACK, "ID_BROWSER_BACK", BackPossible, nullptr, -1},
      {ID_BROWSER_FORWARD, "ID_BROWSER_FORWARD", ForwardPossible, nullptr, -1},
      {ID_BROWSER_STOP, "ID_BROWSER_STOP", BrowserWithScript, nullptr, -1},
      {ID_BROWSER_REFRESH, "ID_BROWSER_REFRESH", BrowserWithScript, nullptr, -1},
      {ID_BROWSER_HOME, "ID_BROWSER_HOME", BrowserWithScript, nullptr, -1},
      {ID_BREAK, "ID_BREAK", nullptr, nullptr, -1},
      {ID_SELECT_EDITER, "ID_SELECT_EDITER", nullptr, nullptr, -1},
      {ID_SELECT_COMMAND, "ID_SELECT_COMMAND", nullptr, nullptr, -1},
      {ID_SELECT_SERVER, "ID_SELECT_SERVER", nullptr, nullptr, -1},
      {ID_SELECT_BROWSER, "ID_SELECT_BROWSER", nullptr, nullptr, -1},
      {ID_SELECT_SETTING, "ID_SELECT_SETTING", nullptr, nullptr, -1},
      {ID_EDIT_GOLINE, "ID_EDIT_GOLINE", nullptr, nullptr, -1},
      {ID_EDIT_SEARCH, "ID_EDIT_SEARCH", nullptr, nullptr, -1},
      {ID_EDIT_FIND, "ID_EDIT_FIND", nullptr, nullptr, -1},
      {ID_EDIT_REPEAT, "ID_EDIT_REPEAT", nullptr, nullptr, -1},
      {ID_VIEW_HISTORY, "ID_VIEW_HISTORY", nullptr, nullptr, -1},
      {ID_VIEW_KEEPHISTORY, "ID_VIEW_KEEPHISTORY", nullptr, KeepsHistory, -1},
      {ID_VIEW_WHOLE_OUTPUT, "ID_VIEW_WHOLE_OUTPUT", OutputShownCut, nullptr, -1},
      {ID_DEBUG_RUN, "ID_DEBUG_RUN", nullptr, nullptr, -1},
      {ID_DEBUG_STOP, "ID_DEBUG_STOP", Debugging, nullptr, -1},
      {ID_DEBUG_STEP_OVER, "ID_DEBUG_STEP_OVER", DebugStopped, nullptr, -1},
      {ID_DEBUG_STEP_INTO, "ID_DEBUG_STEP_INTO", DebugStopped, nullptr, -1},
      {ID_DEBUG_STEP_OUT, "ID_DEBUG_STEP_OUT", DebugStopped, nullptr, -1},
      {ID_DEBUG_BREAKPOINT, "ID_DEBUG_BREAKPOINT", nullptr, nullptr, -1},
      // The search bar's buttons send their control ids.
      {IDC_SEARCH_FIRST, "IDC_SEARCH_FIRST", nullptr, nullptr, -1},
      {IDC_SEARCH_NEXT, "IDC_SEARCH_NEXT", nullptr, nullptr, -1},
      {IDC_REPLACE, "IDC_REPLACE", nullptr, nullptr, -1},
      {IDC_REPLACE_ALL, "IDC_REPLACE_ALL", nullptr, nullptr, -1},
  };
  // The recent-file entries; their menu state is the recent-file list's.
  static const char* const kMru[] = {
      "ID_FILE_MRU_FILE1",  "ID_FILE_MRU_FILE2",  "ID_FILE_MRU_FILE3",  "ID_FILE_MRU_FILE4",
      "ID_FILE_MRU_FILE5",  "ID_FILE_MRU_FILE6",  "ID_FILE_MRU_FILE7",  "ID_FILE_MRU_FILE8",
      "ID_FILE_MRU_FILE9",  "ID_FILE_MRU_FILE10", "ID_FILE_MRU_FILE11", "ID_FILE_MRU_FILE12",
      "ID_FILE_MRU_FILE13", "ID_FILE_MRU_FILE14", "ID_FILE_MRU_FILE15", "ID_FILE_MRU_FILE16",
  };
  // Relies on the sixteen ids being consecutive: n = 0 is ID_FILE_MRU_FILE1 and n = 15 must equal
  // ID_FILE_MRU_FILE16. The loop bound has to match the length of kMru.
  for (int n = 0; n < 16; ++n) t.push_back({ID_FILE_MRU_FILE1 + n, kMru[n], nullptr, nullptr, -1});
  static const char* const kPresets[] = {
      "ID_PRESET_1", "ID_PRESET_2", "ID_PRESET_3", "ID_PRESET_4", "ID_PRESET_5",
      "ID_PRESET_6", "ID_PRESET_7", "ID_PRESET_8", "ID_PRESET_9",
  };
  // The same holds for the nine presets: n = 8 must equal ID_PRESET_9, the id that Ctrl+9 sends.
  for (int n = 0; n < 9; ++n) t.push_back({ID_PRESET_1 + n, kPresets[n], nullptr, nullptr, -1});
  return t;
}

}  // namespace

const std::vector<Accelerator>& AcceleratorTable() { return kAccelerators; }

// The modifiers must match exactly: F5 gives ID_SELECT_COMMAND, Ctrl+F5 gives ID_DEBUG_RUN, and
// Ctrl+Shift+C gives nothing, though Ctrl+C is bound. Other bits in modifiers are ignored. 0 means
// that no row matched.
int FindAccelerator(unsigned key, unsigned modifiers) {
  const unsigned mods = modifiers & (FSHIFT | FCONTROL | FALT);
  for (const Accelerator& a : kAccelerators)
    if (a.key == key && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == mods) return a.nCmd;
  return 0;
}

const std::vector<MenuPopup>& MainMenu() {
  // The lambda runs once, and its result then stays unchanged, so references to popups and items
  // remain valid. A text that TextUtf8 would give differently later does not reach the menu.
  static const std::vector<MenuPopup> menu = [] {
    std::vector<MenuPopup> m;
    for (const PopupSource& p : MenuSource()) {
      MenuPopup popup{codec::Utf8ToCp932(p.utf8Title), {}};
      for (const ItemSource& i : p.items)
        popup.items.push_back({i.nId, codec::Utf8ToCp932(i.utf8)});
      m.push_back(std::move(popup));
    }
    return m;
  }();
  return menu;
}

const std::vector<ToolButton>& ToolBarButtons(int resourceId) {
  // An unknown id gets this empty list, so the reference is valid for any argument and a caller
  // can loop over it without a test.
  static const std::vector<ToolButton> none;
  if (resourceId == IDR_MAINFRAME) return kMainToolBar;
  if (resourceId == IDR_BROWSERBAR) return kBrowserToolBar;
  return none;
}

const std::vector<CommandInfo>& Commands() {
  // Never changed after it is built, so the pointers FindCommand hands out into it stay valid.
  static const std::vector<CommandInfo> table = MakeCommands();
  return table;
}

// A linear search that returns the first row with the id, or null when there is none; the callers
// below turn that null into false.
const CommandInfo* FindCommand(int id) {
  const auto& t = Commands();
  auto it = std::find_if(t.begin(), t.end(), [id](const CommandInfo& c) { return c.nId == id; });
  return it == t.end() ? nullptr : &*it;
}

// An unknown id counts as disabled, while a known one without a rule is enabled. So ID_FILE_NEW is
// enabled in every context, and ID_DEBUG_STOP only while bDebugging is set.
bool IsCommandEnabled(int id, const CommandContext& context) {
  const CommandInfo* c = FindCommand(id);
  return c && (!c->pfnEnable || c->pfnEnable(context));
}

// False means either unchecked now or not checkable at all; IsCommandCheckable tells the two
// apart.
bool IsCommandChecked(int id, const CommandContext& context) {
  const CommandInfo* c = FindCommand(id);
  return c && c->pfnCheck && c->pfnCheck(context);
}

namespace {

// "開く(&O)...\tCtrl+O" as "開く". The marks are ASCII below 0x40, never a CP932 trail byte.
std::string PlainLabel(std::string label) {
  // Without a tab, find returns npos and substr keeps the whole label.
  label = label.substr(0, label.find('\t'));
  // Removes a mnemonic in parentheses, which is four bytes long. In "開く(&O)..." the two characters
  // take four CP932 bytes, so m is 4, the closing mark is at 7, and "開く..." remains. The size test
  // keeps the look at m + 3 inside the string.
  if (const size_t m = label.find("(&");
      m != std::string::npos && m + 3 < label.size() && label[m + 3] == ')')
    label.erase(m, 4);
  // Any other & sits within the word itself, so only the mark goes and its letter stays.
  label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
  while (!label.empty() && label.back() == '.') label.pop_back();
  return label;
}

}  // namespace

// Tries the tool tip first, then the menu label without its marks, and last the prompt. With no
// tool tip, ID_FILE_OPEN gives "開く". The menu label comes from MainMenu and is therefore CP932.
std::string CommandName(int id) {
  if (std::string tip = CommandToolTip(id); !tip.empty()) return tip;
  for (const MenuPopup& popup : MainMenu())
    for (const MenuItem& item : popup.items)
      if (item.nId == id) return PlainLabel(item.strText);
  return CommandPrompt(id);
}

// Depends only on the table and not on a context, so the answer for an id never changes while the
// program runs.
bool IsCommandCheckable(int id) {
  const CommandInfo* c = FindCommand(id);
  return c && c->pfnCheck;
}

}  // namespace res
