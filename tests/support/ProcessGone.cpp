/*
 * Reads the process's state from /proc, taking a missing or empty stat entry as ended.
 */
#include "support/ProcessGone.h"

#include <fstream>
#include <string>

namespace test {

bool IsGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The command name in parentheses may itself hold ')', so the state letter is found after the
  // last one.
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

}  // namespace test
