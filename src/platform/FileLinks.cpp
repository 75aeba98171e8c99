/*
 * Follows the last component of a path from link to link until it meets something that is no link
 * or does not exist.
 */
#include "platform/FileLinks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel allows

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string ResolveLinks(std::string path, int& error) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      error = errno;
      return {};
    }
    if (!S_ISLNK(st.st_mode)) return path;
    // One byte more than the reported size, since readlink cuts silently: a result that fills the
    // buffer may be cut, so it is read again with double the room.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      if (n < 0) {
        error = errno;
        return {};
      }
      if (static_cast<size_t>(n) < target.size()) {
        target.resize(static_cast<size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (target.empty()) {
      error = ENOENT;
      return {};
    }
    // A relative target counts from the link's own folder: /a/b leading to c gives /a/c.
    path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
  }
  error = ELOOP;
  return {};
}

}  // namespace platform
