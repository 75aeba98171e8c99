// The command-line splitter: whatever words a line gives, those words quoted (in single quotes
// or in double quotes) and joined by blanks give the same words again; a line with no quote and
// no backslash splits at its blanks alone. Words of the input's own (after its first NUL) make
// the same round trip.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "platform/CommandLine.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string SingleQuoted(const std::string& word) {
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string DoubleQuoted(const std::string& word) {
  std::string out = "\"";
  for (char c : word) {
    if (c == '$' || c == '`' || c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Joined by a blank that the seed picks.
std::string Join(const std::vector<std::string>& words, bool single, unsigned seed) {
  std::string line;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) line += " \t\n\r"[(seed + i) % 4];
    line += single ? SingleQuoted(words[i]) : DoubleQuoted(words[i]);
  }
  return line;
}

void CheckRoundTrip(const std::vector<std::string>& words, unsigned seed) {
  for (bool single : {true, false}) {
    std::vector<std::string> again;
    FUZZ_CHECK(platform::SplitCommandLine(Join(words, single, seed), again));
    FUZZ_CHECK(again == words);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view line = input.substr(0, nul);
  std::vector<std::string> words;
  if (platform::SplitCommandLine(line, words)) CheckRoundTrip(words, size);

  if (line.find_first_of("'\"\\") == std::string_view::npos) {
    std::vector<std::string> plain;
    std::string word;
    for (char c : line) {
      if (!IsBlank(c)) {
        word += c;
      } else if (!word.empty()) {
        plain.push_back(std::move(word));
        word.clear();
      }
    }
    if (!word.empty()) plain.push_back(word);
    FUZZ_CHECK(words == plain);
  }

  if (nul != std::string_view::npos) {
    // Words of any bytes, a NUL between two.
    std::vector<std::string> own;
    std::string_view rest = input.substr(nul + 1);
    for (;;) {
      const size_t end = rest.find('\0');
      own.emplace_back(rest.substr(0, end));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
    CheckRoundTrip(own, size);
  }
  return 0;
}
