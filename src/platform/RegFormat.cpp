#include "platform/RegFormat.h"

#include "codec/Hex.h"
#include "codec/TextCodec.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {

constexpr const char* kHeader = "REGEDIT4";
constexpr const char* kRoot = "HKEY_CURRENT_USER";

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// One to eight hex digits.
bool ParseHexNumber(std::string_view digits, uint32_t& value) {
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (char c : digits) {
    const int d = codec::HexValue(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return true;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(std::string_view s, size_t& pos, std::string& out) {
  out.clear();
  ++pos;
  while (pos < s.size()) {
    char c = s[pos++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos >= s.size()) return false;
    char e = s[pos];
    switch (e) {
      case '\\':
        out += '\\';
        ++pos;
        break;
      case '"':
        out += '"';
        ++pos;
        break;
      case 'r':
        out += '\r';
        ++pos;
        break;
      case 'n':
        out += '\n';
        ++pos;
        break;
      case 't':
        out += '\t';
        ++pos;
        break;
      case 'x': {
        int hi = pos + 1 < s.size() ? codec::HexValue(s[pos + 1]) : -1;
        int lo = pos + 2 < s.size() ? codec::HexValue(s[pos + 2]) : -1;
        if (hi < 0 || lo < 0) {
          out += '\\';  // not an escape: kept as written
          break;
        }
        out += static_cast<char>(hi * 16 + lo);
        pos += 3;
        break;
      }
      default:
        // A lone backslash written by hand ("C:\www") stays what it looks like.
        out += '\\';
        break;
    }
  }
  return false;
}

// A text in quotes: UTF-8 as it is, every byte that belongs to no UTF-8 character as \xHH,
// so that a value comes back with exactly its bytes.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      char32_t cp = 0;
      const size_t width = codec::Utf8CharAt(text, i, cp);
      if (width == 0) {
        out += "\\x";
        out += codec::HexDigit(c >> 4, true);
        out += codec::HexDigit(c, true);
      } else {
        out.append(text, i, width);
        i += width - 1;
      }
      continue;
    }
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += codec::HexDigit(c >> 4, true);
          out += codec::HexDigit(c, true);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

// "hex:01,02" or "hex(7):41,00" with the data already joined from continuation lines.
bool ParseHex(const std::string& rhs, uint32_t& type, std::string& data) {
  size_t colon = rhs.find(':');
  if (colon == std::string::npos) return false;
  std::string kind = rhs.substr(0, colon);
  if (kind == "hex") {
    type = kRegBinary;
  } else if (kind.size() > 5 && kind.compare(0, 4, "hex(") == 0 && kind.back() == ')') {
    if (!ParseHexNumber(std::string_view(kind).substr(4, kind.size() - 5), type)) return false;
  } else {
    return false;
  }
  data.clear();
  std::string digits;
  for (size_t i = colon + 1; i <= rhs.size(); ++i) {
    char c = i < rhs.size() ? rhs[i] : ',';
    if (c == ' ' || c == '\t') continue;
    if (c != ',') {
      digits += c;
      continue;
    }
    if (digits.empty()) {
      if (i == rhs.size()) break;  // "hex:" with no bytes, or a trailing comma
      return false;
    }
    if (digits.size() != 2 || codec::HexValue(digits[0]) < 0 || codec::HexValue(digits[1]) < 0)
      return false;
    data += static_cast<char>(codec::HexValue(digits[0]) * 16 + codec::HexValue(digits[1]));
    digits.clear();
  }
  return true;
}

std::string FormatEntry(const RegEntry& e) {
  if (!e.strRaw.empty()) return e.strRaw;
  std::string line = e.strName.empty() ? "@" : Quote(e.strName);
  line += '=';
  if (e.nType == kRegSz && !e.strData.empty() && e.strData.back() == '\0') {
    line += Quote(e.strData.substr(0, e.strData.size() - 1));
  } else if (e.nType == kRegDword && e.strData.size() == 4) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(e.strData[i]);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    line += buf;
  } else {
    char buf[32];
    if (e.nType == kRegBinary)
      std::snprintf(buf, sizeof buf, "hex:");
    else
      std::snprintf(buf, sizeof buf, "hex(%x):", e.nType);
    line += buf;
    for (size_t i = 0; i < e.strData.size(); ++i) {
      std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x",
                    static_cast<unsigned char>(e.strData[i]));
      line += buf;
    }
  }
  return line;
}

// The text's lines without their line ends, after a byte-order mark.
std::vector<std::string_view> SplitLines(std::string_view rest) {
  std::vector<std::string_view> lines;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  for (;;) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    // Every CR before the line feed belongs to the line end (CR CR LF is written too).
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return lines;
}

bool ParseDword(std::string_view rhs, RegEntry& e) {
  uint32_t v = 0;
  if (!ParseHexNumber(Trim(rhs), v)) return false;
  e.nType = kRegDword;
  for (int b = 0; b < 4; ++b) e.strData += static_cast<char>((v >> (8 * b)) & 0xff);
  return true;
}

