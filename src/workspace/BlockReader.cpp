#include "workspace/BlockReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

namespace workspace {
namespace {

// Only a regular file is read: opening a FIFO waits for a writer, and reading it or a device
// can wait for ever, all on the window thread. The status is looked at before the open, so that
// no device is opened at all, and again on the descriptor, for a file swapped in between; the
// open itself never waits.
int OpenForReading(const codec::FsPath& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  int error = 0;
  const int flags = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

// Reads up to `count` bytes; fewer only at the end of the file. -1 on error.
ssize_t ReadUpTo(int fd, char* buffer, size_t count) {
  size_t got = 0;
  while (got < count) {
    ssize_t r = ::read(fd, buffer + got, count - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

ReadResult ReadWholeFile(const codec::FsPath& path, std::string& bytes) {
  bytes.clear();
  int fd = OpenForReading(path);
  if (fd < 0) return ReadResult::CannotOpen;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return ReadResult::ReadError;
  }
  // The pane takes lengths as int: a larger file cannot be held whatever the memory.
  if (st.st_size > INT_MAX - 1) {
    ::close(fd);
    return ReadResult::NoMemory;
  }
  try {
    bytes.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return ReadResult::NoMemory;
  }
  ssize_t got = ReadUpTo(fd, bytes.data(), bytes.size());
  ::close(fd);
  if (got < 0) {
    std::string().swap(bytes);
    return ReadResult::ReadError;
  }
  // The file may have shrunk since its length was taken.
  bytes.resize(static_cast<size_t>(got));
  return ReadResult::Ok;
}

bool HasCrLfLineEnds(const std::string& bytes) {
  // CR and LF are never part of a double-byte character in Shift-JIS or EUC-JP.
  const size_t at = bytes.find_first_of("\r\n");
  return at != std::string::npos && bytes[at] == '\r' && at + 1 < bytes.size() &&
         bytes[at + 1] == '\n';
}

CBlockReader::~CBlockReader() { Close(); }

bool CBlockReader::Open(const codec::FsPath& path) {
  Close();
  m_fd = OpenForReading(path);
  m_nError = m_fd < 0 ? errno : 0;
  m_converter = codec::CEucConverter(codec::CEucConverter::FromEuc);
  m_pending.clear();
  m_bEof = false;
  return m_fd >= 0;
}

void CBlockReader::Close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

int CBlockReader::ReadFull(char* buffer, int count) {
  ssize_t r = ReadUpTo(m_fd, buffer, static_cast<size_t>(count));
  if (r < 0) {
    m_nError = errno;
    return -1;
  }
  if (r < count) m_bEof = true;
  return static_cast<int>(r);
}

int CBlockReader::Read(char* buffer, int capacity) {
  if (m_fd < 0) {
    m_nError = EBADF;
    return -1;
  }
  if (capacity <= 0) return 0;
  if (m_nCode != codec::CharSet::Euc) return ReadFull(buffer, capacity);

  // The byte count changes with the conversion, so the converted bytes wait in m_pending; the
  // pane's buffer serves as the space the file is read into.
  while (m_pending.size() < static_cast<size_t>(capacity) && !m_bEof) {
    const int r = ReadFull(buffer, capacity - static_cast<int>(m_pending.size()));
    if (r < 0) return -1;
    m_converter.Convert(buffer, static_cast<size_t>(r), m_pending);
  }
  if (m_bEof) m_converter.Finish(m_pending);  // a character cut by the file's end is dropped
  const size_t n = std::min(m_pending.size(), static_cast<size_t>(capacity));
  std::memcpy(buffer, m_pending.data(), n);
  m_pending.erase(0, n);
  return static_cast<int>(n);
}

editor::StreamInCallback CBlockReader::Callback() {
  return [this](char* buffer, int capacity) { return Read(buffer, capacity); };
}

}  // namespace workspace
