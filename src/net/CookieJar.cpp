/*
 * Keeps cookies in one vector, fills it from response headers or saved text, and works out which
 * of them a request carries. Both ways in end in Store, which alone adds or replaces a cookie, so
 * identity, the count limit and early expiry are handled in one place. Matching selects by host,
 * port and, if asked, path, then sorts; the const readers skip expired cookies without erasing
 * them. The caller passes the current time in, so no clock is read here.
 */
#include "net/CookieJar.h"

#include <strings.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>

namespace net {
namespace {

// A cookie beyond these is ignored rather than let a script fill the memory.
constexpr size_t kMaxCookieBytes = 8192;
// At this count a new cookie is not refused: Store drops the one that was set first to make room.
constexpr size_t kMaxCookies = 3000;
// The latest expiry kept: far beyond any real date, yet safe to add to.
constexpr int64_t kLatest = int64_t{1} << 40;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool SameNoCase(std::string_view a, const char* b) {
  return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The cast matters where char is signed: bytes from 0x80 up would otherwise compare below 0x20,
// and UTF-8 text would be refused.
bool HasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool IsIpAddress(const std::string& host) {
  if (host.find(':') != std::string::npos) return true;  // IPv6
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

// Whether `host` lies in `domain`: the same, or a name ending in "." and the domain.
bool DomainMatch(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  if (IsIpAddress(host) || host.size() <= domain.size()) return false;
  // The dot before the suffix is what separates "a.example.org", which lies in "example.org", from
  // "badexample.org", which does not.
  return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
         host[host.size() - domain.size() - 1] == '.';
}

// The directory of the request's path: a cookie without Path holds for it.
std::string DefaultPath(const std::string& path) {
  // "/cgi-bin/a.cgi" gives "/cgi-bin" and "/a.cgi" gives "/". The result is never empty, which
  // PathMatch relies on.
  if (path.empty() || path[0] != '/') return "/";
  const size_t last = path.rfind('/');
  return last == 0 ? "/" : path.substr(0, last);
}

// `cookiePath` must not be empty, as back() is read; SetCookie and Deserialize see to that. A
// prefix counts only at a segment border: "/cgi" holds for "/cgi/a" but not for "/cgi-bin".
bool PathMatch(const std::string& requestPath, const std::string& cookiePath) {
  if (requestPath == cookiePath) return true;
  if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// The identity of a cookie in the jar. bHostOnly is not part of it, so a host-only cookie and a
// domain cookie with the same four fields replace each other.
bool SameCookie(const Cookie& a, const Cookie& b) {
  return a.strName == b.strName && a.strDomain == b.strDomain && a.nPort == b.nPort &&
         a.strPath == b.strPath;
}

// A cookie ends in the very second of its expiry. One that is not persistent never expires here,
// whatever nExpiry holds.
bool Expired(const Cookie& c, int64_t now) { return c.bPersistent && c.nExpiry <= now; }

// Max-Age: digits with an optional minus sign; anything else is no Max-Age.
bool ParseMaxAge(std::string_view value, int64_t& seconds) {
  if (value.empty()) return false;
  const bool negative = value.front() == '-';
  if (negative) value.remove_prefix(1);
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  int64_t n = 0;
  // Capping at each step rather than at the end keeps n * 10 from overflowing, however many digits
  // were sent.
  for (char c : value) n = std::min(kLatest, n * 10 + (c - '0'));
  seconds = negative ? -n : n;
  return true;
}

// The path of a request target: up to a query or fragment.
std::string PathOfTarget(std::string_view target) {
  const size_t end = target.find_first_of("?#");
  std::string path(target.substr(0, end));
  return path.empty() ? "/" : path;
}

// The colon (0x3A) is left out on purpose, so "08:49:37" stays one token, while "-" splits
// "06-Nov-94" into three.
bool IsDateDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Leading digits of `token`, between `least` and `most` of them; -1 otherwise.
int LeadingNumber(std::string_view token, size_t least, size_t most, size_t& used) {
  // All leading digits are counted before the limits apply, so "1994" is no one- or two-digit day
  // instead of being read as 19. Text after the digits is allowed; `used` tells the caller where
  // it begins and is set only on success.
  size_t n = 0;
  while (n < token.size() && std::isdigit(static_cast<unsigned char>(token[n]))) ++n;
  if (n < least || n > most) return -1;
  used = n;
  int value = 0;
  for (size_t i = 0; i < n; ++i) value = value * 10 + (token[i] - '0');
  return value;
}

// Reads three groups of one or two digits with colons between them; ranges are left to
// ParseCookieDate. The outputs are written only once all three have been read.
bool ParseTime(std::string_view token, int& h, int& m, int& s) {
  int parts[3];
  for (int i = 0; i < 3; ++i) {
    size_t used = 0;
    parts[i] = LeadingNumber(token, 1, 2, used);
    if (parts[i] < 0) return false;
    token.remove_prefix(used);
    if (i < 2) {
      if (token.empty() || token.front() != ':') return false;
      token.remove_prefix(1);
    }
  }
  h = parts[0];
  m = parts[1];
  s = parts[2];
  return true;
}

int MonthOf(std::string_view token) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  // Only three letters are compared, so "November" gives 10 just as "Nov" does. The size test
  // keeps strncasecmp from reading past the end of the view.
  if (token.size() < 3) return -1;
  for (int i = 0; i < 12; ++i)
    if (strncasecmp(token.data(), kMonths[i], 3) == 0) return i;
  return -1;
}

}  // namespace

// Each token fills the first field still unset that it fits, tried as time, day, month, year. In
// "Sun, 06 Nov 1994 08:49:37 GMT", "Sun" and "GMT" fit none and are dropped, "06" is the day, and
// "1994" is too long for a day and becomes the year. `seconds` is left alone on failure.
bool ParseCookieDate(std::string_view text, int64_t& seconds) {
  int hour = -1, minute = 0, second = 0, day = -1, month = -1, year = -1;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsDateDelimiter(static_cast<unsigned char>(text[at]))) ++at;
    size_t end = at;
    while (end < text.size() && !IsDateDelimiter(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view token = text.substr(at, end - at);
    at = end;
    if (token.empty()) continue;
    size_t used = 0;
    int h = 0, m = 0, s = 0;
    if (hour < 0 && ParseTime(token, h, m, s)) {
      hour = h;
      minute = m;
      second = s;
    } else if (day < 0 && LeadingNumber(token, 1, 2, used) >= 0) {
      day = LeadingNumber(token, 1, 2, used);
    } else if (month < 0 && MonthOf(token) >= 0) {
      month = MonthOf(token);
    } else if (year < 0 && LeadingNumber(token, 2, 4, used) >= 0) {
      year = LeadingNumber(token, 2, 4, used);
    }
  }
  // Two-digit years: 94 becomes 1994 and 25 becomes 2025.
  if (year >= 70 && year <= 99) year += 1900;
  if (year >= 0 && year <= 69) year += 2000;
  if (hour < 0 || day < 1 || day > 31 || month < 0 || year < 1601 || hour > 23 || minute > 59 ||
      second > 59)
    return false;
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // timegm reads the fields as UTC and normalizes them in place: 31 February turns into a day in
  // March, which the comparison of tm_mday then notices.
  const time_t when = timegm(&t);
  if (t.tm_mday != day) return false;  // 31 February and the like
  seconds = static_cast<int64_t>(when);
  return true;
}

std::string FormatCookieDate(int64_t seconds) {
  const time_t when = static_cast<time_t>(std::min(seconds, kLatest));
  struct tm t = {};
  gmtime_r(&when, &t);
  char buf[64];
  strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &t);
  return buf;
}

CookieOrigin CookieOriginOf(const std::string& url) {
  std::string_view s = url;
  if (s.size() >= 7 && strncasecmp(s.data(), "http://", 7) == 0) s.remove_prefix(7);
  while (!s.empty() && s.front() == '/') s.remove_prefix(1);
  const size_t slash = s.find_first_of("/?#");
  std::string_view authority = s.substr(0, slash);
  CookieOrigin origin;
  origin.strPath = PathOfTarget(slash == std::string_view::npos ? "" : s.substr(slash));
  if (origin.strPath[0] != '/') origin.strPath.insert(0, 1, '/');
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  const size_t colon = authority.rfind(':');
  // A colon with "]" after it belongs to a bracketed IPv6 address: "[::1]" has no port, while
  // "[::1]:8080" has one.
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    size_t used = 0;
    const std::string_view digits = authority.substr(colon + 1);
    const int port = LeadingNumber(digits, 1, 5, used);
    if (port <= 0 || port > 65535 || used != digits.size()) return origin;  // no server's port
    origin.nPort = port;
    authority = authority.substr(0, colon);
  }
  // A name with a blank, a control character or a colon left names no host.
  if (HasControl(authority) ||
      authority.find_first_of(authority.starts_with('[') ? " " : " :") != std::string_view::npos)
    return origin;
  origin.strHost = Lower(authority);
  return origin;
}

void CCookieJar::SetCookie(std::string_view setCookie, const CookieOrigin& from, int64_t now) {
  // A host or path with a control character is no address a server answered for.
  if (from.strHost.empty() || HasControl(from.strHost) || HasControl(from.strPath) ||
      setCookie.size() > kMaxCookieBytes)
    return;
  const size_t semi = setCookie.find(';');
  const std::string_view pair = setCookie.substr(0, semi);
  // The first "=" divides the pair, so a value may contain more of them: "a=1=2" is name "a" with
  // value "1=2".
  const size_t eq = pair.find('=');
  if (eq == std::string_view::npos) return;
  Cookie c;
  c.strName = std::string(Trim(pair.substr(0, eq)));
  c.strValue = std::string(Trim(pair.substr(eq + 1)));
  // Refusing control characters also keeps tabs and line feeds out of the fields, which Serialize
  // needs because it writes them unescaped.
  if (c.strName.empty() || HasControl(c.strName) || HasControl(c.strValue)) return;

  bool haveMaxAge = false, haveExpires = false;
  int64_t maxAge = 0, expires = 0;
  std::string domain, path;
  std::string_view rest = semi == std::string_view::npos ? "" : setCookie.substr(semi + 1);
  while (!rest.empty()) {
    const size_t next = rest.find(';');
    const std::string_view attr = rest.substr(0, next);
    rest = next == std::string_view::npos ? "" : rest.substr(next + 1);
    const size_t aeq = attr.find('=');
    const std::string_view name = Trim(attr.substr(0, aeq));
    const std::string_view value = aeq == std::string_view::npos ? "" : Trim(attr.substr(aeq + 1));
    // In a repeated attribute the last usable value counts. The parser stands left of || so that
    // it runs every time, and as it writes nothing on failure, a bad later Max-Age or Expires
    // leaves the earlier one in force.
    if (SameNoCase(name, "expires"))
      haveExpires = ParseCookieDate(value, expires) || haveExpires;
    else if (SameNoCase(name, "max-age"))
      haveMaxAge = ParseMaxAge(value, maxAge) || haveMaxAge;
    else if (SameNoCase(name, "domain") && !value.empty())
      domain = Lower(value.front() == '.' ? value.substr(1) : value);
    else if (SameNoCase(name, "path") && !HasControl(value))
      path = std::string(value);
    else if (SameNoCase(name, "secure"))
      c.bSecure = true;
    else if (SameNoCase(name, "httponly"))
      c.bHttpOnly = true;
  }
  // Max-Age wins over Expires; zero or less ends the cookie at once.
  if (haveMaxAge) {
    c.bPersistent = true;
    // The smallest value is expired at any `now`, so Store deletes the cookie already held under
    // this identity. Otherwise Max-Age=60 at 1000 gives 1060.
    c.nExpiry = maxAge <= 0 ? std::numeric_limits<int64_t>::min() : std::min(now + maxAge, kLatest);
  } else if (haveExpires) {
    c.bPersistent = true;
    c.nExpiry = expires;
  }
  if (!domain.empty()) {
    // A server sets cookies for itself and the names below a domain it is in, never for
    // another host.
    if (!DomainMatch(from.strHost, domain)) return;
    // Nor for a whole top-level name ("com", "local"): only the host itself may be one label.
    if (domain.find('.') == std::string::npos && domain != from.strHost) return;
    c.bHostOnly =
        domain == from.strHost && (IsIpAddress(domain) || domain.find('.') == std::string::npos);
    c.strDomain = domain;
  } else {
    c.strDomain = from.strHost;
  }
  c.nPort = from.nPort;
  // A Path without a leading "/" counts as none, and the directory of the request's path is used.
  c.strPath = path.empty() || path[0] != '/' ? DefaultPath(from.strPath) : path;
  Store(std::move(c), now);
}

// Keeps at most one cookie per identity. An expired one is not stored but removes its predecessor,
// which is how a server deletes a cookie.
void CCookieJar::Store(Cookie c, int64_t now) {
  auto old = std::find_if(m_cookies.begin(), m_cookies.end(),
                          [&](const Cookie& o) { return SameCookie(o, c); });
  if (Expired(c, now)) {
    if (old != m_cookies.end()) m_cookies.erase(old);
    return;
  }
  if (old != m_cookies.end()) {
    // Keeping the old place and number means that a new value does not move the cookie in the
    // order it is sent or dropped.
    c.nCreation = old->nCreation;  // replaced in its place
    *old = std::move(c);
    return;
  }
  // Expired cookies go first, so that a live one is dropped only when the jar is full of live
  // ones. New cookies join at the back, so the front one was set first.
  DropExpired(now);
  if (m_cookies.size() >= kMaxCookies) m_cookies.erase(m_cookies.begin());
  c.nCreation = ++m_nLastCreation;
  m_cookies.push_back(std::move(c));
}

void CCookieJar::DropExpired(int64_t now) {
  std::erase_if(m_cookies, [now](const Cookie& c) { return Expired(c, now); });
}

// Goes through the block line by line, ending at LF with an optional CR before it. An empty line
// is skipped and does not end the search.
void CCookieJar::TakeHeaders(std::string_view block, const CookieOrigin& from, int64_t now) {
  while (!block.empty()) {
    const size_t lf = block.find('\n');
    std::string_view line = block.substr(0, lf);
    block = lf == std::string_view::npos ? "" : block.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && SameNoCase(Trim(line.substr(0, colon)), "set-cookie"))
      SetCookie(Trim(line.substr(colon + 1)), from, now);
  }
}

