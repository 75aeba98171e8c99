// The cookies that carry over from one request to the next: what runs, the Server pane and the
// Browser pane were told by Set-Cookie, kept apart by host and port, matched by domain and path,
// dropped when they expire. Only plain http is spoken here, so Secure restricts nothing; an
// HttpOnly cookie is kept and sent like any other (no page script reads this jar).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// Where a request goes or an answer came from: the host (lower case), its port and the path.
struct CookieOrigin {
  std::string strHost;
  int nPort = 80;
  std::string strPath = "/";
  bool operator==(const CookieOrigin&) const = default;
};

// The origin of an address as the URL field holds it ("localhost:8080/cgi-bin/a.cgi?x",
// "http://" optional); an empty host when it names none.
CookieOrigin CookieOriginOf(const std::string& url);

struct Cookie {
  std::string strName, strValue;
  std::string strDomain;  // the host itself for a host-only cookie
  int nPort = 80;         // the port of the server that set it; never sent to another
  std::string strPath = "/";
  bool bHostOnly = true;
  bool bSecure = false;
  bool bHttpOnly = false;
  bool bPersistent = false;
  int64_t nExpiry = 0;    // seconds since the epoch; persistent cookies only
  int64_t nCreation = 0;  // the order among cookies of equal path length
  bool operator==(const Cookie&) const = default;
};

class CCookieJar {
 public:
  // Takes one Set-Cookie value that `from` sent; a cookie it cannot hold is ignored.
  void SetCookie(std::string_view setCookie, const CookieOrigin& from, int64_t now);
  // Takes every Set-Cookie line of a header block ("Name: value" lines; a status line first
  // is skipped as any line without a colon).
  void TakeHeaders(std::string_view block, const CookieOrigin& from, int64_t now);

  // The cookies for a request to `to`, longest path first: "a=1; b=2"; empty for none.
  std::string CookieHeader(const CookieOrigin& to, int64_t now) const;
  std::vector<Cookie> CookiesFor(const CookieOrigin& to, int64_t now) const;
  // Every cookie for the host and port of `to`, whatever its path.
  std::vector<Cookie> CookiesForServer(const CookieOrigin& to, int64_t now) const;

  // Every cookie not yet expired, in the order they were first set.
  std::vector<Cookie> List(int64_t now) const;
  // Removes the cookie of that name, domain, port and path; false when there was none.
  bool Remove(const Cookie& which);
  void Clear() { m_cookies.clear(); }
  bool Empty() const { return m_cookies.empty(); }

  // The jar as text (one cookie a line, fields apart by tabs), and back; lines that do not
  // read as a cookie are skipped.
  std::string Serialize(int64_t now) const;
  void Deserialize(std::string_view text, int64_t now);

 private:
  void Store(Cookie cookie, int64_t now);
  void DropExpired(int64_t now);
  std::vector<Cookie> Matching(const CookieOrigin& to, bool byPath, int64_t now) const;

  std::vector<Cookie> m_cookies;
  int64_t m_nLastCreation = 0;
};

// A Cookie header of `carried` with the pairs of `typed` (as typed in HTTP_COOKIE) added; a
// typed pair takes the place of a carried one of the same name, so none is sent twice.
std::string MergeCookieHeaders(const std::string& carried, const std::string& typed);
// The name=value pairs of a Cookie header, in order.
std::vector<std::pair<std::string, std::string>> CookiePairs(std::string_view header);

// A cookie as a Set-Cookie value for its own server ("a=1; Path=/; Expires=...; HttpOnly",
// Domain only for a domain cookie).
std::string SetCookieLine(const Cookie& cookie);

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT", and the looser forms servers send) as
// seconds since the epoch; false when it reads as no date.
bool ParseCookieDate(std::string_view text, int64_t& seconds);
std::string FormatCookieDate(int64_t seconds);

}  // namespace net
