// The block reader of a script file, pulled with capacities that vary at random: an EUC-JP
// file (code 2) comes out as its whole text converted at once, any other as its bytes, each
// block within the capacity asked for, the end told by 0. The whole-file read and the line-end
// rule see the same bytes.
//
// The first byte picks the code (bit 0) and seeds the capacities; the rest is the file.
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "codec/EucConverter.h"
#include "workspace/BlockReader.h"

namespace {

// The file, in memory, under a path the reader opens anew.
class MemoryFile {
 public:
  explicit MemoryFile(const std::string& bytes) : m_fd(memfd_create("script", MFD_CLOEXEC)) {
    FUZZ_CHECK(m_fd >= 0);
    FUZZ_CHECK(write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
  }
  ~MemoryFile() { close(m_fd); }
  std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

 private:
  int m_fd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const codec::CharSet code = data[0] & 1 ? codec::CharSet::Euc : codec::CharSet::Sjis;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const MemoryFile file(bytes);

  std::string whole;
  FUZZ_CHECK(workspace::ReadWholeFile(codec::FsPath(file.Path()), whole) ==
             workspace::ReadResult::Ok);
  FUZZ_CHECK(whole == bytes);
  const size_t lineEnd = bytes.find_first_of("\r\n");
  FUZZ_CHECK(workspace::HasCrLfLineEnds(bytes) ==
             (lineEnd != std::string::npos && bytes.compare(lineEnd, 2, "\r\n") == 0));

  workspace::CBlockReader reader(code);
  FUZZ_CHECK(reader.Open(codec::FsPath(file.Path())));
  fuzz::Splits capacities(data[0] >> 1);
  std::string read;
  for (int blocks = 0;; ++blocks) {
    FUZZ_CHECK(blocks <= static_cast<int>(bytes.size()) + 2);  // each block but the last gives
    const int capacity = static_cast<int>(capacities.Next(300)) + 1;
    auto buffer = std::make_unique<char[]>(static_cast<size_t>(capacity));
    const int n = reader.Read(buffer.get(), capacity);
    FUZZ_CHECK(n >= 0 && n <= capacity);
    if (n == 0) break;
    read.append(buffer.get(), static_cast<size_t>(n));
  }
  FUZZ_CHECK(read == (code == codec::CharSet::Euc ? codec::EucToSjis(bytes) : bytes));
  FUZZ_CHECK(reader.Read(nullptr, 0) == 0 && reader.ErrorCode() == 0);
  return 0;
}