std::vector<Cookie> CCookieJar::Matching(const CookieOrigin& to, bool byPath, int64_t now) const {
  std::vector<Cookie> out;
  const std::string host = Lower(to.strHost);
  for (const Cookie& c : m_cookies) {
    if (Expired(c, now) || c.nPort != to.nPort) continue;
    // A host-only cookie needs the very same host; a domain cookie also goes to the names below
    // its domain.
    const bool hostOk = c.bHostOnly ? host == c.strDomain : DomainMatch(host, c.strDomain);
    if (hostOk && (!byPath || PathMatch(to.strPath.empty() ? "/" : to.strPath, c.strPath)))
      out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(), [](const Cookie& a, const Cookie& b) {
    if (a.strPath.size() != b.strPath.size()) return a.strPath.size() > b.strPath.size();
    return a.nCreation < b.nCreation;
  });
  return out;
}

std::vector<Cookie> CCookieJar::CookiesFor(const CookieOrigin& to, int64_t now) const {
  return Matching(to, true, now);
}

std::vector<Cookie> CCookieJar::CookiesForServer(const CookieOrigin& to, int64_t now) const {
  return Matching(to, false, now);
}

std::string CCookieJar::CookieHeader(const CookieOrigin& to, int64_t now) const {
  std::string header;
  for (const Cookie& c : CookiesFor(to, now)) {
    if (!header.empty()) header += "; ";
    header += c.strName + "=" + c.strValue;
  }
  return header;
}

