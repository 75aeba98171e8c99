// One pane of the workspace window as the functions that place, show, hide, print and serve
// the panes read it: each reads the pane's row instead of switching over the pane index. The
// workspace window fills its table at creation, one row per pane in tab order (PaneIndex).
#pragma once

#include <functional>

#include "workspace/ContextMenuBuilder.h"

class QWidget;

namespace editor {
class CScriptEdit;
}

namespace workspace {

class CWorkspaceWnd;

struct PaneRecord {
  QWidget* pWidget = nullptr;            // the pane's window
  editor::CScriptEdit* pText = nullptr;  // the pane's text (Edit, Run, Server), or null
  // An output pane shares the area with the Edit pane while its split setting is on, at the
  // height its height field holds. A pane without them fills the area alone.
  int* pSplit = nullptr;
  int* pHeight = nullptr;
  // What making the pane current does besides showing it, and what the address bar's run
  // again asks of it: the Run pane runs the script, the Server pane requests it, the Browser
  // pane navigates to it.
  bool (CWorkspaceWnd::*pfnShow)() = nullptr;
  // What hiding it does: the Run pane breaks its run.
  void (CWorkspaceWnd::*pfnHide)() = nullptr;
  // Where the keys go once the pane is current; a pane that takes the focus gets it at once,
  // the others only when the focus would stay hidden.
  std::function<QWidget*()> focusTarget;
  bool bTakesFocus = false;
  int nSelectCommand = 0;  // the command that selects it (ID_SELECT_*)
  // The address bar for the pane: the Settings field it shows and runs again with (0 for none:
  // the text is read-only), or the script's path.
  int nAddressField = 0;
  bool bAddressShowsPath = false;
  ContextFocus contextFocus = ContextFocus::Other;  // the context menu over its focused text
};

}  // namespace workspace
