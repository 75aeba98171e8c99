// The CGI headers a script's output begins with: when found, they are the output's own first
// lines, each "name: value" with a token for a name, ended by the empty line the body follows;
// the Status code is that of the last Status line. Found in a part of the output, they are
// found the same in all of it, and in the output cut right after them.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "exec/CgiHeaders.h"

namespace {

bool IsToken(unsigned char c) {
  return c > 0x20 && c < 0x7F &&
         std::string_view("\"(),/:;<=>?@[\\]{}").find(static_cast<char>(c)) ==
             std::string_view::npos;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20) || !((a[i] | 0x20) >= 'a' && (a[i] | 0x20) <= 'z'))
      return false;
  return true;
}

int Status(std::string_view v) {
  const size_t b = v.find_first_not_of(" \t");
  v = b == std::string_view::npos ? std::string_view() : v.substr(b);
  if (v.size() < 3) return 0;
  for (size_t i = 0; i < 3; ++i)
    if (v[i] < '0' || v[i] > '9') return 0;
  if (v.size() > 3 && v[3] != ' ' && v[3] != '\t') return 0;
  return (v[0] - '0') * 100 + (v[1] - '0') * 10 + (v[2] - '0');
}

bool Same(const exec::CgiHeaders& a, const exec::CgiHeaders& b) {
  return a.bFound == b.bFound && a.strBlock == b.strBlock && a.nBodyOffset == b.nBodyOffset &&
         a.nStatus == b.nStatus;
}

void Check(std::string_view output, size_t cut) {
  const exec::CgiHeaders h = exec::ParseCgiHeaders(output);
  if (!h.bFound) {
    FUZZ_CHECK(h.strBlock.empty() && h.nBodyOffset == 0 && h.nStatus == 0);
    // Nor in any part of it: headers found in a part are there in the whole.
    FUZZ_CHECK(!exec::ParseCgiHeaders(output.substr(0, cut)).bFound);
    return;
  }
  const std::string_view block = h.strBlock;
  FUZZ_CHECK(!block.empty() && block.back() == '\n' && output.substr(0, block.size()) == block);
  const std::string_view end = output.substr(block.size(), h.nBodyOffset - block.size());
  FUZZ_CHECK(h.nBodyOffset <= output.size() && (end == "\n" || end == "\r\n"));
  int status = 0;
  for (std::string_view rest = block; !rest.empty();) {
    std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(line.size() + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    FUZZ_CHECK(colon != 0 && colon != std::string_view::npos);
    for (size_t i = 0; i < colon; ++i) FUZZ_CHECK(IsToken(static_cast<unsigned char>(line[i])));
    FUZZ_CHECK(line.find('\r') == std::string_view::npos);
    if (SameNoCase(line.substr(0, colon), "status")) status = Status(line.substr(colon + 1));
  }
  FUZZ_CHECK(h.nStatus == status);
  FUZZ_CHECK(Same(exec::ParseCgiHeaders(output.substr(0, h.nBodyOffset)), h));
  if (cut >= h.nBodyOffset) FUZZ_CHECK(Same(exec::ParseCgiHeaders(output.substr(0, cut)), h));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string output(reinterpret_cast<const char*>(data), size);
  // Where a block of the streamed output might have ended: from the text's own first byte.
  const size_t cut = size == 0 ? 0 : data[0] * size / 255;
  Check(output, cut);
  return 0;
}