std::vector<Cookie> CCookieJar::List(int64_t now) const {
  std::vector<Cookie> out;
  for (const Cookie& c : m_cookies)
    if (!Expired(c, now)) out.push_back(c);
  return out;
}

bool CCookieJar::Remove(const Cookie& which) {
  return std::erase_if(m_cookies, [&](const Cookie& c) { return SameCookie(c, which); }) > 0;
}

// One line holds ten fields in the order Deserialize reads them. nCreation is not written: the
// order of the lines carries it, and Store numbers the cookies afresh on reading.
std::string CCookieJar::Serialize(int64_t now) const {
  std::string out;
  for (const Cookie& c : List(now)) {
    out += c.strName + '\t' + c.strValue + '\t' + c.strDomain + '\t' + std::to_string(c.nPort) +
           '\t' + c.strPath + '\t' + (c.bHostOnly ? '1' : '0') + '\t' + (c.bSecure ? '1' : '0') +
           '\t' + (c.bHttpOnly ? '1' : '0') + '\t' + (c.bPersistent ? '1' : '0') + '\t' +
           std::to_string(c.nExpiry) + '\n';
  }
  return out;
}

// Adds to what the jar already holds; a line with the same identity replaces the cookie there.
// Going through Store also applies the count limit and leaves out what has expired since the text
// was written.
void CCookieJar::Deserialize(std::string_view text, int64_t now) {
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? "" : text.substr(lf + 1);
    std::vector<std::string> f;
    for (size_t at = 0;;) {
      const size_t tab = line.find('\t', at);
      f.emplace_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    // The value in f[1] may be empty, but name, domain and path may not. PathMatch needs the
    // non-empty path.
    if (f.size() != 10 || f[0].empty() || f[2].empty() || f[4].empty() || f[4][0] != '/') continue;
    Cookie c;
    c.strName = f[0];
    c.strValue = f[1];
    c.strDomain = f[2];
    c.nPort = std::atoi(f[3].c_str());
    c.strPath = f[4];
    c.bHostOnly = f[5] == "1";
    c.bSecure = f[6] == "1";
    c.bHttpOnly = f[7] == "1";
    c.bPersistent = f[8] == "1";
    c.nExpiry = std::strtoll(f[9].c_str(), nullptr, 10);
    // atoi gives 0 for text that is no number, so such a line is dropped here as well.
    if (c.nPort <= 0 || c.nPort > 65535) continue;
    Store(std::move(c), now);
  }
}

