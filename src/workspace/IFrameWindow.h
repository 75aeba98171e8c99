// What the workspace window needs of its main frame: synchronous messages and the title.
#pragma once

#include <cstdint>
#include <string>

namespace workspace {

class IFrameWindow {
 public:
  virtual ~IFrameWindow() = default;
  // Handles one of the user messages (32869..32872) at once and returns its result.
  virtual intptr_t SendMessage(unsigned message, intptr_t wParam, intptr_t lParam) = 0;
  // The main window's title: the product name and the script's path (the file system's bytes).
  virtual void SetWindowText(const std::string& text) = 0;
  // A command chosen in the pane context menu; takes the frame's normal command path.
  virtual void OnCommand(int id) = 0;
};

}  // namespace workspace
