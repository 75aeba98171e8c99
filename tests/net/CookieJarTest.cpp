/*
 * Checks a cookie jar from the Set-Cookie line to the Cookie header of a later request. An address
 * is first reduced to host, port and path; the jar stores cookies under that origin and answers,
 * for another origin, which of them go along. Time is passed into each call instead of read from a
 * clock, so expiry is tested without waiting. Further tests cover replacement and order, saving
 * and reading back, merging with a header typed by hand, and writing a cookie as a line again.
 */
#include "net/CookieJar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using net::CCookieJar;
using net::CookieOrigin;

constexpr int64_t kNow = 1'700'000'000;  // 2023-11-14 22:13:20 GMT

CookieOrigin At(const std::string& url) { return net::CookieOriginOf(url); }

// The host is put in lower case, user name, query and fragment are dropped, and the port is 80 and
// the path "/" when none is given. A port above 65535 or with a letter in it, or a blank in the
// host, empties the host; the path is still filled in.
TEST(CookieJar, AnAddressGivesHostPortAndPath) {
  struct Case {
    const char* url;
    CookieOrigin origin;
  } cases[] = {
      {"127.0.0.1/cgi-bin/a.cgi", {"127.0.0.1", 80, "/cgi-bin/a.cgi"}},
      {"http://LocalHost:8080/x/y.pl?a=1#f", {"localhost", 8080, "/x/y.pl"}},
      {"example.com", {"example.com", 80, "/"}},
      {"example.com?q", {"example.com", 80, "/"}},
      {"user@host:81/", {"host", 81, "/"}},
      // What names no server gets no cookies.
      {"host:99999/x", {"", 80, "/x"}},
      {"host:8o/x", {"", 80, "/x"}},
      {"a b/x", {"", 80, "/x"}},
      {"a\tb", {"", 80, "/"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(At(c.url), c.origin);
  }
}

// One cookie set from a page, then asked for by another request: whether it is sent.
TEST(CookieJar, DomainPathPortAndHostOnlyDecideWhereACookieGoes) {
  // from is the page that set the cookie and to the address asked for next. header is the entire
  // Cookie header expected, so an empty one means that nothing is sent.
  struct Case {
    const char* from;
    const char* setCookie;
    const char* to;
    const char* header;  // what the request to `to` carries
  } cases[] = {
      {"127.0.0.1/cgi-bin/login.cgi", "sid=1", "127.0.0.1/cgi-bin/other.cgi", "sid=1"},
      // The default path is the directory of the page that set it.
      {"127.0.0.1/cgi-bin/login.cgi", "sid=1", "127.0.0.1/index.html", ""},
      {"127.0.0.1/cgi-bin/login.cgi", "sid=1; Path=/", "127.0.0.1/index.html", "sid=1"},
      {"h/a/b/c.cgi", "p=1; Path=/a/b", "h/a/b", "p=1"},
      {"h/a/b/c.cgi", "p=1; Path=/a/b", "h/a/bc", ""},
      {"h/a/b/c.cgi", "p=1; Path=/a/", "h/a/bc", "p=1"},
      {"h/a/b/c.cgi", "p=1; Path=relative", "h/a/b/x", "p=1"},
      {"h/a/b/c.cgi", "p=1; Path=relative", "h/a/x", ""},
      // Never to another port or host, whatever the domain says.
      {"127.0.0.1/x", "sid=1; Path=/", "127.0.0.1:8081/x", ""},
      {"localhost/x", "sid=1; Path=/", "127.0.0.1/x", ""},
      {"www.example.com/", "d=1; Domain=example.com", "a.example.com/", "d=1"},
      {"www.example.com/", "d=1; Domain=.Example.COM", "example.com/", "d=1"},
      {"www.example.com/", "d=1; Domain=example.com", "a.example.com:81/", ""},
      {"www.example.com/", "d=1; Domain=example.com", "badexample.com/", ""},
      {"www.example.com/", "h=1", "a.www.example.com/", ""},
      {"www.example.com/", "h=1", "WWW.example.com/", "h=1"},
      // A domain the server is not in sets nothing.
      {"www.example.com/", "x=1; Domain=other.com", "other.com/", ""},
      {"www.example.com/", "x=1; Domain=a.www.example.com", "a.www.example.com/", ""},
      {"127.0.0.1/", "x=1; Domain=0.0.1", "1.0.0.1/", ""},
      {"www.example.com/", "x=1; Domain=com", "other.com/", ""},
      {"localhost/", "x=1; Domain=localhost", "localhost/", "x=1"},
      // Secure means nothing on plain http; HttpOnly is sent as any other.
      {"h/", "s=1; Secure; HttpOnly", "h/", "s=1"},
      // Blanks around name and value go; a pair without "=" or a name is no cookie.
      {"h/", "  n = v w ; Path=/", "h/", "n=v w"},
      {"h/", "novalue", "h/", ""},
      {"h/", "=v", "h/", ""},
      {"h/", "e=", "h/", "e="},
      {"h/", "q=\"quoted\"", "h/", "q=\"quoted\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " | " + c.setCookie + " -> " + c.to);
    // A new jar for each case, so a cookie accepted in one cannot show up in another. A refused
    // cookie and one that is merely not sent look the same here, as only the header is compared.
    CCookieJar jar;
    jar.SetCookie(c.setCookie, At(c.from), kNow);
    EXPECT_EQ(jar.CookieHeader(At(c.to), kNow), c.header);
  }
}

// The three long dates are the forms HTTP allows for one and the same moment, 2362034977; the year
// 44 of the second is read as 2044. Max-Age wins whether it stands before or after Expires. An
// attribute that cannot be read is dropped but the cookie stays, as one without an end.
TEST(CookieJar, ExpiresAndMaxAgeEndACookieAndMaxAgeWins) {
  struct Case {
    const char* setCookie;
    bool persistent;
    int64_t expiry;  // when persistent
  } cases[] = {
      {"a=1", false, 0},
      {"a=1; Max-Age=60", true, kNow + 60},
      {"a=1; Expires=Sun, 06 Nov 2044 08:49:37 GMT", true, 2362034977},
      {"a=1; expires=Sunday, 06-Nov-44 08:49:37 GMT", true, 2362034977},
      {"a=1; Expires=Sun Nov  6 08:49:37 2044", true, 2362034977},
      {"a=1; Expires=Sun, 06 Nov 2044 08:49:37 GMT; Max-Age=60", true, kNow + 60},
      {"a=1; Max-Age=60; Expires=Sun, 06 Nov 2044 08:49:37 GMT", true, kNow + 60},
      // What reads as no date or no number is left out.
      {"a=1; Expires=tomorrow", false, 0},
      {"a=1; Expires=Feb 30 2044 00:00:00", false, 0},
      {"a=1; Max-Age=1e3", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setCookie);
    CCookieJar jar;
    jar.SetCookie(c.setCookie, At("h/"), kNow);
    const auto list = jar.List(kNow);
    // An ASSERT, since list[0] below would read past the end if the cookie had been refused.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].bPersistent, c.persistent);
    // The expiry is compared only for a persistent cookie, as it has no meaning for one that lasts
    // just for the session.
    if (c.persistent) {
      EXPECT_EQ(list[0].nExpiry, c.expiry);
    }
  }

  CCookieJar jar;
  jar.SetCookie("a=1; Max-Age=60", At("h/"), kNow);
  // The end itself no longer counts: set with Max-Age=60, the cookie goes out at 59 seconds and is
  // gone at 60, from the header and from the list.
  EXPECT_EQ(jar.CookieHeader(At("h/"), kNow + 59), "a=1");
  EXPECT_EQ(jar.CookieHeader(At("h/"), kNow + 60), "");
  EXPECT_TRUE(jar.List(kNow + 60).empty());
  // A cookie set again in the past, or with Max-Age 0 or less, removes the one there was.
  for (const char* end :
       {"b=1; Max-Age=0", "b=1; Max-Age=-5", "b=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}) {
    SCOPED_TRACE(end);
    // Set anew in each round, so there is a cookie to remove. "a=1" from above is still valid at
    // kNow and must survive, which shows that only the cookie of the same name goes.
    jar.SetCookie("b=1", At("h/"), kNow);
    ASSERT_EQ(jar.CookieHeader(At("h/"), kNow), "a=1; b=1");
    jar.SetCookie(end, At("h/"), kNow);
    EXPECT_EQ(jar.CookieHeader(At("h/"), kNow), "a=1");
  }
}

TEST(CookieJar, ALaterCookieReplacesTheSameNameDomainPortAndPathAndKeepsItsPlace) {
  CCookieJar jar;
  // The block mixes what servers send: a header name in lower case, no blank after the colon, and
  // a last line ended by LF alone. All three cookies must be taken, and Content-Type skipped.
  jar.TakeHeaders(
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nset-cookie:b=2; Path=/x\r\nContent-Type: text/html\r\n"
      "Set-Cookie: c=3\n",
      At("h/page"), kNow);
  // Both pages lie in "/", so this has the same name, host, port and default path as "a=1" and
  // replaces it. It keeps the first place, which is why a=9 comes before c=3 below.
  jar.SetCookie("a=9", At("h/other"), kNow);
  // Another path, and in the next line another port, makes a separate cookie even though the name
  // is the same.
  jar.SetCookie("a=8; Path=/x", At("h/"), kNow);
  jar.SetCookie("a=7", At("h:8080/"), kNow);
  // Longer paths first, then the order they were first set in.
  EXPECT_EQ(jar.CookieHeader(At("h/x/y"), kNow), "b=2; a=8; a=9; c=3");
  // a=9, b=2, c=3, a=8 and the a=7 of port 8080. The list shows cookies of every port, while the
  // header for port 8080 below carries its own alone.
  EXPECT_EQ(jar.List(kNow).size(), 5u);
  EXPECT_EQ(jar.CookieHeader(At("h:8080/x"), kNow), "a=7");
}

TEST(CookieJar, RemovedClearedAndReadBackFromItsText) {
  CCookieJar jar;
  jar.SetCookie("sid=abc; Path=/; HttpOnly", At("127.0.0.1/cgi-bin/a.cgi"), kNow);
  jar.SetCookie("d=1; Domain=example.com; Max-Age=100", At("www.example.com:81/p/q"), kNow);
  // Ends at kNow + 10, and the jar is written at kNow + 20, so this cookie must not reach the
  // text.
  jar.SetCookie("gone=1; Max-Age=10", At("h/"), kNow);

  CCookieJar back;
  // The two lines added at the end cannot be read as cookies. They must be skipped without losing
  // the good lines before them.
  back.Deserialize(jar.Serialize(kNow + 20) + "broken line\n\t\t\n", kNow + 20);
  const auto list = back.List(kNow + 20);
  ASSERT_EQ(list.size(), 2u);  // the expired one is not written
  EXPECT_EQ(list[0].strName, "sid");
  EXPECT_TRUE(list[0].bHttpOnly);
  // A session cookie is written to the text as well and must not become persistent by being read
  // back.
  EXPECT_FALSE(list[0].bPersistent);
  EXPECT_EQ(list[1].strDomain, "example.com");
  EXPECT_EQ(list[1].nPort, 81);
  EXPECT_FALSE(list[1].bHostOnly);
  // The end is kept as a point in time: read back 20 seconds later it is still kNow + 100, not
  // counted anew from the reading.
  EXPECT_EQ(list[1].nExpiry, kNow + 100);
  EXPECT_EQ(back.CookieHeader(At("a.example.com:81/p"), kNow + 20), "d=1");

  // Remove finds the cookie by value and tells whether there was one, so the second call gives
  // false. list is a copy, and list[0] stays valid after the removal.
  EXPECT_TRUE(back.Remove(list[0]));
  EXPECT_FALSE(back.Remove(list[0]));
  EXPECT_EQ(back.CookieHeader(At("127.0.0.1/cgi-bin/a.cgi"), kNow + 20), "");
  back.Clear();
  EXPECT_TRUE(back.Empty());
}

TEST(CookieJar, ATypedCookieTakesThePlaceOfACarriedOneOfItsName) {
  struct Case {
    const char* carried;
    const char* typed;
    const char* merged;
  } cases[] = {
      {"", "", ""},
      {"sid=1", "", "sid=1"},
      {"", "a=1; b", "a=1; b"},
      {"sid=1; lang=ja", "sid=2", "lang=ja; sid=2"},
      {"sid=1", " x=1 ;; sid=3 ", "x=1; sid=3"},
  };
  // A typed cookie removes the carried one of its name, and the typed ones follow what is left:
  // "sid=1; lang=ja" with "sid=2" gives "lang=ja; sid=2". Blanks and empty parts between
  // semicolons go, but a typed "b" without "=" stays as typed.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.carried) + " + " + c.typed);
    EXPECT_EQ(net::MergeCookieHeaders(c.carried, c.typed), c.merged);
  }
}

TEST(CookieJar, ACookieWrittenAsASetCookieLineReadsBackTheSame) {
  CCookieJar jar;
  // One cookie bound to its host, with port, path and an end, and one for a whole domain without
  // an end, so both branches of each attribute are written and read.
  jar.SetCookie("a=1; Path=/p; HttpOnly; Max-Age=3600", At("h:81/p/x"), kNow);
  jar.SetCookie("d=2; Domain=example.com", At("www.example.com/"), kNow);
  for (const net::Cookie& c : jar.List(kNow)) {
    SCOPED_TRACE(c.strName);
    CCookieJar again;
    // The line is read as if sent by a host that may set it: h itself for the first cookie, and a
    // host inside example.com for the second. The origin's path is "/", so the /p of the first can
    // only come from the line. The same kNow makes Max-Age lead to the same end.
    again.SetCookie(net::SetCookieLine(c),
                    {c.strDomain == "h" ? "h" : "www.example.com", c.nPort, "/"}, kNow);
    ASSERT_EQ(again.List(kNow).size(), 1u);
    net::Cookie read = again.List(kNow)[0];
    // The creation mark is made equal first, so the comparison covers the other fields and not the
    // order in which each jar took its cookies.
    read.nCreation = c.nCreation;
    EXPECT_EQ(read, c);
  }
}

}  // namespace
