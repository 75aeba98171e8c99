// Which entries the pane context menu holds, by the control that has the focus.
#pragma once

#include <string>
#include <vector>

namespace workspace {

enum class ContextFocus { Edit, Command, Server, Other };

// Builds the entry list (command ids, 0 for a separator). Sets `contextText` for the text
// panes and `contextLine` (0-based) for the Run pane when the selection reads as a line > 0.
std::vector<int> BuildContextMenu(ContextFocus focus, const std::string& selectedText,
                                  std::string& contextText, int& contextLine);

}  // namespace workspace
