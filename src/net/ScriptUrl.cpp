#include "net/ScriptUrl.h"

#include "res/Config.h"

namespace net {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Byte by byte: in UTF-8 no ASCII byte is part of a longer character, nor white space, '/' or
// '\\' in CP932, so trimming never cuts into a character.
template <typename Pred>
std::string TrimEnd(const std::string& s, Pred pred) {
  size_t end = s.size();
  while (end > 0 && pred(s[end - 1])) --end;
  return s.substr(0, end);
}

std::string TrimSpace(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size() && IsSpace(s[begin])) ++begin;
  return TrimEnd(s.substr(begin), IsSpace);
}

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Length of the part of `path` that matches `root`: the letters A to Z without regard to case,
// every other byte exactly. npos when the path does not begin with the root.
size_t MatchRoot(const std::string& path, const std::string& root) {
  if (path.size() < root.size()) return std::string::npos;
  for (size_t i = 0; i < root.size(); ++i)
    if (FoldAscii(root[i]) != FoldAscii(path[i])) return std::string::npos;
  return root.size();
}

}  // namespace

std::string ComposeServerUrl(const codec::FsPath& scriptPath, const std::string& serverIn,
                             const std::string& rootIn) {
  const std::string& pathIn = scriptPath.Bytes();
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
  if constexpr (kSep != '/')
    for (char& c : rest)
      if (c == kSep) c = '/';
  return server + "/" + rest;
}

}  // namespace net
