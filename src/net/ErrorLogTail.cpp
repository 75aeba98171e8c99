/*
 * Tells what was appended to a file between two moments by comparing its identity and size. Mark
 * stores device, inode and size; Grew takes them again by path, and Gained opens the file and
 * reads on from the stored size. Neither moves the mark, so both can be called repeatedly against
 * the same starting point.
 */
#include "net/ErrorLogTail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/UniqueFd.h"

namespace net {
namespace {

struct LogState {
  bool exists = false;
  uint64_t size = 0;
  dev_t dev = 0;
  ino_t ino = 0;
};

LogState StateOf(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return {};
  return {true, static_cast<uint64_t>(st.st_size), st.st_dev, st.st_ino};
}

LogState StateOf(const codec::FsPath& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  return {true, static_cast<uint64_t>(st.st_size), st.st_dev, st.st_ino};
}

}  // namespace

void CErrorLogTail::Mark(const codec::FsPath& path) {
  m_path = path;
  const LogState now = StateOf(path);
  m_bExisted = now.exists;
  m_nSize = now.size;
  m_dev = now.dev;
  m_ino = now.ino;
}

bool CErrorLogTail::Grew() const {
  const LogState now = StateOf(m_path);
  if (!now.exists) return false;
  if (!m_bExisted || now.dev != m_dev || now.ino != m_ino) return now.size > 0;
  // A smaller size counts too: a log cut from 900 to 200 bytes has changed, and Gained then reads
  // it from 0.
  return now.size != m_nSize;
}

std::vector<std::string> CErrorLogTail::Gained(size_t maxLines) const {
  if (m_path.empty() || maxLines == 0) return {};
  platform::CUniqueFd fd(open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.IsOpen()) return {};
  // Taken from the descriptor, so size and identity belong to the file being read even if the name
  // moves meanwhile.
  const LogState now = StateOf(fd.Get());
  // Another file under the name, or the same one cut shorter: all of it is new.
  const bool same = m_bExisted && now.dev == m_dev && now.ino == m_ino && now.size >= m_nSize;
  uint64_t from = same ? m_nSize : 0;
  if (now.size <= from) return {};
  // Marked at 1000 and now 101000 bytes long, the log is read from 101000 - 65536 = 35464, which
  // may fall inside a line.
  from = std::max(from, now.size - std::min(now.size, kReadMax));
  std::string text(static_cast<size_t>(now.size - from), '\0');
  const ssize_t n = pread(fd.Get(), text.data(), text.size(), static_cast<off_t>(from));
  if (n <= 0) return {};
  text.resize(static_cast<size_t>(n));

  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t lf = text.find('\n', at);
    if (lf == std::string::npos) lf = text.size();
    std::string line = text.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    // Without a final line feed this is one past the end, which ends the loop.
    at = lf + 1;
  }
  if (lines.size() > maxLines) lines.erase(lines.begin(), lines.end() - maxLines);
  return lines;
}

}  // namespace net
