#include "workspace/SafeFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

#include "platform/FileLinks.h"

namespace workspace {
namespace {

constexpr size_t kFlushSize = 64 * 1024;
constexpr int kTempSuffixLength = 8;
constexpr std::string_view kTempExtension = ".tmp";
constexpr time_t kStaleSeconds = 60;

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of the hidden temporaries' names beside `target`: ".NAME.", with NAME cut short
// where a long file name would otherwise give a temporary name the folder cannot hold.
std::string TempPrefix(const std::string& target) {
  const size_t room = NAME_MAX - 2 - kTempSuffixLength - kTempExtension.size();
  return "." + NameOf(target).substr(0, room) + ".";
}

// The hidden temporary beside `target`: ".NAME.xxxxxxxx.tmp".
std::string TempName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  unsigned long mix = static_cast<unsigned long>(ts.tv_nsec) ^
                      (static_cast<unsigned long>(::getpid()) << 20) ^
                      (static_cast<unsigned long>(counter.fetch_add(1)) * 2654435761UL);
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < kTempSuffixLength; ++i) {
    suffix += kDigits[mix % 36];
    mix /= 36;
  }
  return FolderOf(target) + "/" + TempPrefix(target) + suffix + std::string(kTempExtension);
}

// True for a name that TempName makes for the file whose temporaries start with `prefix`.
bool IsTempName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempSuffixLength + kTempExtension.size() ||
      name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - kTempExtension.size()) != kTempExtension)
    return false;
  for (char c : name.substr(prefix.size(), kTempSuffixLength))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Named temporaries of `target` that a killed save left behind. Only files untouched for a
// minute go: a younger one may belong to a save of another instance that is still writing.
void RemoveStaleTemporaries(const std::string& target) {
  DIR* dir = ::opendir(FolderOf(target).c_str());
  if (!dir) return;
  const std::string prefix = TempPrefix(target);
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTempName(entry->d_name, prefix)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || st.st_mtime > now - kStaleSeconds)
      continue;
    ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// A new named temporary beside `target`; -1 with `error` set on failure.
int CreateNamedTemporary(const std::string& target, mode_t mode, std::string& name, int& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TempName(target);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      name = temp;
      return fd;
    }
    error = errno;
    if (error != EEXIST && error != EINTR) break;
  }
  return -1;
}

bool WriteAll(int fd, const char* bytes, size_t count, off_t* offset) {
  while (count > 0) {
    ssize_t r = offset ? ::pwrite(fd, bytes, count, *offset) : ::write(fd, bytes, count);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) {
      errno = EIO;
      return false;
    }
    bytes += r;
    count -= static_cast<size_t>(r);
    if (offset) *offset += r;
  }
  return true;
}

}  // namespace

CSafeFileWriter::~CSafeFileWriter() { Abort(); }

bool CSafeFileWriter::Fail(const char* step, int error) {
  m_bFailed = true;
  m_nError = error;
  m_strError = std::string(step) + ": " + std::system_category().message(error);
  return false;
}

void CSafeFileWriter::Reset() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (!m_strTemp.empty()) ::unlink(m_strTemp.c_str());
  m_strTemp.clear();
  m_bUnnamed = false;  // an unnamed temporary goes with its descriptor
  std::string().swap(m_buffer);
}

