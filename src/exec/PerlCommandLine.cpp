#include "exec/PerlCommandLine.h"

#include <algorithm>

#include "platform/CommandLine.h"

namespace exec {
namespace {

// Switches of a cluster that take no argument: the rest of a cluster after any other letter
// is that switch's argument (-Ilib, -Mstrict, -e...).
constexpr std::string_view kFlagSwitches = "acnpsStTuUvwWX";
// Those of a "#!" line that a debug run repeats on its command line.
constexpr std::string_view kRepeated = "tTwWX";

bool IsPerlProgram(std::string_view word) {
  const size_t slash = word.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? word : word.substr(slash + 1);
  if (name.substr(0, 4) != "perl") return false;
  return std::all_of(name.begin() + 4, name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool IsSwitch(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// -e and -E give the program on the command line: there is no script file.
bool GivesCode(const std::string& cluster) {
  size_t i = 1;
  while (i < cluster.size() && kFlagSwitches.find(cluster[i]) != std::string_view::npos) ++i;
  return i < cluster.size() && (cluster[i] == 'e' || cluster[i] == 'E');
}

// A cluster of the run's own switches without -c; empty when nothing else was in it.
std::string WithoutCheck(const std::string& cluster) {
  if (cluster == "--") return cluster;
  std::string out = "-";
  size_t i = 1;
  for (; i < cluster.size() && kFlagSwitches.find(cluster[i]) != std::string_view::npos; ++i)
    if (cluster[i] != 'c') out += cluster[i];
  out.append(cluster, i);
  return out == "-" ? std::string() : out;
}

// The letters and -I words a set of switch words holds, to tell what is already there.
void Collect(const std::vector<std::string>& words, std::string& flags,
             std::vector<std::string>& includes) {
  for (const std::string& word : words) {
    size_t i = 1;
    for (; i < word.size() && kFlagSwitches.find(word[i]) != std::string_view::npos; ++i)
      flags += word[i];
    if (i < word.size() && word[i] == 'I') includes.push_back(word.substr(i + 1));
  }
}

}  // namespace

bool CPerlCommandLine::Parse(std::string_view runCommandLine) {
  m_bPerl = false;
  m_bCheck = false;
  m_strScript.clear();
  m_words.clear();
  if (!platform::SplitCommandLine(runCommandLine, m_words) || m_words.empty()) return false;
  if (!IsPerlProgram(m_words[0])) return false;
  size_t i = 1;
  for (; i < m_words.size() && IsSwitch(m_words[i]) && m_words[i] != "--"; ++i) {
    if (GivesCode(m_words[i])) return false;
    if (WithoutCheck(m_words[i]) != m_words[i]) m_bCheck = true;
  }
  if (i < m_words.size() && m_words[i] == "--") ++i;
  if (i >= m_words.size()) return false;  // -e code or nothing: no script to debug
  m_nScriptIndex = i;
  m_strScript = m_words[i];
  m_bPerl = true;
  return true;
}

std::string CPerlCommandLine::DebugCommandLine(std::string_view firstLine) const {
  if (!m_bPerl) return {};
  std::vector<std::string> own;
  for (size_t i = 1; i < m_nScriptIndex; ++i) {
    std::string cluster = WithoutCheck(m_words[i]);
    if (!cluster.empty() && cluster != "--") own.push_back(std::move(cluster));
  }
  std::string flags;
  std::vector<std::string> includes;
  Collect(own, flags, includes);
  std::vector<std::string> added;
  for (const std::string& word : ShebangSwitches(firstLine)) {
    const bool include = word.size() > 2 && word[1] == 'I';
    const bool present =
        include ? std::find(includes.begin(), includes.end(), word.substr(2)) != includes.end()
                : flags.find(word[1]) != std::string::npos;
    if (!present) added.push_back(word);
  }
  std::string line = Quote(m_words[0]) + " -d";
  for (const auto* list : {&own, &added})
    for (const std::string& word : *list) line += " " + Quote(word);
  line += " --";
  for (size_t i = m_nScriptIndex; i < m_words.size(); ++i) line += " " + Quote(m_words[i]);
  return line;
}

std::vector<std::string> CPerlCommandLine::ShebangSwitches(std::string_view firstLine) {
  if (firstLine.substr(0, 2) != "#!") return {};
  // perl reads its switches after the first word that names it, as it does itself.
  const size_t perl = firstLine.find("perl");
  if (perl == std::string_view::npos) return {};
  std::vector<std::string> words;
  const size_t end = firstLine.find_first_of(" \t", perl);
  if (end == std::string_view::npos || !platform::SplitCommandLine(firstLine.substr(end), words))
    return {};
  std::vector<std::string> out;
  for (const std::string& word : words) {
    if (!IsSwitch(word)) break;
    size_t i = 1;
    for (; i < word.size() && kFlagSwitches.find(word[i]) != std::string_view::npos; ++i)
      if (kRepeated.find(word[i]) != std::string_view::npos) out.push_back({'-', word[i]});
    if (i + 1 < word.size() && word[i] == 'I') out.push_back("-" + word.substr(i));
  }
  return out;
}

bool CPerlCommandLine::IsPerl(std::string_view program) { return IsPerlProgram(program); }

std::string CPerlCommandLine::Quote(std::string_view word) {
  std::string out = "'";
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

}  // namespace exec
