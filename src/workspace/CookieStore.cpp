#include "workspace/CookieStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace workspace {
namespace {

bool ReadAll(const std::string& path, std::string& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buf[8192];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

bool WriteAll(int fd, const std::string& bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += static_cast<size_t>(n);
  }
  return true;
}

// A file only its owner reads, replaced whole: a temporary beside it (mode 0600 from the
// start), on disk before the rename.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string folder = path.substr(0, path.rfind('/'));
  const std::string parent = folder.substr(0, folder.rfind('/'));
  mkdir(parent.c_str(), 0700);
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "mkdir: " + std::string(std::strerror(errno));
    return false;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "mkstemp: " + std::string(std::strerror(errno));
    return false;
  }
  const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0;
  const int writeError = errno;
  close(fd);
  if (!written || rename(temp.c_str(), path.c_str()) != 0) {
    error =
        std::string(written ? "rename: " : "write: ") + std::strerror(written ? errno : writeError);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string DefaultCookiePath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buf[4096];
    if ((!home || home[0] != '/') && getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 &&
        found)
      home = found->pw_dir;
    if (!home || home[0] != '/') return {};
    base = std::string(home) + "/.local/share";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/morvane/cookies";
}

CCookieStore::CCookieStore() : m_strPath(DefaultCookiePath()) {}

void CCookieStore::Load(int64_t now) {
  std::string text;
  if (m_strPath.empty() || !ReadAll(m_strPath, text)) return;
  m_bSaving = true;
  m_jar.Deserialize(text, now);
}

bool CCookieStore::Save(int64_t now) {
  if (!m_bSaving || m_strPath.empty()) return true;
  m_strError.clear();
  return ReplaceFile(m_strPath, m_jar.Serialize(now), m_strError);
}

bool CCookieStore::SetSaving(bool on, int64_t now) {
  m_bSaving = on;
  if (on) return Save(now);
  if (!m_strPath.empty()) unlink(m_strPath.c_str());
  return true;
}

}  // namespace workspace
