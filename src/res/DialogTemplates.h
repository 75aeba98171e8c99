// The dialog layouts of the program as data: size in dialog units, font and every control in
// template order (which is also the Tab order). Texts are UTF-8 here; the builder converts.
#pragma once

#include <string>
#include <vector>

namespace res {

constexpr int IDC_STATIC = -1;  // a control nobody refers to

enum class ControlKind {
  Edit,      // single-line edit (multi-line with kMultiLine)
  Label,     // static text
  GroupBox,  // frame with a title; drawn behind its neighbours, takes no clicks
  PushButton,
  DropDownList,  // combo box without an edit part
  Icon,          // static showing an icon resource (`nIconId`)
  Frame,         // hidden placeholder frame
  CheckBox,      // a box with its text beside it
};

// Control styles the builder and the windows act on.
enum ControlStyle : unsigned {
  kTabStop = 1u << 0,
  kBorder = 1u << 1,
  kAutoHScroll = 1u << 2,
  kReadOnly = 1u << 3,
  kMultiLine = 1u << 4,
  kWantReturn = 1u << 5,  // Enter starts a new line in a multi-line edit
  kVScroll = 1u << 6,
  kHScroll = 1u << 7,
  kSorted = 1u << 8,     // list keeps its items sorted when added without an index
  kDefault = 1u << 9,    // default push button
  kNoPrefix = 1u << 10,  // '&' is shown, not taken as a mnemonic
  kHidden = 1u << 11,    // not visible at creation
};

// Dialog (window) styles.
enum DialogStyle : unsigned {
  kChild = 1u << 0,
  kPopup = 1u << 1,
  kCaption = 1u << 2,
  kSysMenu = 1u << 3,
  kModalFrame = 1u << 4,
  kClientEdge = 1u << 5,  // sunken edge around the client area
  kVisible = 1u << 6,
};

struct ControlTemplate {
  int nId;
  ControlKind kind;
  std::string strText;  // UTF-8
  int x, y, cx, cy;     // dialog units
  unsigned nStyle;
  int nIconId = 0;
};

struct DialogTemplate {
  int nId;
  std::string strTitle;     // UTF-8; empty for none
  int cx, cy;               // dialog units
  std::string strFontFace;  // UTF-8
  int nPointSize;
  unsigned nStyle;
  std::vector<ControlTemplate> controls;
};

// The template `id` (100, 131, 134, 136, 137), or null when there is none.
const DialogTemplate* FindDialogTemplate(int id);

}  // namespace res
