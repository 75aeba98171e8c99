// What the workspace window and the frame's bars need of the main frame: the frame's four user
// messages as named calls, the title and the command path. Each call is handled at once, on the
// window thread, and returns the message's own result.
#pragma once

#include <cstdint>
#include <string>

namespace workspace {

class IFrameWindow {
 public:
  virtual ~IFrameWindow() = default;
  // WM_ADDRESS_RUN, from the address bar and ID_RERUN: the current pane runs again with the
  // address text. Result 0.
  virtual intptr_t OnAddressRun() = 0;
  // WM_ADDRESS_FONTSIZE, from the address bar's size box: the current text pane takes the size,
  // unchecked. Result 1.
  virtual intptr_t OnAddressFontSize(intptr_t points) = 0;
  // WM_TAB_SELCHANGE, from the tab bar after the user's change of tab: the tab's pane becomes
  // current. Result 1.
  virtual intptr_t OnTabSelChange() = 0;
  // WM_PANE_SELECTED, from the workspace window at the end of every pane selection: the bars
  // follow the current pane. Result 1.
  virtual intptr_t OnPaneSelected() = 0;
  // The main window's title: the product name and the script's path (the file system's bytes).
  virtual void SetWindowText(const std::string& text) = 0;
  // A command chosen in the pane context menu; takes the frame's normal command path.
  virtual void OnCommand(int id) = 0;
};

}  // namespace workspace
