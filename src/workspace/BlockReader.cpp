#include "workspace/BlockReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <new>

#include "exec/CharCode.h"
#include "platform/TextCodec.h"

namespace workspace {
namespace {

int OpenForReading(const std::string& path) {
  std::string native = platform::Cp932ToUtf8(path);
  int fd;
  do {
    fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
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

ReadResult ReadWholeFile(const std::string& path, std::string& bytes) {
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

CBlockReader::~CBlockReader() { Close(); }

bool CBlockReader::Open(const std::string& path) {
  Close();
  m_fd = OpenForReading(path);
  m_nError = m_fd < 0 ? errno : 0;
  m_nCarry = 0;
  m_bHasPending = false;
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
  if (m_nCode != 2) return ReadFull(buffer, capacity);

  int out = 0;
  if (m_bHasPending) {
    buffer[out++] = static_cast<char>(m_nPending);
    m_bHasPending = false;
    if (out == capacity) return out;
  }
  for (;;) {
    char* block = buffer + out;
    int room = capacity - out;
    int n = 0;
    if (m_nCarry) {
      if (room == 1) {
        // No room for the carry and its second byte: convert the pair aside and hand its
        // second byte over on the next call.
        char pair[2] = {static_cast<char>(m_nCarry), 0};
        int r = ReadFull(pair + 1, 1);
        if (r < 0) return -1;
        m_nCarry = 0;
        if (r == 0) return out;  // a lead byte at the end of the file is dropped
        exec::EucToSjisBuffer(pair, 2);
        block[0] = pair[0];
        m_nPending = static_cast<unsigned char>(pair[1]);
        m_bHasPending = true;
        return out + 1;
      }
      block[n++] = static_cast<char>(m_nCarry);
    }
    int r = ReadFull(block + n, room - n);
    if (r < 0) return -1;
    n += r;
    if (n == 0) return out;
    unsigned char lead = exec::EucToSjisBuffer(block, n);
    if (lead) {
      m_nCarry = lead;
      --n;
    } else {
      m_nCarry = 0;
    }
    out += n;
    if (out > 0) return out;
    // The block was a single lead byte. At the end of the file it is dropped; otherwise read
    // on, since handing over 0 would end the transfer early.
    if (m_bEof) {
      m_nCarry = 0;
      return 0;
    }
  }
}

editor::StreamInCallback CBlockReader::Callback() {
  return [this](char* buffer, int capacity) { return Read(buffer, capacity); };
}

}  // namespace workspace