bool CSafeFileWriter::Open(const std::string& path) {
  Reset();
  m_bInPlace = false;
  m_bFailed = false;
  m_nError = 0;
  m_strError.clear();

  int error = 0;
  m_strTarget = platform::ResolveLinks(path, error);
  if (m_strTarget.empty()) return Fail("resolve", error ? error : ENOENT);

  struct stat st {};
  bool exists = ::stat(m_strTarget.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail("stat", errno);
  int original = -1;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return Fail("open", EISDIR);
    if (!S_ISREG(st.st_mode)) return Fail("open", EINVAL);
    // The file must be writable as such, as it would be for a plain rewrite.
    original = ::open(m_strTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (original < 0) return Fail("open", errno);
  }

  RemoveStaleTemporaries(m_strTarget);

  const mode_t mode = exists ? 0600 : 0666;
  int fd = -1;
  int createError = 0;
  if (!m_bNamedOnly) {
    // Refused where the file system has no unnamed files (EOPNOTSUPP; EISDIR or EINVAL on
    // older kernels) or the folder takes no file: the named way below then decides.
    fd = ::open(FolderOf(m_strTarget).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    m_bUnnamed = fd >= 0;
  }
  if (fd < 0) fd = CreateNamedTemporary(m_strTarget, mode, m_strTemp, createError);

  if (fd < 0) {
    if (exists && (createError == EACCES || createError == EPERM)) {
      // The folder takes no new file: rewriting the file itself is the only way left.
      m_fd = original;
      m_bInPlace = true;
      return true;
    }
    if (original >= 0) ::close(original);
    return Fail("create", createError);
  }
  if (original >= 0) ::close(original);

  if (exists) {
    // Owner first: a change of owner clears the set-id bits that the mode then restores.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
      // Only the owner's group may be out of reach; the mode is still kept.
    }
    if (::fchmod(fd, st.st_mode & 07777) != 0) {
      int e = errno;
      m_fd = fd;
      Reset();
      return Fail("chmod", e);
    }
  }
  m_fd = fd;
  return true;
}

bool CSafeFileWriter::Flush() {
  if (m_buffer.empty()) return true;
  if (!WriteAll(m_fd, m_buffer.data(), m_buffer.size(), nullptr)) return Fail("write", errno);
  m_buffer.clear();
  return true;
}

int CSafeFileWriter::Write(const char* bytes, int count) {
  if (m_fd < 0 || m_bFailed) return -1;
  if (count <= 0) return 0;
  if (!m_bInPlace && m_buffer.empty() && static_cast<size_t>(count) >= kFlushSize) {
    if (WriteAll(m_fd, bytes, static_cast<size_t>(count), nullptr)) return count;
    Fail("write", errno);
    Reset();  // the temporary goes at once, not only at Commit or Abort
    return -1;
  }
  try {
    m_buffer.append(bytes, static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    Fail("write", ENOMEM);
    Reset();
    return -1;
  }
  if (!m_bInPlace && m_buffer.size() >= kFlushSize && !Flush()) {
    Reset();
    return -1;
  }
  return count;
}

bool CSafeFileWriter::Commit() {
  if (m_fd < 0) {
    if (!m_bFailed) Fail("commit", EBADF);
    return false;
  }
  if (m_bFailed) {
    Reset();
    return false;
  }

  if (m_bInPlace) {
    off_t size = static_cast<off_t>(m_buffer.size());
    // Claim the space first, so that a full disk is found before the file is touched.
    if (size > 0 && ::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
      int e = errno;
      Reset();
      return Fail("allocate", e);
    }
    off_t offset = 0;
    bool ok = WriteAll(m_fd, m_buffer.data(), m_buffer.size(), &offset);
    if (ok) ok = ::ftruncate(m_fd, size) == 0;
    if (ok) ok = ::fsync(m_fd) == 0;
    int e = errno;
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && ok) {
      ok = false;
      e = errno;
    }
    Reset();
    return ok ? true : Fail("write", e);
  }

  if (!Flush()) {
    Reset();
    return false;
  }
  if (::fsync(m_fd) != 0) {
    int e = errno;
    Reset();
    return Fail("fsync", e);
  }
  if (m_bUnnamed && !LinkUnnamed()) {
    Reset();
    return false;
  }
  int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) {
    int e = errno;
    Reset();
    return Fail("close", e);
  }
  if (::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
    int e = errno;
    Reset();
    return Fail("rename", e);
  }
  m_strTemp.clear();
  // Make the new name durable too; a failure here no longer endangers either content.
  int dir = ::open(FolderOf(m_strTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  Reset();
  return true;
}

// Names the complete unnamed temporary beside the target, for the rename over it. Where the
// link is refused, the content goes into a named temporary instead.
bool CSafeFileWriter::LinkUnnamed() {
  const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = TempName(m_strTarget);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        ::linkat(m_fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0) {
      m_strTemp = temp;
      m_bUnnamed = false;
      return true;
    }
    error = errno;
    if (error != EEXIST) break;
  }

  struct stat st {};
  if (::fstat(m_fd, &st) != 0) return Fail("stat", errno);
  int named = CreateNamedTemporary(m_strTarget, 0600, m_strTemp, error);
  if (named < 0) return Fail("create", error);
  if (::fchown(named, st.st_uid, st.st_gid) != 0) {
    // As in Open: only the group may be out of reach.
  }
  bool ok = ::fchmod(named, st.st_mode & 07777) == 0;
  char block[65536];
  for (off_t offset = 0; ok;) {
    ssize_t n = ::pread(m_fd, block, sizeof block, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(named, block, static_cast<size_t>(n), nullptr);
    offset += n;
  }
  if (ok) ok = ::fsync(named) == 0;
  const int e = errno;
  ::close(m_fd);
  m_fd = named;
  m_bUnnamed = false;
  if (!ok) return Fail("write", e);
  return true;
}

void CSafeFileWriter::Abort() { Reset(); }

ByteSink CSafeFileWriter::Sink() {
  return [this](const char* bytes, int count) { return Write(bytes, count); };
}

}  // namespace workspace
