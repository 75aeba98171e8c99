#include "platform/StoreFile.h"

#include "platform/FileLinks.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace platform {
namespace {

// Where the store goes when the user has no home folder at all.
constexpr const char* kFallbackRoot = "/tmp";

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool MakeFolders(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

enum class ReadResult { Ok, Missing, NotAFile, Failed };

// Only a regular file is read: a pipe would never end and a device is nobody's store. The file
// is not opened through a link that took its place since it was looked at.
ReadResult ReadWhole(const std::string& path, std::string& out) {
  out.clear();
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  if (!S_ISREG(st.st_mode)) return ReadResult::NotAFile;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ReadResult::Failed;
  }
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ReadResult::Ok;
}

// A temporary file beside the target, renamed over it: a reader sees the old or the new file.
bool ReplaceFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

// A damaged file is moved aside under a name of its own, so nothing the user wrote is lost.
bool SetAside(const std::string& path) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = path + ".damaged-" + stamp;
  std::string target = base;
  struct stat st;
  for (int n = 1; lstat(target.c_str(), &st) == 0 && n < 1000; ++n)
    target = base + "-" + std::to_string(n);
  return rename(path.c_str(), target.c_str()) == 0;
}

// Takes the lock file beside the store, for one read-modify-replace; closing releases it.
CUniqueFd LockStore(const std::string& path) {
  CUniqueFd fd(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd.IsOpen()) return fd;
  while (flock(fd.Get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      fd.Close();
      break;
    }
  }
  return fd;
}

// The user's home folder: $HOME, else the passwd entry's; empty when there is neither.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result) return pw.pw_dir;
  return {};
}

// The store's file; `fallback` tells whether it lies below the shared fallback folder.
std::string StorePath(bool& fallback) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  fallback = false;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) {
      home = kFallbackRoot;
      fallback = true;
    }
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/morvane/registry.reg";
}

// Makes or finds each folder from below `root` down to `dir`, and accepts only real folders
// of this user that no one else may write to: in a folder anyone may write to (the
// fallback's /tmp) another user could have made them first and put a store there.
bool MakePrivateFolders(const std::string& root, const std::string& dir) {
  if (dir.compare(0, root.size() + 1, root + "/") != 0) return false;
  for (size_t at = root.size() + 1; at <= dir.size();) {
    size_t next = dir.find('/', at);
    if (next == std::string::npos) next = dir.size();
    const std::string part = dir.substr(0, next);
    if (next > at) {
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
      struct stat st;
      if (lstat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
          (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    }
    at = next + 1;
  }
  return true;
}

// Once the store is in memory, the whole session keeps it there.
std::atomic<bool>& InMemory() {
  static std::atomic<bool> flag{false};
  return flag;
}

// Moves the store into memory for the rest of the session; the user is told why, once.
void KeepInMemory(const std::string& why) {
  if (InMemory().exchange(true)) return;
  const std::string line =
      "morvane: " + why + "; the settings are kept in memory for this session only\n";
  std::fputs(line.c_str(), stderr);
}

// Where this session keeps its store: the file at `path`, or memory when the only folder
// left (the fallback) is not safe to use.
enum class Place { File, Memory, None };

Place StorePlace(std::string& path) {
  if (InMemory()) return Place::Memory;
  bool fallback = false;
  path = StorePath(fallback);
  if (!fallback) return MakeFolders(Folder(path)) ? Place::File : Place::None;
  if (MakePrivateFolders(kFallbackRoot, Folder(path))) return Place::File;
  KeepInMemory("no home folder, and no folder below /tmp that only this user may write to");
  return Place::Memory;
}

enum class Loaded { Ok, Foreign, Failed };

// Reads the store at `path` under its lock; `file` is where it is replaced. A damaged store
// file is set aside and counts as empty. A link is followed only to a store or to no file yet:
// what else it leads to is someone else's file and stays as it is (Foreign: the store has
// gone into memory).
Loaded LoadStore(const std::string& path, std::string& file, RegDocument& doc) {
  doc = RegDocument();
  int linkError = 0;  // a link that cannot be followed gives no file: the store is unusable
  file = ResolveLinks(path, linkError);
  if (file.empty()) return Loaded::Failed;
  const bool linked = file != path;
  std::string text;
  switch (ReadWhole(file, text)) {
    case ReadResult::Failed: return Loaded::Failed;
    case ReadResult::Missing: return Loaded::Ok;
    case ReadResult::NotAFile:
      if (!linked) return Loaded::Failed;
      break;
    case ReadResult::Ok:
      if (ParseRegText(text, doc)) return Loaded::Ok;
      break;
  }
  if (linked) {
    doc = RegDocument();
    KeepInMemory(path + " is a link to " + file +
                 ", which is no settings file and is left as it is");
    return Loaded::Foreign;
  }
  // When it cannot be moved aside it is left alone, and so is the store.
  if (!SetAside(file)) return Loaded::Failed;
  doc = RegDocument();
  return Loaded::Ok;
}

}  // namespace

std::string CStoreFile::Path() {
  bool fallback = false;
  return StorePath(fallback);
}

CStoreFile::Opened CStoreFile::Open(RegDocument& doc) {
  doc = RegDocument();
  std::string path;
  switch (StorePlace(path)) {
    case Place::None: return Opened::Failed;
    case Place::Memory: return Opened::Memory;
    case Place::File: break;
  }
  m_lock = LockStore(path);
  if (!m_lock.IsOpen()) return Opened::Failed;
  switch (LoadStore(path, m_file, doc)) {
    case Loaded::Ok: return Opened::File;
    case Loaded::Foreign: m_lock.Close(); return Opened::Memory;
    case Loaded::Failed: break;
  }
  m_lock.Close();
  return Opened::Failed;
}

bool CStoreFile::Replace(const RegDocument& doc) {
  return m_lock.IsOpen() && ReplaceFile(m_file, FormatRegText(doc));
}

}  // namespace platform