// "a=1; flag; b=" gives ("a", "1"), ("flag", "") and ("b", ""), so a name alone and an empty value
// look the same. Repeated names are all kept.
std::vector<std::pair<std::string, std::string>> CookiePairs(std::string_view header) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!header.empty()) {
    const size_t semi = header.find(';');
    const std::string_view item = Trim(header.substr(0, semi));
    header = semi == std::string_view::npos ? "" : header.substr(semi + 1);
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos)
      pairs.emplace_back(std::string(item), std::string());
    else
      pairs.emplace_back(std::string(Trim(item.substr(0, eq))),
                         std::string(Trim(item.substr(eq + 1))));
  }
  return pairs;
}

// Carried "a=1; b=2" with typed "b=9; c" gives "a=1; b=9; c": the carried pairs left over come
// first, then all typed ones in their order.
std::string MergeCookieHeaders(const std::string& carried, const std::string& typed) {
  // Items kept as written ("a=1", "flag", "b="); only their names are compared.
  auto items = [](std::string_view header) {
    std::vector<std::pair<std::string, std::string>> out;  // name, item
    while (!header.empty()) {
      const size_t semi = header.find(';');
      const std::string_view item = Trim(header.substr(0, semi));
      header = semi == std::string_view::npos ? "" : header.substr(semi + 1);
      // Without "=" the find gives npos, and the whole item serves as its name.
      if (!item.empty()) out.emplace_back(std::string(Trim(item.substr(0, item.find('=')))), item);
    }
    return out;
  };
  const auto typedItems = items(typed);
  std::string out;
  auto add = [&out](const std::string& item) { out += (out.empty() ? "" : "; ") + item; };
  for (const auto& carriedItem : items(carried)) {
    if (std::none_of(typedItems.begin(), typedItems.end(),
                     [&](const auto& t) { return t.first == carriedItem.first; }))
      add(carriedItem.second);
  }
  for (const auto& t : typedItems) add(t.second);
  return out;
}

// A lifetime set by Max-Age comes out as Expires, because the jar keeps only the absolute time.
// Without Domain, the receiving store ties the cookie to the host alone.
std::string SetCookieLine(const Cookie& c) {
  // Without Secure: every server here is plain http, where a store would refuse it.
  std::string line = c.strName + "=" + c.strValue + "; Path=" + c.strPath;
  if (!c.bHostOnly) line += "; Domain=" + c.strDomain;
  if (c.bPersistent) line += "; Expires=" + FormatCookieDate(c.nExpiry);
  if (c.bHttpOnly) line += "; HttpOnly";
  return line;
}

}  // namespace net
