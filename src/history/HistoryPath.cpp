/*
 * Builds the database's path from environment variables, then the password database, then /tmp; it
 * creates nothing on disk.
 */
#include "history/HistoryPath.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace history {

std::string DefaultHistoryPath() {
  std::string base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    base = data;
  } else {
    // An empty HOME is treated like an unset one.
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/morvane/history.sqlite3";
}

}  // namespace history
