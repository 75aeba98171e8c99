/*
 * Builds the perl command for a syntax check from the configured command and the script's first
 * line. Of the configured command only the program and its module options are carried over; its
 * other words are dropped.
 */
#include "exec/CheckCommandLine.h"

#include <vector>

#include "exec/PerlCommandLine.h"
#include "platform/CommandLine.h"

namespace exec {
namespace {

// -I and -M (or -m) words of a command: where modules are found and which are loaded.
std::vector<std::string> ModuleOptions(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w.size() < 2 || w[0] != '-' || (w[1] != 'I' && w[1] != 'M' && w[1] != 'm')) continue;
    // A bare option takes the next word as its value, so "-I" "lib" becomes "-Ilib"; with no word
    // after it, it is dropped.
    if (w.size() > 2)
      out.push_back(w);
    else if (i + 1 < words.size())
      out.push_back(w + words[++i]);
  }
  return out;
}

}  // namespace

std::string CheckCommandLine(std::string_view settingsCommand, std::string_view firstLine) {
  std::vector<std::string> words;
  if (!platform::SplitCommandLine(settingsCommand, words) || words.empty() ||
      !CPerlCommandLine::IsPerl(words[0]))
    return {};
  std::string line = CPerlCommandLine::Quote(words[0]) + " -c";
  for (const std::string& w : CPerlCommandLine::ShebangSwitches(firstLine))
    line += " " + CPerlCommandLine::Quote(w);
  for (const std::string& w : ModuleOptions(words)) line += " " + CPerlCommandLine::Quote(w);
  return line + " -";
}

}  // namespace exec
