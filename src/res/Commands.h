// The command table as data: every command with its menu place and text, the accelerator
// table, the toolbar layouts with their pictures, and the enable and check rules. Texts are
// CP932. The frame builds its menus, toolbars and key handling from these tables alone.
#pragma once

#include <string>
#include <vector>

#include "res/PaneIndex.h"

namespace res {

// Accelerator entry flags and the virtual keys the table uses.
enum : unsigned { FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };
enum : unsigned {
  VK_BACK = 0x08,
  VK_RETURN = 0x0D,
  VK_ESCAPE = 0x1B,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_F3 = 0x72,
  VK_F4 = 0x73,
  VK_F5 = 0x74,
  VK_F6 = 0x75,
  VK_F7 = 0x76,
  VK_F8 = 0x77,
  VK_F9 = 0x78,
  VK_F10 = 0x79,
  VK_F11 = 0x7A,
};

struct Accelerator {
  unsigned fVirt;  // FVIRTKEY | FNOINVERT plus the modifiers
  unsigned key;    // virtual key; letters are their upper-case code
  int nCmd;
};

// Accelerator table 128 in its stored order, then the File menu's Ctrl+N, Ctrl+O, Ctrl+S and
// Ctrl+P, then the keys a Linux desktop gives quitting and searching, then Ctrl+1 to Ctrl+9,
// which pick the named request sets, then the debugger's.
const std::vector<Accelerator>& AcceleratorTable();
// The command of a key with its modifiers (FSHIFT | FCONTROL | FALT), or 0.
int FindAccelerator(unsigned key, unsigned modifiers);

struct MenuItem {
  int nId;              // 0 for a separator
  std::string strText;  // label, TAB, key name shown at the right
};

struct MenuPopup {
  std::string strTitle;
  std::vector<MenuItem> items;
};

// Menu 128: the four popups in order. The File menu holds ID_FILE_MRU_FILE1 as the
// placeholder of the recent-file entries.
const std::vector<MenuPopup>& MainMenu();

struct ToolButton {
  int nId;                // 0 for a separator
  const char* szIcon;     // freedesktop icon name
  const char* szPicture;  // bundled picture (Qt resource path) when the theme has none
};

// Buttons of toolbar 128 (main) or 142 (browser) from left to right; empty for other ids.
const std::vector<ToolButton>& ToolBarButtons(int resourceId);

// The bars whose visibility the rules read; also the order of the stored record after the
// search bar (whose visibility is not stored).
enum Bar { BAR_SEARCH, BAR_TOOL, BAR_STATUS, BAR_ADDRESS, BAR_TAB, BAR_BROWSER, BAR_COUNT };

// What the enable and check rules read of the frame.
struct CommandContext {
  PaneIndex nCurrentPane = PANE_NONE;
  bool bHasPath = false;  // the script has a path
  bool bCanBack = false;  // the browser reports that Back / Forward are possible
  bool bCanForward = false;
  bool bBarVisible[BAR_COUNT] = {};
  bool bCheckWhileTyping = false;  // the syntax check while typing is on
  bool bKeepHistory = false;       // runs and requests are remembered
  bool bOutputCut = false;         // the current Run or Server pane showed only part of its output
  bool bDebugging = false;         // a debug run exists
  bool bDebugStopped = false;      // and waits at the debugger's prompt
};

using CommandRule = bool (*)(const CommandContext&);

struct CommandInfo {
  int nId;
  const char* szName;     // the program's name of the command
  CommandRule pfnEnable;  // null: always enabled
  CommandRule pfnCheck;   // null: the command has no check mark
  int nBar;               // the bar it toggles, or -1
};

// Every command of the frame, search bar buttons and recent-file entries included.
const std::vector<CommandInfo>& Commands();
// The entry of `id`, or null when the frame does not know the command.
const CommandInfo* FindCommand(int id);
bool IsCommandEnabled(int id, const CommandContext& context);
bool IsCommandChecked(int id, const CommandContext& context);
// Whether the command carries a check mark at all.
bool IsCommandCheckable(int id);
// What a screen reader calls the command (CP932): its tool tip, else its menu label without
// the mnemonic, the key and the dots, else its status-bar prompt.
std::string CommandName(int id);

}  // namespace res
