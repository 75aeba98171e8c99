/*
 * Checks how an address, a method and form data become what a browser control is told to load.
 * POST leaves the address alone and puts the data into a byte body with a Content-Type header; GET
 * joins the data to the query and leaves body and header empty. Other methods yield an object that
 * says not to navigate. The function is called with plain strings, so no browser is needed.
 */
#include <gtest/gtest.h>

#include "net/BrowserNavigation.h"

namespace {

const std::string kUrl = "localhost/cgi-bin/test.cgi";

TEST(BrowserNavigationTest, PostCarriesTheFormBytesAndTheContentType) {
  // No type is passed here, so the default for plain forms must appear in the header.
  const net::BrowserNavigation nav = net::MakeBrowserNavigation(kUrl, "POST", "a=1&b=2");
  EXPECT_TRUE(nav.bNavigate);
  EXPECT_TRUE(nav.bPost);
  EXPECT_EQ(nav.strUrl, kUrl);
  EXPECT_EQ(std::string(nav.postData.begin(), nav.postData.end()), "a=1&b=2");
  EXPECT_EQ(nav.postData.size(), 7u);  // no terminating NUL
  EXPECT_EQ(nav.strHeaders, "Content-Type:application/x-www-form-urlencoded\n\n");
}

// A multipart form goes as it is, NUL bytes included, with its own type and boundary.
TEST(BrowserNavigationTest, PostOfAFormCarriesItsOwnType) {
  // The length 16 keeps the NUL inside the part: 3 + 2 + 1 + 1 + 2 + 5 + 2 bytes. Without it the
  // form would end after the first line.
  const std::string form("--B\r\n\0x\r\n--B--\r\n", 16);
  const net::BrowserNavigation nav =
      net::MakeBrowserNavigation(kUrl, "POST", form, "multipart/form-data; boundary=B");
  EXPECT_EQ(std::string(nav.postData.begin(), nav.postData.end()), form);
  EXPECT_EQ(nav.strHeaders, "Content-Type:multipart/form-data; boundary=B\n\n");
}

TEST(BrowserNavigationTest, PostOfAnEmptyStreamIsAnEmptyBody) {
  const net::BrowserNavigation nav = net::MakeBrowserNavigation(kUrl, "POST", "");
  EXPECT_TRUE(nav.bNavigate);
  // An empty body must not turn the request into a GET, so bPost stays set with no data.
  EXPECT_TRUE(nav.bPost);
  EXPECT_TRUE(nav.postData.empty());
}

TEST(BrowserNavigationTest, GetPutsTheDataIntoTheQuery) {
  struct Case {
    std::string address, form, url;
  } cases[] = {
      {kUrl, "a=1&b=2", kUrl + "?a=1&b=2"},
      {kUrl, "", kUrl + "?"},
      {kUrl, "%A4%A2=1", kUrl + "?%A4%A2=1"},
      // An address with a query of its own keeps it; the form's pairs follow it.
      {kUrl + "?b=2", "a=1", kUrl + "?b=2&a=1"},
      {kUrl + "?b=2&", "a=1", kUrl + "?b=2&a=1"},
      {kUrl + "?", "a=1", kUrl + "?a=1"},
      {kUrl + "?b=2", "", kUrl + "?b=2"},
  };
  // The joining sign depends on the address: "?" if it has no query, "&" if it has one, and
  // nothing if it already ends in "?" or "&". So "?b=2" with "a=1" gives "?b=2&a=1", and "?b=2&"
  // gives the same. With an empty form a "?" is still added to a bare address, but an existing
  // query gets no "&" at its end.
  for (const Case& c : cases) {
    const net::BrowserNavigation nav = net::MakeBrowserNavigation(c.address, "GET", c.form);
    EXPECT_TRUE(nav.bNavigate) << c.address << " + " << c.form;
    EXPECT_FALSE(nav.bPost);
    EXPECT_EQ(nav.strUrl, c.url);
    EXPECT_TRUE(nav.postData.empty());
    EXPECT_TRUE(nav.strHeaders.empty());
  }
}

TEST(BrowserNavigationTest, OtherMethodsNavigateNowhere) {
  // The method must match exactly: lower case and a trailing blank are refused, and HEAD is no way
  // to navigate either.
  for (const char* method : {"get", "post", "HEAD", "", "GET "}) {
    const net::BrowserNavigation nav = net::MakeBrowserNavigation(kUrl, method, "a=1");
    EXPECT_FALSE(nav.bNavigate) << '"' << method << '"';
  }
}

}  // namespace
