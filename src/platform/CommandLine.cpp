/*
 * One pass over the bytes builds the current word and stores it at a blank or at the end; inWord,
 * not the word's length, decides whether there is one. An open quote stops the pass with false.
 */
#include "platform/CommandLine.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool SplitCommandLine(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  bool inWord = false;  // also true for a word made only of empty quotes
  const size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = line[i];
    if (IsBlank(c)) {
      if (inWord) words.push_back(std::move(word));
      // A moved-from string has no defined content, so it is emptied before the next word.
      word.clear();
      inWord = false;
      continue;
    }
    if (c == '\\') {
      if (i + 1 >= n) {
        word += c;  // a backslash at the very end stands for itself
      } else if (line[++i] != '\n') {
        word += line[i];
      } else {
        continue;  // line continuation: nothing, and no word boundary
      }
      inWord = true;
      continue;
    }
    inWord = true;
    if (c == '\'') {
      const size_t close = line.find('\'', i + 1);
      if (close == std::string_view::npos) return false;
      word.append(line.substr(i + 1, close - i - 1));
      // Stops on the closing quote, which the loop's ++i then passes; the word goes on, so a'b c'd
      // gives the single word ab cd.
      i = close;
    } else if (c == '"') {
      for (++i;; ++i) {
        if (i >= n) return false;
        const char d = line[i];
        if (d == '"') break;
        if (d == '\\' && i + 1 < n) {
          const char e = line[i + 1];
          if (e == '$' || e == '`' || e == '"' || e == '\\') {
            word += e;
            ++i;
            continue;
          }
          if (e == '\n') {
            ++i;
            continue;
          }
        }
        // Before any other character the backslash itself is kept.
        word += d;
      }
    } else {
      word += c;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return true;
}

}  // namespace platform
