#include "exec/RunRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(RunRequest, TrimWhite) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" \t\r\n\v\fabc def \t\r\n\v\f", "abc def"},
      {"", ""},
      {"   ", ""},
      {" \x82\xA0 ", "\x82\xA0"},
      // A broken pair whose second byte is a space: the space belongs to the character.
      {"ab\x81 ", "ab\x81 "},
      {"ab\x9F\t\t", "ab\x9F\t"},
      {"ab\xE0 \xFC\t ", "ab\xE0 \xFC\t"},
      // Half-width katakana and 0xA0 are single bytes in CP932.
      {"\xB1 ", "\xB1"},
      {"ab \x81", "ab \x81"},
  };
  for (const auto& c : cases) EXPECT_EQ(exec::TrimWhite(c.in), c.out) << c.in;
}

TEST(RunRequest, ComposeCommandLine) {
  EXPECT_EQ(exec::ComposeCommandLine("/var/www/html/a.cgi", "/usr/bin/perl -wc"),
            "/usr/bin/perl -wc \"/var/www/html/a.cgi\"");
  EXPECT_EQ(exec::ComposeCommandLine(" \t/srv/\x95\x5C.cgi\r\n", "  perl -w  "),
            "perl -w \"/srv/\x95\x5C.cgi\"");
  EXPECT_EQ(exec::ComposeCommandLine("", "/usr/bin/perl -wc"), "");
  EXPECT_EQ(exec::ComposeCommandLine("/a.cgi", ""), "");
}

TEST(RunRequest, EncodeStream) {
  struct Case {
    std::string stream;
    int charSet;
    std::string out;
  } cases[] = {
      {"a=1\r\nb=2", 4, "a=1&b=2"},
      {"x=a b&c", 3, "x=a%20b%26c"},
      {"a=1\r\n", 4, "a=1&"},
      {"a=1\nb=2\r", 4, "a=1%0Ab=2%0D"},
      {"\x82\xA0", 3, "%82%A0"},
      {"\x82\xA0", 4, "%82%A0"},
      {"\x82\xA0", 2, "%A4%A2"},
      {"n=\x82", 2, "n=%82"},  // a lead byte at the very end stays
      {"\xB1=1", 2, "%8E%B1=1"},  // half-width katakana, one byte in the pane
      {"\xB1=1", 3, "%B1=1"},
      {"", 2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(exec::EncodeStream(c.stream, c.charSet), c.out) << c.stream;
}

TEST(RunRequest, EnvironmentBlock) {
  EXPECT_EQ(exec::BuildEnvironmentBlock("POST", "a=1&b=2"),
            "CONTENT_LENGTH=7\0CONTENT_TYPE=application/x-www-form-urlencoded\0"
            "REQUEST_METHOD=POST\0\0"s);
  EXPECT_EQ(exec::BuildEnvironmentBlock("GET", "a=1&b=2"),
            "CONTENT_TYPE=application/x-www-form-urlencoded\0REQUEST_METHOD=GET\0"
            "QUERY_STRING=a=1&b=2\0\0"s);
  EXPECT_EQ(exec::BuildEnvironmentBlock("POST", ""),
            "CONTENT_LENGTH=0\0CONTENT_TYPE=application/x-www-form-urlencoded\0"
            "REQUEST_METHOD=POST\0\0"s);
  // The method is compared exactly.
  EXPECT_EQ(exec::BuildEnvironmentBlock("post", "x"),
            "CONTENT_TYPE=application/x-www-form-urlencoded\0REQUEST_METHOD=post\0\0"s);
}

TEST(RunRequest, ScriptFolder) {
  struct Case {
    std::string path, folder;
  } cases[] = {
      {"/var/www/html/a.cgi", "/var/www/html"},
      {"/a.cgi", "/"},
      {"a.cgi", "a.cgi"},
      {"dir/a.cgi", "dir"},
      {"/srv/\x95\x5C/a.cgi", "/srv/\x95\x5C"},
      // A '/' that is the second byte of a broken pair is not a separator.
      {"/dir/x\x81/y", "/dir"},
  };
  for (const auto& c : cases) EXPECT_EQ(exec::ScriptFolder(c.path), c.folder) << c.path;
}

}  // namespace
