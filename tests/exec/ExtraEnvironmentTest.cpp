#include "exec/ExtraEnvironment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using exec::EnvEntry;
using exec::EnvFault;

TEST(ExtraEnvironment, GoodLinesInOrderEmptyLinesIgnoredALaterNameWins) {
  const exec::ExtraEnvironment e = exec::ParseExtraEnvironment(
      "HTTP_COOKIE=a=1; b=2\r\n\r\n  \r\n_x1=\r\nLANG=ja_JP.eucJP\r\nHTTP_COOKIE=c=3\r\n");
  EXPECT_TRUE(e.refused.empty());
  EXPECT_EQ(e.entries, (std::vector<EnvEntry>{
                           {"HTTP_COOKIE", "c=3"}, {"_x1", ""}, {"LANG", "ja_JP.eucJP"}}));
  EXPECT_TRUE(exec::ParseExtraEnvironment("").entries.empty());
}

TEST(ExtraEnvironment, EachKindOfBadLineIsRefusedWithItsNumber) {
  struct Case {
    std::string line;
    EnvFault fault;
  } cases[] = {
      {"NOEQUALS", EnvFault::NoEquals},
      {"=value", EnvFault::BadName},
      {"1ABC=x", EnvFault::BadName},
      {"A-B=x", EnvFault::BadName},
      {"NAME =x", EnvFault::BadName},
      {std::string("\x83\x41=x"), EnvFault::BadName},  // a Japanese name
      {"HTTP_=x", EnvFault::BadHeaderName},
      {"A=1\r2", EnvFault::LineBreak},
      {"A=1\n2", EnvFault::LineBreak},
      {std::string("A=1\0" "2", 5), EnvFault::LineBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const exec::ExtraEnvironment e = exec::ParseExtraEnvironment("OK=1\r\n\r\n" + c.line + "\r\nB=2");
    ASSERT_EQ(e.refused.size(), 1u);
    EXPECT_EQ(e.refused[0].nLine, 3);
    EXPECT_EQ(e.refused[0].strText, c.line);
    EXPECT_EQ(e.refused[0].fault, c.fault);
    // A bad line is never used; the good ones around it are.
    EXPECT_EQ(e.entries, (std::vector<EnvEntry>{{"OK", "1"}, {"B", "2"}}));
  }
}

TEST(ExtraEnvironment, HttpVariablesAsRequestHeaders) {
  struct Case {
    const char* name;
    const char* header;
  } cases[] = {
      {"HTTP_COOKIE", "Cookie"},
      {"HTTP_USER_AGENT", "User-Agent"},
      {"HTTP_ACCEPT_LANGUAGE", "Accept-Language"},
      {"HTTP_x_forwarded_FOR", "X-Forwarded-For"},
      {"HTTP_DNT", "Dnt"},
      {"HTTP__X", "-X"},
      {"HTTP_", ""},
      {"http_cookie", ""},
      {"COOKIE", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(exec::HeaderNameOf(c.name), c.header) << c.name;
  const exec::ExtraEnvironment e =
      exec::ParseExtraEnvironment("LANG=C\r\nHTTP_COOKIE=a=1\r\nHTTP_ACCEPT_LANGUAGE=ja");
  EXPECT_EQ(exec::RequestHeaders(e),
            (std::vector<EnvEntry>{{"Cookie", "a=1"}, {"Accept-Language", "ja"}}));
}

}  // namespace
