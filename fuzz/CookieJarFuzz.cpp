// Set-Cookie values as a server may send them: every cookie kept is for the server that sent it
// (its port, and a domain its host lies in), none is sent to another port, no header carries a
// control character, and the jar reads back from its text as it was.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "net/CookieJar.h"

namespace {

constexpr int64_t kNow = 1'700'000'000;

bool InDomain(const std::string& host, const std::string& domain) {
  return host == domain || (host.size() > domain.size() &&
                            host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
                            host[host.size() - domain.size() - 1] == '.');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const net::CookieOrigin from = net::CookieOriginOf(in.Bytes(in.Byte() % 48));
  net::CCookieJar jar;
  while (!in.Empty()) jar.SetCookie(in.Bytes(in.Byte()), from, kNow);
  for (const net::Cookie& c : jar.List(kNow)) {
    FUZZ_CHECK(c.nPort == from.nPort && InDomain(from.strHost, c.strDomain));
    FUZZ_CHECK(!c.strName.empty() && !c.strPath.empty() && c.strPath[0] == '/');
  }
  net::CookieOrigin other = from;
  other.nPort = from.nPort == 80 ? 81 : 80;
  FUZZ_CHECK(jar.CookieHeader(other, kNow).empty());
  for (char ch : jar.CookieHeader(from, kNow))
    FUZZ_CHECK(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F);
  net::CCookieJar back;
  back.Deserialize(jar.Serialize(kNow), kNow);
  const auto a = jar.List(kNow), b = back.List(kNow);
  FUZZ_CHECK(a.size() == b.size());
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    net::Cookie x = a[i], y = b[i];
    x.nCreation = y.nCreation = 0;
    FUZZ_CHECK(x == y);
  }
  return 0;
}
