/*
 * Checks how ParseCgiHeaders splits a CGI output into header block, body offset and status code,
 * row by row over literal strings. One malformed line or a missing empty line makes the whole
 * output count as having no headers.
 */
#include "exec/CgiHeaders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CgiHeaders, SplitFromTheOutput) {
  struct Case {
    const char* name;
    std::string output;
    bool found;
    // Keeps the last header's line end but not the empty line after it.
    std::string block;  // when found
    // Bytes up to and including the empty line: "Content-Type: text/html\n" takes 24 and the empty
    // line makes it 25. It is 0 when no block is found.
    size_t body;
    // 0 stands both for no Status header and for a value that is no code, as in "Status: abc".
    int status;
  } cases[] = {
      {"LF lines", "Content-Type: text/html\n\n<p>", true, "Content-Type: text/html\n", 25, 0},
      {"CR LF lines", "Status: 302 Found\r\nLocation: /x\r\n\r\nbody", true,
       "Status: 302 Found\r\nLocation: /x\r\n", 35, 302},
      {"mixed ends, empty value, no blank", "Set-Cookie:a=1\r\nX-Empty:\n\r\n", true,
       "Set-Cookie:a=1\r\nX-Empty:\n", 27, 0},
      {"status in any case, reason left out", "status: 500\n\n", true, "status: 500\n", 13, 500},
      {"status that is no code", "Status: abc\nContent-Type: x\n\n", true,
       "Status: abc\nContent-Type: x\n", 29, 0},
      {"nothing but the empty line", "\nbody", false, "", 0, 0},
      {"no empty line", "Content-Type: text/plain\nbody\n", false, "", 0, 0},
      {"no empty line at all, cut", "Content-Type: text/pl", false, "", 0, 0},
      {"a warning first", "Use of uninitialized value at x.cgi line 3.\nContent-Type: x\n\n", false,
       "", 0, 0},
      {"perl -wc", "x.cgi syntax OK\n", false, "", 0, 0},
      {"a space before the colon", "Content-Type : x\n\n", false, "", 0, 0},
      {"a line without a colon in between", "A: 1\nnot a header\n\n", false, "", 0, 0},
      {"a lone CR in a value", "A: 1\r2\n\n", false, "", 0, 0},
      {"empty output", "", false, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const exec::CgiHeaders h = exec::ParseCgiHeaders(c.output);
    EXPECT_EQ(h.bFound, c.found);
    EXPECT_EQ(h.strBlock, c.block);
    EXPECT_EQ(h.nBodyOffset, c.body);
    EXPECT_EQ(h.nStatus, c.status);
  }
}

}  // namespace
