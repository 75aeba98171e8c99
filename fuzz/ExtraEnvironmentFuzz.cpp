// The Settings pane's extra environment: every line that is not blank is either an entry, its
// name and value split at the first '=', or refused with its number and text; a later name
// replaces an earlier in its place. The entries written out again parse to themselves, and each
// HTTP_ name gives a header name that leads back to it.
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "codec/TextCodec.h"
#include "exec/ExtraEnvironment.h"

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool ValidName(std::string_view name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

// The headers that frame a request: a line naming one is a run's variable, refused as a header.
bool Framing(const std::string& header) {
  std::string h;
  for (char c : header) h += Upper(c);
  for (const char* name : {"HOST", "CONTENT-LENGTH", "TRANSFER-ENCODING", "CONNECTION", "UPGRADE",
                           "TE", "TRAILER", "EXPECT", "KEEP-ALIVE"})
    if (h == name) return true;
  return h.compare(0, 6, "PROXY-") == 0;
}

bool Blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (;;) {
    const size_t end = text.find("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 2);
  }
}

void CheckParse(const std::string& text) {
  const exec::ExtraEnvironment env = exec::ParseExtraEnvironment(text);
  const std::vector<std::string_view> lines = Lines(text);
  std::vector<exec::EnvEntry> entries;
  size_t refused = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (Blank(line)) continue;
    const size_t equals = line.find('=');
    const std::string_view name = line.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    const bool good = equals != std::string_view::npos && ValidName(name) && name != "HTTP_" &&
                      value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
    if (!good) {
      FUZZ_CHECK(refused < env.refused.size());
      const exec::RefusedLine& r = env.refused[refused++];
      FUZZ_CHECK(r.nLine == static_cast<int>(i + 1) && r.strText == line);
      FUZZ_CHECK(r.fault != exec::EnvFault::FramingHeader);
      continue;
    }
    if (Framing(exec::HeaderNameOf(std::string(name)))) {
      FUZZ_CHECK(refused < env.refused.size());
      const exec::RefusedLine& r = env.refused[refused++];
      FUZZ_CHECK(r.nLine == static_cast<int>(i + 1) && r.strText == line &&
                 r.fault == exec::EnvFault::FramingHeader);
    }
    bool replaced = false;
    for (exec::EnvEntry& e : entries)
      if (e.strName == name) {
        e.strValue = std::string(value);
        replaced = true;
      }
    if (!replaced) entries.push_back({std::string(name), std::string(value)});
  }
  FUZZ_CHECK(refused == env.refused.size());
  FUZZ_CHECK(env.entries == entries);
  // A refused line of any bytes can be shown, in either code, and the message is UTF-8.
  for (const codec::TextCode code : {codec::TextCode::Cp932, codec::TextCode::Utf8})
    FUZZ_CHECK(codec::IsValidUtf8(exec::DescribeRefused(env.refused, code)));

  std::string written;
  for (const exec::EnvEntry& e : env.entries) written += e.strName + "=" + e.strValue + "\r\n";
  const exec::ExtraEnvironment again = exec::ParseExtraEnvironment(written);
  FUZZ_CHECK(again.entries == env.entries);
  for (const exec::RefusedLine& r : again.refused)
    FUZZ_CHECK(r.fault == exec::EnvFault::FramingHeader);

  size_t headers = 0;
  for (const exec::EnvEntry& e : env.entries) {
    const std::string header = exec::HeaderNameOf(e.strName);
    if (e.strName.compare(0, 5, "HTTP_") != 0) {
      FUZZ_CHECK(header.empty());
      continue;
    }
    if (!Framing(header)) ++headers;
    FUZZ_CHECK(header.size() == e.strName.size() - 5);
    for (size_t i = 0; i < header.size(); ++i) {
      const char back = header[i] == '-' ? '_' : Upper(header[i]);
      FUZZ_CHECK(back == Upper(e.strName[5 + i]));
    }
  }
  FUZZ_CHECK(exec::RequestHeaders(env).size() == headers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckParse(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
