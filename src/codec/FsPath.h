// A name in the file system: its bytes exactly as the system has them, in no character set.
// It is a type of its own so that a display string or a script's text cannot be passed where a
// path is expected, nor a path shown without going through the file-name codec
// (platform/FsText.h). It converts from and to std::string only explicitly.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace codec {

class FsPath {
 public:
  FsPath() = default;
  explicit FsPath(std::string bytes) : m_bytes(std::move(bytes)) {}

  const std::string& Bytes() const { return m_bytes; }
  // For system calls.
  const char* c_str() const { return m_bytes.c_str(); }
  bool empty() const { return m_bytes.empty(); }
  void clear() { m_bytes.clear(); }

  friend bool operator==(const FsPath&, const FsPath&) = default;
  friend auto operator<=>(const FsPath&, const FsPath&) = default;

 private:
  std::string m_bytes;
};

}  // namespace codec

template <>
struct std::hash<codec::FsPath> {
  std::size_t operator()(const codec::FsPath& path) const noexcept {
    return std::hash<std::string>{}(path.Bytes());
  }
};