// The value line lines[i] (a name or @, '=', the data) into `e`. Binary data may go on over
// lines that end in a backslash: `i` then ends at the last of them.
bool ParseValue(const std::vector<std::string_view>& lines, size_t& i, RegEntry& e) {
  const std::string_view t = Trim(lines[i]);
  e.strRaw = lines[i];
  size_t pos = 0;
  if (t[0] == '@') {
    pos = 1;
  } else if (!ParseQuoted(t, pos, e.strName)) {
    return false;
  }
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
  if (pos >= t.size() || t[pos] != '=') return false;
  ++pos;
  while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) ++pos;
  const std::string_view rhs = t.substr(pos);
  if (!rhs.empty() && rhs[0] == '"') {
    size_t q = 0;
    std::string utf8;
    if (!ParseQuoted(rhs, q, utf8) || !Trim(rhs.substr(q)).empty()) return false;
    e.nType = kRegSz;
    e.strData = std::move(utf8);
    e.strData += '\0';
    return true;
  }
  if (rhs.substr(0, 6) == "dword:") return ParseDword(rhs.substr(6), e);
  if (rhs.substr(0, 3) != "hex") return false;
  std::string hex(rhs);
  while (!hex.empty() && hex.back() == '\\') {
    if (i + 1 >= lines.size()) return false;
    hex.pop_back();
    ++i;
    hex += Trim(lines[i]);
    e.strRaw += '\n';
    e.strRaw += lines[i];
  }
  return ParseHex(hex, e.nType, e.strData);
}

// The section's index, made once at its full size. A name given twice: the later line wins,
// in the place of the first.
void IndexEntries(RegSection& sec) {
  sec.index.reserve(sec.entries.size());
  for (size_t n = 0; n < sec.entries.size(); ++n) {
    RegEntry& e = sec.entries[n];
    if (e.bComment) continue;
    auto [it, added] = sec.index.try_emplace(FoldedRegName(e.strName), n);
    if (added) continue;
    sec.entries[it->second] = std::move(e);
    e = RegEntry();
    e.bDeleted = true;
  }
}

}  // namespace

std::string FoldedRegName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = Fold(c);
  return out;
}

RegEntry* RegSection::Find(const std::string& name) {
  auto it = index.find(FoldedRegName(name));
  return it == index.end() ? nullptr : &entries[it->second];
}

RegEntry* RegSection::Add(RegEntry entry) {
  if (!entry.bComment) index.emplace(FoldedRegName(entry.strName), entries.size());
  entries.push_back(std::move(entry));
  return &entries.back();
}

RegSection* RegDocument::Find(const std::string& name) {
  auto it = index.find(FoldedRegName(name));
  return it == index.end() ? nullptr : &sections[it->second];
}

RegSection* RegDocument::Add(std::string name) {
  index.emplace(FoldedRegName(name), sections.size());
  sections.push_back(RegSection{std::move(name), {}, {}});
  return &sections.back();
}

std::string RegDocument::SpellLikeParent(const std::string& name) const {
  size_t best = 0;
  std::string spelled;
  for (const auto& s : sections) {
    const std::string& p = s.strName;
    if (p.size() > best && p.size() < name.size() && name[p.size()] == '\\' &&
        SameName(p, name.substr(0, p.size()))) {
      best = p.size();
      spelled = p;
    }
  }
  return best ? spelled + name.substr(best) : name;
}

std::string RegSectionName(std::string_view subKey) {
  // A line feed would split the section line, and the file would no longer read.
  if (subKey.find('\n') != std::string_view::npos) return {};
  std::string path;
  std::string part;
  for (size_t i = 0; i <= subKey.size(); ++i) {
    if (i == subKey.size() || subKey[i] == '\\') {
      if (!part.empty()) path += "\\" + part;
      part.clear();
    } else {
      part += subKey[i];
    }
  }
  return path.empty() ? std::string() : kRoot + path;
}

bool ParseRegText(const std::string& text, RegDocument& doc) {
  doc = RegDocument();
  const std::vector<std::string_view> lines = SplitLines(text);
  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  if (i == lines.size()) return true;  // an empty file holds nothing yet
  if (Trim(lines[i]) != kHeader) return false;
  ++i;

  RegSection* current = nullptr;
  for (; i < lines.size(); ++i) {
    const std::string_view raw = lines[i];
    const std::string_view t = Trim(raw);
    if (t.empty()) continue;
    if (t[0] == ';' || t[0] == '#') {
      RegEntry c;
      c.bComment = true;
      c.strRaw = raw;
      if (current)
        current->entries.push_back(std::move(c));
      else
        doc.preamble.emplace_back(raw);
      continue;
    }
    if (t[0] == '[') {
      if (t.back() != ']' || t.size() < 3) return false;
      std::string name(t.substr(1, t.size() - 2));
      current = doc.Find(name);
      if (!current) current = doc.Add(std::move(name));
      continue;
    }
    if (!current || (t[0] != '"' && t[0] != '@')) return false;
    RegEntry e;
    if (!ParseValue(lines, i, e)) return false;
    current->entries.push_back(std::move(e));
  }
  for (RegSection& sec : doc.sections) IndexEntries(sec);
  return true;
}

std::string FormatRegText(const RegDocument& doc) {
  std::string out = kHeader;
  out += '\n';
  for (const auto& p : doc.preamble) {
    out += p;
    out += '\n';
  }
  for (const auto& s : doc.sections) {
    out += "\n[";
    out += s.strName;
    out += "]\n";
    for (const auto& e : s.entries) {
      if (e.bDeleted) continue;
      if (!e.strRaw.empty())
        out += e.strRaw;
      else
        out += FormatEntry(e);
      out += '\n';
    }
  }
  return out;
}

}  // namespace platform
