/*
 * Feeds whole CGI outputs to CheckCgiHeaders and compares the fault, the line it blames and the
 * quoted text. The table test runs each output through ParseCgiHeaders as well, so that the
 * diagnosis and the split stay in step: a block the split accepts may lack a useful header or
 * carry a bad Status, but its lines must be well formed. A second test pins how much of a long
 * line is quoted. The outputs are literal strings; no process is started.
 */
#include "exec/CgiHeaderCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "exec/CgiHeaders.h"

namespace {

using exec::HeaderFault;

TEST(CgiHeaderCheck, TellsTheFirstFaultOfAHeaderBlock) {
  struct Case {
    const char* name;
    std::string output;
    HeaderFault fault;
    // Counts from 1. The rows use 0 for outcomes that blame no single line: None, Empty and
    // NoContentType.
    size_t line;
    std::string text;
  } cases[] = {
      {"valid, LF", "Content-Type: text/html\n\n<p>", HeaderFault::None, 0, ""},
      {"valid, CR LF", "Content-Type: text/html\r\nX-A: 1\r\n\r\n<p>", HeaderFault::None, 0, ""},
      {"valid, Location alone", "Location: /next\n\n", HeaderFault::None, 0, ""},
      {"valid, Status without reason", "Status: 204\r\n\r\n", HeaderFault::None, 0, ""},
      {"valid, no body after the blank line", "content-type: text/plain\n\n", HeaderFault::None, 0,
       ""},
      {"nothing at all", "", HeaderFault::Empty, 0, ""},
      {"a UTF-8 BOM",
       "\xEF\xBB\xBF"
       "Content-Type: text/html\n\n",
       HeaderFault::Bom, 1, ""},
      {"a warning first",
       "Use of uninitialized value $x in concatenation at a.cgi line 3.\r\n"
       "Content-Type: text/plain\r\n\r\nok",
       HeaderFault::TextBeforeHeader, 1,
       "Use of uninitialized value $x in concatenation at a.cgi line 3."},
      {"a warning naming a package first",
       "Name \"main::x\" used only once: possible typo at a.cgi line 2.\n"
       "Content-Type: text/plain\n\nok",
       HeaderFault::TextBeforeHeader, 1,
       "Name \"main::x\" used only once: possible typo at a.cgi line 2."},
      {"plain text, no header anywhere", "hello\nworld\n", HeaderFault::NotHeaders, 1, "hello"},
      {"an empty first line", "\nContent-Type: text/plain\n", HeaderFault::NotHeaders, 1, ""},
      {"no blank line, the body follows", "Content-Type: text/plain\nok\n",
       HeaderFault::NoBlankLine, 2, "ok"},
      {"no blank line, only headers", "Content-Type: text/plain\r\n", HeaderFault::NoBlankLine, 1,
       "Content-Type: text/plain"},
      {"no blank line, cut", "Content-Type: text/pl", HeaderFault::NoBlankLine, 1,
       "Content-Type: text/pl"},
      {"a line without a colon", "Content-Type: text/plain\nX-Debug yes\n\nok",
       HeaderFault::NoColon, 2, "X-Debug yes"},
      {"a space in a name", "Content-Type: text/plain\r\nX Debug: yes\r\n\r\n",
       HeaderFault::BadName, 2, "X Debug: yes"},
      {"a colon first", "Content-Type: text/plain\n: yes\n\n", HeaderFault::BadName, 2, ": yes"},
      {"a Status that is no code", "Status: OK\nContent-Type: text/plain\n\n",
       HeaderFault::BadStatus, 1, "Status: OK"},
      {"a Status of two digits", "Content-Type: text/plain\nStatus: 20 OK\n\n",
       HeaderFault::BadStatus, 2, "Status: 20 OK"},
      {"a Status code run on", "Status: 200OK\n\n", HeaderFault::BadStatus, 1, "Status: 200OK"},
      {"no type, place or status", "X-Powered-By: perl\nSet-Cookie: a=1\n\nbody",
       HeaderFault::NoContentType, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const exec::HeaderCheck check = exec::CheckCgiHeaders(c.output);
    EXPECT_EQ(check.fault, c.fault);
    EXPECT_EQ(check.nLine, c.line);
    EXPECT_EQ(check.strLine, c.text);
    // A block the strip reads as headers is never one with a fault of its lines.
    if (exec::ParseCgiHeaders(c.output).bFound) {
      // A block with "Status: OK" still splits, so BadStatus may turn up here. NoColon or BadName
      // would mean the two functions disagree on what a header line is.
      EXPECT_TRUE(check.fault == HeaderFault::None || check.fault == HeaderFault::BadStatus ||
                  check.fault == HeaderFault::NoContentType);
    }
  }
}

TEST(CgiHeaderCheck, QuotesALongLineCutShort) {
  // The length has to exceed kLineKeep: substr with a larger count returns the whole line, and the
  // test would pass with nothing cut.
  const std::string line(1000, 'x');
  // The header after the long line is what makes this TextBeforeHeader; with no header anywhere
  // the fault would be NotHeaders.
  const exec::HeaderCheck check = exec::CheckCgiHeaders(line + "\nContent-Type: a/b\n\n");
  EXPECT_EQ(check.fault, HeaderFault::TextBeforeHeader);
  EXPECT_EQ(check.strLine, line.substr(0, exec::kLineKeep));
}

}  // namespace
