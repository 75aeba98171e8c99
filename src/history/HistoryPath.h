// Where the history lives: $XDG_DATA_HOME/morvane/history.sqlite3, ~/.local/share when the
// variable is unset or not an absolute path.
#pragma once

#include <string>

namespace history {

std::string DefaultHistoryPath();

}  // namespace history
