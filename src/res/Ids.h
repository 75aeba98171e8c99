// Command, control, message and resource numbers of the program.
#pragma once

#include "codec/CharSet.h"

namespace ids {

// Resources
constexpr int IDR_MAINFRAME = 128;   // menu, accelerators, main toolbar, icon, title
constexpr int IDR_BROWSERBAR = 142;  // browser toolbar
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_SETTING = 131;
constexpr int IDD_SEARCHBAR = 134;
constexpr int IDD_CHARSET = 136;
constexpr int IDD_THANKS = 137;
constexpr int IDS_TITLE = 128;
constexpr int IDS_VERSION = 129;
constexpr int IDS_REGKEY = 61204;
constexpr int AFX_IDS_IDLEMESSAGE = 57345;

// Panes and controls of the workspace window
constexpr int IDC_EDITER = 32771;
constexpr int IDC_COMMAND = 32772;
constexpr int IDC_SERVER = 32773;
constexpr int IDC_BROWSER = 32774;
constexpr int IDC_TAB = 32775;
constexpr int IDC_ADDRESSBAR = 32803;
constexpr int IDC_TABBAR = 32804;
constexpr int IDC_CUSTOM_EDIT = 32784;
constexpr int IDC_CUSTOM_COMBO = 32785;
constexpr int IDC_CUSTOM_GRID = 32827;
constexpr int AFX_IDW_PANE_FIRST = 59648;
constexpr int AFX_IDW_TOOLBAR = 59392;
constexpr int AFX_IDW_STATUS_BAR = 59393;
constexpr int AFX_IDW_REBAR = 59396;

// Settings pane (template 131)
constexpr int IDC_SET_COMMAND = 32772;  // command line to run
constexpr int IDC_SET_ROOTDIR = 1017;
constexpr int IDC_SET_SERVER = 32773;
constexpr int IDC_SET_METHOD = 1015;
constexpr int IDC_SET_BROWSE_PROGRAM = 1016;
constexpr int IDC_SET_RUNLINE = 1019;  // command line that will be executed
constexpr int IDC_SET_BROWSE_ROOT = 1021;
constexpr int IDC_SET_URL = 1022;  // URL that will be requested
constexpr int IDC_SET_OPTION = 1023;
constexpr int IDC_SET_STREAM = 1033;
constexpr int IDC_SET_CGIENV = 1034;    // pass every CGI/1.1 variable a server sets
constexpr int IDC_SET_EXTRAENV = 1035;  // extra environment, one NAME=value a line
// Settings pane: where the answers' failures are explained
constexpr int IDC_SET_ERRORLOG = 1041;  // the web server's error log

// Syntax check while typing: its Settings-pane box and its 表示 menu item toggle one value
constexpr int IDC_SET_CHECKTYPING = 1040;
constexpr int ID_VIEW_CHECKTYPING = 32860;

// Search bar (template 134)
constexpr int IDC_SEARCH_TEXT = 1026;
constexpr int IDC_SEARCH_FIRST = 1025;
constexpr int IDC_SEARCH_NEXT = 1020;
constexpr int IDC_REPLACE_TEXT = 32773;
constexpr int IDC_REPLACE = 1018;
constexpr int IDC_REPLACE_ALL = 1019;

// File dialog (template 136) and About (100)
constexpr int IDC_CHARSET_LABEL = 1030;
constexpr int IDC_CHARSET_LIST = 1027;
constexpr int IDC_ABOUT_VERSION = 1031;
constexpr int IDC_ABOUT_NOTICE = 1032;
constexpr int IDOK_BUTTON = 1;
constexpr int IDCANCEL_BUTTON = 2;

// Commands
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_FILE_MRU_FILE16 = 57631;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_EDIT_UNDO = 57643;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_FIND = 57636;    // Ctrl+F: the search bar with the focus in its text
constexpr int ID_EDIT_REPEAT = 57640;  // F3: the search bar's next match
constexpr int ID_VIEW_ROOTDIR = 32793;
constexpr int ID_VIEW_CURRENTDIR = 32795;
constexpr int ID_VIEW_SEARCHBAR = 32788;
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;
constexpr int ID_VIEW_ADDRESSBAR = 32794;
constexpr int ID_VIEW_TABBAR = 32805;
constexpr int ID_VIEW_BROWSERBAR = 32825;
constexpr int ID_HELP_ONLINE = 32792;
constexpr int ID_HELP_PROJECT = 32831;
constexpr int ID_WINDOW_SPLIT = 32817;
constexpr int ID_RERUN = 32826;
constexpr int ID_BROWSER_BACK = 32778;
constexpr int ID_BROWSER_FORWARD = 32780;
constexpr int ID_BROWSER_STOP = 32781;
constexpr int ID_BROWSER_REFRESH = 32779;
constexpr int ID_BROWSER_HOME = 32783;
constexpr int ID_BREAK = 32799;
constexpr int ID_SELECT_EDITER = 32806;
constexpr int ID_SELECT_COMMAND = 32807;
constexpr int ID_SELECT_SERVER = 32808;
constexpr int ID_SELECT_BROWSER = 32810;
constexpr int ID_SELECT_SETTING = 32809;
constexpr int ID_EDIT_GOLINE = 32801;
constexpr int ID_EDIT_SEARCH = 32802;

// The history: its panel, the setting that keeps it, the whole output of a pane
constexpr int ID_VIEW_HISTORY = 33120;
constexpr int ID_VIEW_KEEPHISTORY = 33121;
constexpr int ID_VIEW_WHOLE_OUTPUT = 33122;
constexpr int IDC_WHOLE_OUTPUT = 33123;  // the text of the whole-output window

// Named request sets: the picking commands (Ctrl+1 to Ctrl+9, the set's place in the list)
constexpr int ID_PRESET_1 = 32900;
constexpr int ID_PRESET_9 = 32908;
static_assert(ID_PRESET_9 - ID_PRESET_1 == 8);

// Debugger commands
constexpr int ID_DEBUG_RUN = 33201;  // Ctrl+F5: start under perl's debugger, or continue
constexpr int ID_DEBUG_STEP_OVER = 33202;
constexpr int ID_DEBUG_STEP_INTO = 33203;
constexpr int ID_DEBUG_STEP_OUT = 33204;
constexpr int ID_DEBUG_BREAKPOINT = 33205;  // F9: on the Edit pane's caret line
constexpr int ID_DEBUG_STOP = 33206;

// Status-bar indicators
constexpr int ID_SEPARATOR = 0;
constexpr int ID_INDICATOR_POS = 59143;
constexpr int ID_INDICATOR_CHARSET = 59144;
constexpr int ID_INDICATOR_CAPS = 59137;

// The main frame's user messages, each a named call of workspace::IFrameWindow
constexpr unsigned WM_ADDRESS_RUN = 32869;
constexpr unsigned WM_ADDRESS_FONTSIZE = 32870;
constexpr unsigned WM_TAB_SELCHANGE = 32871;
constexpr unsigned WM_PANE_SELECTED = 32872;

// Cookies that carry over: the Settings pane's box, the view's command and its dialog
constexpr int IDC_SET_CARRYCOOKIES = 1060;
constexpr int ID_VIEW_COOKIES = 32850;
constexpr int IDC_COOKIE_LIST = 1061;
constexpr int IDC_COOKIE_DELETE = 1062;
constexpr int IDC_COOKIE_DELETE_ALL = 1063;
constexpr int IDC_COOKIE_SAVE = 1064;

// Requests as a browser makes them: the Settings pane's boxes and the upload's browse button
constexpr int IDC_SET_MULTIPART = 1070;
constexpr int IDC_SET_SERVERSTREAM = 1071;
constexpr int IDC_SET_BROWSE_UPLOAD = 1072;

// Character-set codes, as the file dialog's list carries them (codec::CharSet inside)
constexpr int CHARSET_EUC = 2;
constexpr int CHARSET_SJIS = 3;
constexpr int CHARSET_ASCII = 4;
// UTF-8: the code-page number systems give it, which cannot meet 2, 3 or 4 and reads as UTF-8
// to anyone who knows code pages.
constexpr int CHARSET_UTF8 = 65001;
static_assert(CHARSET_EUC == static_cast<int>(codec::CharSet::Euc) &&
              CHARSET_SJIS == static_cast<int>(codec::CharSet::Sjis) &&
              CHARSET_ASCII == static_cast<int>(codec::CharSet::Ascii) &&
              CHARSET_UTF8 == static_cast<int>(codec::CharSet::Utf8));

}  // namespace ids
