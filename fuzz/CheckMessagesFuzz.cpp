// perl's messages read back from any output: each names a file and a line above 0, starts with
// one of the output's own lines, is an error exactly when that line reads as one, and there are
// no more messages than lines.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "exec/CheckMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string output(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : output) lines += c == '\n';
  const auto messages = exec::ParseCheckMessages(output);
  FUZZ_CHECK(messages.size() <= lines);
  for (const exec::CheckMessage& m : messages) {
    FUZZ_CHECK(m.nLine > 0 && !m.strFile.empty());
    std::string_view first = std::string_view(m.strText).substr(0, m.strText.find('\n'));
    FUZZ_CHECK(output.find(first) != std::string::npos);
    FUZZ_CHECK(m.bError == exec::IsCheckError(first));
  }
  return 0;
}
