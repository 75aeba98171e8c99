// Whether a run's command line runs perl, and the line a debug run uses in its place: perl's
// own debugger (-d) in front, the switches of the script's "#!" line that perl insists on
// seeing on its command line (-T, -t) or that the script relies on (-w, -W, -X, -I...), and
// no -c: a syntax check would end the run before its first statement.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exec {

class CPerlCommandLine {
 public:
  // False when the line cannot be split or its program is not perl (perl, perl5.36.0, ...).
  bool Parse(std::string_view runCommandLine);
  bool RunsPerl() const { return m_bPerl; }
  // Whether the run's own switches hold -c: perl only checks the script and runs none of it.
  bool ChecksOnly() const { return m_bCheck; }
  // The first word after perl's own switches: the script, as the run names it.
  const std::string& ScriptPath() const { return m_strScript; }

  // The debug run's command line, each word quoted so that it splits back unchanged.
  // `firstLine` is line 1 of the script (without its line break).
  std::string DebugCommandLine(std::string_view firstLine) const;

  // The switch words of a "#!" line that names perl ("-wT" gives "-w" and "-T", "-Ilib" stays
  // whole); none for another line.
  static std::vector<std::string> ShebangSwitches(std::string_view firstLine);
  // Whether a program word names perl (perl, /usr/bin/perl5.36.0, ...).
  static bool IsPerl(std::string_view program);
  // `word` quoted for platform::SplitCommandLine.
  static std::string Quote(std::string_view word);

 private:
  bool m_bPerl = false;
  bool m_bCheck = false;
  std::string m_strScript;
  std::vector<std::string> m_words;
  size_t m_nScriptIndex = 0;  // m_words[m_nScriptIndex] is the script
};

}  // namespace exec
