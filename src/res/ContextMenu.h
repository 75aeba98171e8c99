// The entries of the pane context menu (CP932 texts; a TAB separates the key name).
#pragma once

#include <string>

namespace res {

// The text of a context-menu entry for command `id` (undo, cut, copy, paste, search, go to
// line, the five pane selections); empty for any other id.
const std::string& ContextMenuText(int id);

}  // namespace res
