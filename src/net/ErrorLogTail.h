// What a web server's error log gained while one request was under way: its place is taken
// before the request and what was written after it is read once the answer is in. A log that
// was rotated (another file under the name) or truncated in between is read from its start.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/FsPath.h"

namespace net {

class CErrorLogTail {
 public:
  // The most it reads of what the log gained: the last lines matter, a flood does not.
  static constexpr uint64_t kReadMax = 64 * 1024;

  // Remembers where the log at `path` ends now (a missing log ends at 0).
  void Mark(const codec::FsPath& path);
  // The last `maxLines` lines written since Mark, without their line ends, oldest first.
  std::vector<std::string> Gained(size_t maxLines) const;
  // Whether the log grew (or was replaced) since Mark.
  bool Grew() const;

 private:
  codec::FsPath m_path;
  uint64_t m_nSize = 0;
  dev_t m_dev = 0;
  ino_t m_ino = 0;
  bool m_bExisted = false;
};

}  // namespace net
