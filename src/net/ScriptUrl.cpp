#include "net/ScriptUrl.h"

#include <vector>

#include "res/Config.h"

namespace net {
namespace {

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Start offsets of the characters of a CP932 text; a lead byte always takes the next byte
// with it, so a trail byte is never seen as a character of its own.
std::vector<size_t> CharStarts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); ++i) {
    starts.push_back(i);
    if (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ++i;
  }
  return starts;
}

// Single-byte characters only can match `pred`, so trimming never splits a character.
template <typename Pred>
std::string TrimEnd(const std::string& s, Pred pred) {
  const std::vector<size_t> starts = CharStarts(s);
  size_t end = s.size();
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    if (*it + 1 != end || !pred(s[*it])) break;
    end = *it;
  }
  return s.substr(0, end);
}

std::string TrimSpace(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size() && IsSpace(s[begin])) ++begin;  // a lead byte is never a space
  return TrimEnd(s.substr(begin), IsSpace);
}

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the part of `path` that matches `root`: ASCII letters without regard to case,
// double-byte characters exactly. npos when the path does not begin with the root.
size_t MatchRoot(const std::string& path, const std::string& root) {
  if (path.size() < root.size()) return std::string::npos;
  size_t i = 0;
  while (i < root.size()) {
    const unsigned char r = static_cast<unsigned char>(root[i]);
    const unsigned char p = static_cast<unsigned char>(path[i]);
    const bool rLead = IsLeadByte(r) && i + 1 < root.size();
    const bool pLead = IsLeadByte(p) && i + 1 < path.size();
    if (rLead != pLead) return std::string::npos;
    if (rLead) {
      if (r != p || root[i + 1] != path[i + 1]) return std::string::npos;
      i += 2;
    } else {
      if (FoldAscii(root[i]) != FoldAscii(path[i])) return std::string::npos;
      ++i;
    }
  }
  return i;
}

}  // namespace

std::string ComposeServerUrl(const std::string& pathIn, const std::string& serverIn,
                             const std::string& rootIn) {
  constexpr char kSep = config::kPathSeparator;
  auto isSep = [](char c) { return c == kSep; };
  auto isSlash = [](char c) { return c == '/'; };
  if (pathIn.empty() || serverIn.empty() || rootIn.empty()) return "";

  std::string path = TrimEnd(TrimSpace(pathIn), isSep);
  const std::string server = TrimEnd(TrimSpace(serverIn), isSlash);
  const std::string root = TrimEnd(TrimSpace(rootIn), isSep);
  // A server text of only blanks or slashes would give an address without a host, which
  // a request would then read as a host named after the first folder.
  if (root.empty() || server.empty()) return "";

  const size_t matched = MatchRoot(path, root);
  if (matched == std::string::npos || matched >= path.size() || path[matched] != kSep) return "";

  std::string rest = path.substr(matched + 1);
  if constexpr (kSep != '/') {
    const std::vector<size_t> starts = CharStarts(rest);
    for (size_t at : starts)
      if (rest[at] == kSep) rest[at] = '/';
  }
  return server + "/" + rest;
}

}  // namespace net
