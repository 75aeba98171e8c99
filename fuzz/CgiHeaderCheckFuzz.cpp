// Why an output is no CGI response: the fault names a line the output has, quoted as it is
// there (cut to kLineKeep); an output the strip reads as headers is never said to have a fault
// of its lines, and one it does not read (no lone CR inside a line) is never called valid.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "exec/CgiHeaderCheck.h"
#include "exec/CgiHeaders.h"

namespace {

using exec::HeaderFault;

// Line `n` (from 1) of `output`, without its line end.
std::string_view LineAt(std::string_view output, size_t n) {
  size_t at = 0;
  for (size_t i = 1; i < n && at <= output.size(); ++i) {
    const size_t lf = output.find('\n', at);
    if (lf == std::string_view::npos) return {};
    at = lf + 1;
  }
  std::string_view line = output.substr(at, output.find('\n', at) - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool HasLoneCr(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n')) return true;
  return false;
}

void FUZZ_PLAIN Check(std::string_view output) {
  const exec::HeaderCheck check = exec::CheckCgiHeaders(output);
  FUZZ_CHECK(check.strLine.size() <= exec::kLineKeep);
  FUZZ_CHECK((check.fault == HeaderFault::Empty) == output.empty());
  if (check.nLine > 0 && check.fault != HeaderFault::Bom)
    FUZZ_CHECK(LineAt(output, check.nLine).substr(0, exec::kLineKeep) == check.strLine);
  const bool found = exec::ParseCgiHeaders(output).bFound;
  if (found)
    FUZZ_CHECK(check.fault == HeaderFault::None || check.fault == HeaderFault::BadStatus ||
               check.fault == HeaderFault::NoContentType || check.fault == HeaderFault::Bom);
  if (!found && !HasLoneCr(output)) FUZZ_CHECK(check.fault != HeaderFault::None);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
