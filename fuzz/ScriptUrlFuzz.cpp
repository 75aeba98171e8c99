// The script's address on the server: when there is one, it is the host name trimmed of blanks
// and slashes, a slash, and what follows the document root in the path; the root is matched
// without regard to the case of A to Z. A path made of the root and a name gives that name.
//
// The input holds the path, the host name and the root, a NUL after each of the first two.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "net/ScriptUrl.h"

namespace {

bool IsSpace(char c) { return std::string_view(" \t\r\n\v\f").find(c) != std::string_view::npos; }

std::string Trim(std::string s, std::string_view more) {
  size_t b = 0;
  while (b < s.size() && IsSpace(s[b])) ++b;
  s.erase(0, b);
  while (!s.empty() && IsSpace(s.back())) s.pop_back();
  while (!s.empty() && more.find(s.back()) != std::string_view::npos) s.pop_back();
  return s;
}

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::string Flipped(std::string s) {
  for (char& c : s)
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') c ^= 0x20;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string parts[3];
  for (int k = 0; k < 2; ++k) {
    const size_t nul = in.find('\0');
    if (nul == std::string_view::npos) return 0;
    parts[k] = in.substr(0, nul);
    in.remove_prefix(nul + 1);
  }
  parts[2] = in;
  const std::string& path = parts[0];
  const std::string& server = parts[1];
  const std::string& root = parts[2];
  const std::string url = net::ComposeServerUrl(codec::FsPath(path), server, root);

  const std::string host = Trim(server, "/");
  const std::string base = Trim(root, "/");
  if (!url.empty()) {
    const std::string p = Trim(path, "/");
    FUZZ_CHECK(!host.empty() && !base.empty());
    FUZZ_CHECK(url.compare(0, host.size() + 1, host + "/") == 0);
    const std::string rest = url.substr(host.size() + 1);
    FUZZ_CHECK(p.size() == base.size() + 1 + rest.size());
    FUZZ_CHECK(SameFolded(p.substr(0, base.size()), base) && p[base.size()] == '/');
    FUZZ_CHECK(p.substr(base.size() + 1) == rest);
  }
  FUZZ_CHECK(net::ComposeServerUrl(codec::FsPath(path), server, Flipped(root)) == url);

  // The root as trimmed, then a name: the name is the address below the host.
  std::string name = path;
  while (!name.empty() && (IsSpace(name.back()) || name.back() == '/')) name.pop_back();
  if (!host.empty() && !base.empty() && !name.empty())
    FUZZ_CHECK(net::ComposeServerUrl(codec::FsPath(base + "/" + name), server, root) ==
               host + "/" + name);
  return 0;
}
