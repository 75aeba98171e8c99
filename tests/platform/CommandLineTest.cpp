/*
 * Checks that a command line is split into words by a POSIX shell's quoting and escaping rules,
 * with variables, globs and operators left as plain text. SplitCommandLine returns whether the
 * quotes are closed and fills the vector it is given.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, SplitsLikeAPosixShell) {
  struct Case {
    std::string line;
    Words words;
  } cases[] = {
      {"/usr/bin/perl -wc \"/var/www/html/a b.cgi\"",
       {"/usr/bin/perl", "-wc", "/var/www/html/a b.cgi"}},
      {"  a \t b  ", {"a", "b"}},
      {"", {}},
      {"   ", {}},
      {"'a \"b\" \\c'", {"a \"b\" \\c"}},
      {"\"a \\\"b\\\" \\\\ \\$ \\` \\c\"", {"a \"b\" \\ $ ` \\c"}},
      {"a\\ b \\'c\\\" \\\\", {"a b", "'c\"", "\\"}},
      {"x\"y z\"'w'v", {"xy zwv"}},
      {"\"\" ''", {"", ""}},
      {"a\\\nb \"c\\\nd\"", {"ab", "cd"}},
      {"$HOME ~ * a|b;c>d &", {"$HOME", "~", "*", "a|b;c>d", "&"}},
      {"end\\", {"end\\"}},
      {"\xE6\x97\xA5 \"\xE6\x9C\xAC x\"", {"\xE6\x97\xA5", "\xE6\x9C\xAC x"}},
  };
  for (const Case& c : cases) {
    // Starts with a leftover word, so a split that appended instead of replacing would fail, most
    // plainly on the empty line.
    Words words{"stale"};
    EXPECT_TRUE(platform::SplitCommandLine(c.line, words)) << c.line;
    EXPECT_EQ(words, c.words) << c.line;
  }
}

TEST(CommandLine, OpenQuoteIsRefused) {
  Words words;
  // In the last line the backslash escapes the second quote, so the first one stays open.
  for (const char* line : {"perl -e 'print", "a \"b", "\"a\\\""})
    EXPECT_FALSE(platform::SplitCommandLine(line, words)) << line;
}

}  // namespace
