#include "workspace/SafeFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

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
  timespec ts{};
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

// A list or value of an extended attribute of `fd`, by `get(buffer, size)` that answers as
// flistxattr and fgetxattr do; false with errno set on failure. Sized anew when it grew since
// its size was asked.
template <typename Get>
bool ReadAttribute(std::vector<char>& out, Get get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return false;
    out.resize(static_cast<size_t>(size));
    if (size == 0) return true;
    const ssize_t got = get(out.data(), out.size());
    if (got >= 0) {
      out.resize(static_cast<size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The names of `fd`'s extended attributes, each ending in its NUL; an empty list where the file
// system keeps none.
bool AttributeNames(int fd, std::vector<char>& names) {
  if (ReadAttribute(names, [fd](char* b, size_t n) { return ::flistxattr(fd, b, n); })) return true;
  names.clear();
  return errno == ENOTSUP;
}

bool HasName(const std::vector<char>& names, const char* name) {
  for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1)
    if (std::strcmp(names.data() + at, name) == 0) return true;
  return false;
}

// The security namespace holds the system's own labels, which it gives a new file itself.
bool IsSystemsLabel(const char* name) { return std::strncmp(name, "security.", 9) == 0; }

// Gives `to` exactly the extended attributes of `from`, its access ACL (system.posix_acl_access)
// among them, so that whoever the ACL lets read the file still can after a save. An attribute
// the folder's default ACL gave the new file goes when the original has none. False with errno
// set on failure.
bool CopyAttributes(int from, int to) {
  std::vector<char> names;
  std::vector<char> made;
  if (!AttributeNames(from, names) || !AttributeNames(to, made)) return false;
  std::vector<char> value;
  for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (!ReadAttribute(value, [&](char* b, size_t n) { return ::fgetxattr(from, name, b, n); })) {
      if (errno == ENODATA) continue;  // removed since it was listed
      return false;
    }
    if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0 && !IsSystemsLabel(name))
      return false;
  }
  for (size_t at = 0; at < made.size(); at += std::strlen(made.data() + at) + 1) {
    const char* name = made.data() + at;
    if (HasName(names, name) || IsSystemsLabel(name)) continue;
    if (::fremovexattr(to, name) != 0 && errno != ENODATA) return false;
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

bool CSafeFileWriter::Open(const codec::FsPath& path) {
  Reset();
  m_refusal = Refusal::None;
  m_bFailed = false;
  m_nError = 0;
  m_strError.clear();

  int error = 0;
  m_strTarget = platform::ResolveLinks(path.Bytes(), error);
  if (m_strTarget.empty()) return Fail("resolve", error ? error : ENOENT);

  struct stat st {};
  bool exists = ::stat(m_strTarget.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return Fail("stat", errno);
  int original = -1;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return Fail("open", EISDIR);
    if (!S_ISREG(st.st_mode)) return Fail("open", EINVAL);
    // The file must be writable as such, as it would be for a plain rewrite. The open never
    // waits: a FIFO swapped in since the look above has no reader, or is refused below.
    original = ::open(m_strTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (original < 0) return Fail("open", errno);
    if (::fstat(original, &st) != 0 || !S_ISREG(st.st_mode)) {
      const int e = S_ISREG(st.st_mode) ? errno : EINVAL;
      ::close(original);
      return Fail("open", e);
    }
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
    if (original >= 0) ::close(original);
    // Where the folder takes no new file, only a rewrite of the file itself is left, and no
    // rewrite in place is whole when it is cut short: a kill, a crash, the size limit or a full
    // disk midway leaves a file that is neither the old text nor the new. Refused.
    if (exists && (createError == EACCES || createError == EPERM))
      m_refusal = Refusal::NoReplacement;
    return Fail("create", createError);
  }
  m_fd = fd;
  const bool carried = !exists || CarryOver(original, fd, st);
  if (original >= 0) ::close(original);
  if (!carried) Reset();
  return carried;
}

// Gives the new file `to` what the original file has beside its content: owner and group,
// extended attributes, mode. A new file that cannot have the original's owner and group would
// take the original's place as the saver's file: refused.
bool CSafeFileWriter::CarryOver(int from, int to, const struct stat& original) {
  // Owner first: a change of owner clears the set-id bits that the mode then restores.
  const int chownError = ::fchown(to, original.st_uid, original.st_gid) == 0 ? 0 : errno;
  struct stat made {};
  if (::fstat(to, &made) != 0) return Fail("stat", errno);
  if (made.st_uid != original.st_uid || made.st_gid != original.st_gid) {
    m_refusal = Refusal::OwnerNotKept;
    return Fail("chown", chownError ? chownError : EPERM);
  }
  if (!CopyAttributes(from, to)) return Fail("xattr", errno);
  // After the ACL, whose mask the mode's group bits then set as the original has them.
  if (::fchmod(to, original.st_mode & 07777) != 0) return Fail("chmod", errno);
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
  if (m_buffer.empty() && static_cast<size_t>(count) >= kFlushSize) {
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
  if (m_buffer.size() >= kFlushSize && !Flush()) {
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
  // The unnamed file carries the original's owner, attributes and mode by now.
  if (!CarryOver(m_fd, named, st)) {
    ::close(named);
    return false;
  }
  bool ok = true;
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
