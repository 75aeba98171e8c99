#include "platform/UserStore.h"

#include "platform/FileLinks.h"
#include "platform/TextCodec.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace platform {
namespace {

constexpr const char* kRoot = "HKEY_CURRENT_USER";
constexpr const char* kHeader = "REGEDIT4";
// Where the store goes when the user has no home folder at all.
constexpr const char* kFallbackRoot = "/tmp";

// ---- the file's model -------------------------------------------------------------------

struct Entry {
  bool bComment = false;
  bool bDeleted = false;  // left out when the file is written
  std::string strName;  // UTF-8, unescaped
  uint32_t nType = 0;
  std::string strData;
  std::string strRaw;  // the line(s) as read; empty once the value changed
};

// Lookups go through indexes keyed by the folded name, so reading and writing stay linear
// in the size of the file.
struct Section {
  std::string strName;  // the text between the brackets
  std::vector<Entry> entries;
  std::unordered_map<std::string, size_t> index;  // folded value name -> entry
};

struct Document {
  std::vector<std::string> preamble;  // comments before the first key
  std::vector<Section> sections;
  std::unordered_map<std::string, size_t> index;  // folded key name -> section
};

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Fold(c);
  return out;
}

// Names compare without case. They are UTF-8 here, so bytes above 127 never fold.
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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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
      case '\\': out += '\\'; ++pos; break;
      case '"': out += '"'; ++pos; break;
      case 'r': out += '\r'; ++pos; break;
      case 'n': out += '\n'; ++pos; break;
      case 't': out += '\t'; ++pos; break;
      case 'x': {
        int hi = pos + 1 < s.size() ? HexDigit(s[pos + 1]) : -1;
        int lo = pos + 2 < s.size() ? HexDigit(s[pos + 2]) : -1;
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
  static const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      char32_t cp = 0;
      const size_t width = Utf8CharAt(text, i, cp);
      if (width == 0) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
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
          out += kHex[c >> 4];
          out += kHex[c & 15];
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
    type = CStoreKey::kRegBinary;
  } else if (kind.size() > 5 && kind.compare(0, 4, "hex(") == 0 && kind.back() == ')') {
    std::string n = kind.substr(4, kind.size() - 5);
    if (n.empty() || n.size() > 8) return false;
    uint32_t v = 0;
    for (char c : n) {
      int d = HexDigit(c);
      if (d < 0) return false;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    type = v;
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
    if (digits.size() != 2 || HexDigit(digits[0]) < 0 || HexDigit(digits[1]) < 0) return false;
    data += static_cast<char>(HexDigit(digits[0]) * 16 + HexDigit(digits[1]));
    digits.clear();
  }
  return true;
}

std::string FormatEntry(const Entry& e) {
  if (!e.strRaw.empty()) return e.strRaw;
  std::string line = e.strName.empty() ? "@" : Quote(e.strName);
  line += '=';
  if (e.nType == CStoreKey::kRegSz && !e.strData.empty() && e.strData.back() == '\0') {
    line += Quote(e.strData.substr(0, e.strData.size() - 1));
  } else if (e.nType == CStoreKey::kRegDword && e.strData.size() == 4) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(e.strData[i]);
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    line += buf;
  } else {
    char buf[32];
    if (e.nType == CStoreKey::kRegBinary)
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

Section* FindSection(Document& doc, const std::string& name) {
  auto it = doc.index.find(Folded(name));
  return it == doc.index.end() ? nullptr : &doc.sections[it->second];
}

Section* AddSection(Document& doc, std::string name) {
  doc.index.emplace(Folded(name), doc.sections.size());
  doc.sections.push_back(Section{std::move(name), {}, {}});
  return &doc.sections.back();
}

// A new key takes the spelling of its nearest existing parent, as it lies below that key.
std::string SpellLikeParent(const Document& doc, const std::string& name) {
  size_t best = 0;
  std::string spelled;
  for (const auto& s : doc.sections) {
    const std::string& p = s.strName;
    if (p.size() > best && p.size() < name.size() && name[p.size()] == '\\' &&
        SameName(p, name.substr(0, p.size()))) {
      best = p.size();
      spelled = p;
    }
  }
  return best ? spelled + name.substr(best) : name;
}

Entry* FindEntry(Section& sec, const std::string& name) {
  auto it = sec.index.find(Folded(name));
  return it == sec.index.end() ? nullptr : &sec.entries[it->second];
}

Entry* AddEntry(Section& sec, Entry e) {
  if (!e.bComment) sec.index.emplace(Folded(e.strName), sec.entries.size());
  sec.entries.push_back(std::move(e));
  return &sec.entries.back();
}

// Parses the file's text. False when the file is damaged.
bool Parse(const std::string& text, Document& doc) {
  doc = Document();
  std::vector<std::string_view> lines;
  {
    std::string_view rest(text);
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
  }

  size_t i = 0;
  while (i < lines.size() && Trim(lines[i]).empty()) ++i;
  if (i == lines.size()) return true;  // an empty file holds nothing yet
  if (Trim(lines[i]) != kHeader) return false;
  ++i;

  Section* current = nullptr;
  for (; i < lines.size(); ++i) {
    const std::string_view raw = lines[i];
    const std::string_view t = Trim(raw);
    if (t.empty()) continue;
    if (t[0] == ';' || t[0] == '#') {
      Entry c;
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
      current = FindSection(doc, name);
      if (!current) current = AddSection(doc, std::move(name));
      continue;
    }
    if (!current || (t[0] != '"' && t[0] != '@')) return false;

    Entry e;
    e.strRaw = raw;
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
      e.nType = CStoreKey::kRegSz;
      e.strData = std::move(utf8);
      e.strData += '\0';
    } else if (rhs.substr(0, 6) == "dword:") {
      const std::string_view digits = Trim(rhs.substr(6));
      if (digits.empty() || digits.size() > 8) return false;
      uint32_t v = 0;
      for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<uint32_t>(d);
      }
      e.nType = CStoreKey::kRegDword;
      for (int b = 0; b < 4; ++b) e.strData += static_cast<char>((v >> (8 * b)) & 0xff);
    } else if (rhs.substr(0, 3) == "hex") {
      // Binary data may go on over lines that end in a backslash.
      std::string hex(rhs);
      while (!hex.empty() && hex.back() == '\\') {
        if (i + 1 >= lines.size()) return false;
        hex.pop_back();
        ++i;
        hex += Trim(lines[i]);
        e.strRaw += '\n';
        e.strRaw += lines[i];
      }
      if (!ParseHex(hex, e.nType, e.strData)) return false;
    } else {
      return false;
    }
    current->entries.push_back(std::move(e));
  }
  // The indexes, each made once at its full size. A name given twice: the later line wins,
  // in the place of the first.
  for (Section& sec : doc.sections) {
    sec.index.reserve(sec.entries.size());
    for (size_t n = 0; n < sec.entries.size(); ++n) {
      Entry& e = sec.entries[n];
      if (e.bComment) continue;
      auto [it, added] = sec.index.try_emplace(Folded(e.strName), n);
      if (added) continue;
      sec.entries[it->second] = std::move(e);
      e = Entry();
      e.bDeleted = true;
    }
  }
  return true;
}

std::string Serialize(const Document& doc) {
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

// ---- the file on disk -------------------------------------------------------------------

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool MakeFolders(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(dir.substr(0, slash)))
    return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

enum class ReadResult { Ok, Missing, NotAFile, Failed };

// Only a regular file is read: a pipe would never end and a device is nobody's store. The file
// is not opened through a link that took its place since it was looked at.
ReadResult ReadWhole(const std::string& path, std::string& out) {
  out.clear();
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  if (!S_ISREG(st.st_mode)) return ReadResult::NotAFile;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return ReadResult::Failed;
  }
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ReadResult::Ok;
}

// A temporary file beside the target, renamed over it: a reader sees the old or the new file.
bool ReplaceFile(const std::string& path, const std::string& text) {
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(tmp.c_str());
  return ok;
}

// A damaged file is moved aside under a name of its own, so nothing the user wrote is lost.
bool SetAside(const std::string& path) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = path + ".damaged-" + stamp;
  std::string target = base;
  struct stat st;
  for (int n = 1; lstat(target.c_str(), &st) == 0 && n < 1000; ++n)
    target = base + "-" + std::to_string(n);
  return rename(path.c_str(), target.c_str()) == 0;
}

// Holds the store's lock file for one read-modify-replace.
class StoreLock {
 public:
  explicit StoreLock(const std::string& path) {
    m_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0) return;
    while (flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~StoreLock() {
    if (m_fd >= 0) close(m_fd);  // closing releases the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// The user's home folder: $HOME, else the passwd entry's; empty when there is neither.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd pw;
  struct passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result) return pw.pw_dir;
  return {};
}

// The store's file; `fallback` tells whether it lies below the shared fallback folder.
std::string StorePath(bool& fallback) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  fallback = false;
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    std::string home = HomeFolder();
    if (home.empty()) {
      home = kFallbackRoot;
      fallback = true;
    }
    base = home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/morvane/registry.reg";
}

// Makes or finds each folder from below `root` down to `dir`, and accepts only real folders
// of this user that no one else may write to: in a folder anyone may write to (the
// fallback's /tmp) another user could have made them first and put a store there.
bool MakePrivateFolders(const std::string& root, const std::string& dir) {
  if (dir.compare(0, root.size() + 1, root + "/") != 0) return false;
  for (size_t at = root.size() + 1; at <= dir.size();) {
    size_t next = dir.find('/', at);
    if (next == std::string::npos) next = dir.size();
    const std::string part = dir.substr(0, next);
    if (next > at) {
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
      struct stat st;
      if (lstat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
          (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
    }
    at = next + 1;
  }
  return true;
}

// Once the store is in memory, the whole session keeps it there.
std::atomic<bool>& InMemory() {
  static std::atomic<bool> flag{false};
  return flag;
}

// Moves the store into memory for the rest of the session; the user is told why, once.
void KeepInMemory(const std::string& why) {
  if (InMemory().exchange(true)) return;
  const std::string line =
      "morvane: " + why + "; the settings are kept in memory for this session only\n";
  std::fputs(line.c_str(), stderr);
}

// Where this session keeps its store: the file at `path`, or memory when the only folder
// left (the fallback) is not safe to use.
enum class Place { File, Memory, None };

Place StorePlace(std::string& path) {
  if (InMemory()) return Place::Memory;
  bool fallback = false;
  path = StorePath(fallback);
  if (!fallback) return MakeFolders(Folder(path)) ? Place::File : Place::None;
  if (MakePrivateFolders(kFallbackRoot, Folder(path))) return Place::File;
  KeepInMemory("no home folder, and no folder below /tmp that only this user may write to");
  return Place::Memory;
}

enum class Loaded { Ok, Foreign, Failed };

// Reads the store at `path` under its lock; `file` is where it is replaced. A damaged store
// file is set aside and counts as empty. A link is followed only to a store or to no file yet:
// what else it leads to is someone else's file and stays as it is (Foreign: the store has
// gone into memory).
Loaded LoadStore(const std::string& path, std::string& file, Document& doc) {
  doc = Document();
  int linkError = 0;  // a link that cannot be followed gives no file: the store is unusable
  file = ResolveLinks(path, linkError);
  if (file.empty()) return Loaded::Failed;
  const bool linked = file != path;
  std::string text;
  switch (ReadWhole(file, text)) {
    case ReadResult::Failed:
      return Loaded::Failed;
    case ReadResult::Missing:
      return Loaded::Ok;
    case ReadResult::NotAFile:
      if (!linked) return Loaded::Failed;
      break;
    case ReadResult::Ok:
      if (Parse(text, doc)) return Loaded::Ok;
      break;
  }
  if (linked) {
    doc = Document();
    KeepInMemory(path + " is a link to " + file +
                 ", which is no settings file and is left as it is");
    return Loaded::Foreign;
  }
  // When it cannot be moved aside it is left alone, and so is the store.
  if (!SetAside(file)) return Loaded::Failed;
  doc = Document();
  return Loaded::Ok;
}

// The store of a session that keeps it in memory.
struct MemoryStore {
  std::mutex mutex;
  Document doc;
};

MemoryStore& Memory() {
  static MemoryStore store;
  return store;
}

// "Software\\A\\\\B\\" -> "HKEY_CURRENT_USER\\Software\\A\\B" (UTF-8), empty when no part.
std::string SectionName(const std::string& subKey) {
  std::string path;
  std::string part;
  std::string utf8 = Cp932ToUtf8(subKey);
  for (size_t i = 0; i <= utf8.size(); ++i) {
    if (i == utf8.size() || utf8[i] == '\\') {
      if (!part.empty()) path += "\\" + part;
      part.clear();
    } else {
      part += utf8[i];
    }
  }
  return path.empty() ? std::string() : kRoot + path;
}

}  // namespace

std::string StoreFilePath() {
  bool fallback = false;
  return StorePath(fallback);
}

std::string ProgramName() {
  std::string name;
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string exe(buf, static_cast<size_t>(n));
    name = exe.substr(exe.rfind('/') + 1);
  } else {
    name = program_invocation_short_name;
  }
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return Utf8ToCp932(name);
}

std::string ProfileKey(const std::string& maker) {
  return "Software\\" + maker + "\\" + ProgramName();
}

CStoreKey::~CStoreKey() { Close(); }

bool CStoreKey::Create(const std::string& subKey) {
  Close();
  std::string section = SectionName(subKey);
  if (section.empty()) return false;
  // Creating a key makes it exist in the store at once, as the registry would.
  auto take = [&](Document& doc, bool& created) {
    Section* sec = FindSection(doc, section);
    created = !sec;
    if (!sec) {
      section = SpellLikeParent(doc, section);
      sec = AddSection(doc, section);
    }
    m_values.clear();
    m_index.clear();
    m_values.reserve(sec->entries.size());
    m_index.reserve(sec->entries.size());
    for (const auto& e : sec->entries) {
      if (e.bComment || e.bDeleted) continue;
      m_index.emplace(Folded(e.strName), m_values.size());
      m_values.push_back(Value{e.strName, e.nType, e.strData});
    }
  };
  std::string path;
  bool created = false;
  Place place = StorePlace(path);
  if (place == Place::File) {
    StoreLock lock(path);
    if (!lock.Held()) return false;
    std::string file;
    Document doc;
    switch (LoadStore(path, file, doc)) {
      case Loaded::Failed:
        return false;
      case Loaded::Foreign:
        place = Place::Memory;
        break;
      case Loaded::Ok:
        take(doc, created);
        if (created && !ReplaceFile(file, Serialize(doc))) {
          m_values.clear();
          m_index.clear();
          return false;
        }
        break;
    }
  }
  if (place == Place::None) return false;
  if (place == Place::Memory) {
    std::lock_guard<std::mutex> l(Memory().mutex);
    take(Memory().doc, created);
  }
  m_strSection = section;
  m_bOpen = true;
  return true;
}

bool CStoreKey::Close() {
  if (!m_bOpen) return true;
  m_bOpen = false;
  m_values.clear();
  m_index.clear();
  std::vector<Change> changes = std::move(m_changes);
  m_changes.clear();
  if (changes.empty()) return true;

  auto apply = [&](Document& doc) {
    Section* sec = FindSection(doc, m_strSection);
    if (!sec) sec = AddSection(doc, SpellLikeParent(doc, m_strSection));
    for (auto& c : changes) {
      Entry* e = FindEntry(*sec, c.value.strName);
      if (c.bDelete) {
        if (e) {
          e->bDeleted = true;
          sec->index.erase(Folded(e->strName));
        }
        continue;
      }
      if (!e) {
        Entry added;
        added.strName = c.value.strName;
        e = AddEntry(*sec, std::move(added));
      }
      // The stored name keeps the case it already has.
      e->nType = c.value.nType;
      e->strData = std::move(c.value.strData);
      e->strRaw.clear();
    }
  };
  std::string path;
  Place place = StorePlace(path);
  if (place == Place::File) {
    StoreLock lock(path);
    if (!lock.Held()) return false;
    std::string file;
    Document doc;
    switch (LoadStore(path, file, doc)) {
      case Loaded::Failed:
        return false;  // unreadable: never overwrite what cannot be read
      case Loaded::Foreign:
        place = Place::Memory;
        break;
      case Loaded::Ok:
        apply(doc);
        return ReplaceFile(file, Serialize(doc));
    }
  }
  if (place != Place::Memory) return false;
  std::lock_guard<std::mutex> l(Memory().mutex);
  apply(Memory().doc);
  return true;
}

const CStoreKey::Value* CStoreKey::Find(const std::string& nameUtf8) const {
  auto it = m_index.find(Folded(nameUtf8));
  return it == m_index.end() ? nullptr : &m_values[it->second];
}

CStoreKey::Value* CStoreKey::Find(const std::string& nameUtf8) {
  return const_cast<Value*>(std::as_const(*this).Find(nameUtf8));
}

bool CStoreKey::QueryString(const std::string& name, std::string& value, size_t bufferBytes,
                            bool* exact) const {
  if (!m_bOpen) return false;
  const Value* v = Find(Cp932ToUtf8(name));
  if (!v) return false;
  std::string text = v->strData.substr(0, v->strData.find('\0'));
  bool held = true;
  if (v->nType == kRegSz) {
    std::string cp932;
    held = Utf8ToCp932Exact(text, cp932);
    text.swap(cp932);
  }
  if (v->nType == kRegSz ? text.size() + 1 > bufferBytes : v->strData.size() > bufferBytes)
    return false;
  value.swap(text);
  if (exact) *exact = held;
  return true;
}

bool CStoreKey::QueryStringRaw(const std::string& name, std::string& value) const {
  if (!m_bOpen) return false;
  const Value* v = Find(Cp932ToUtf8(name));
  if (!v) return false;
  value = v->strData.substr(0, v->strData.find('\0'));
  return true;
}

bool CStoreKey::QueryDword(const std::string& name, int32_t& value) const {
  if (!m_bOpen) return false;
  const Value* v = Find(Cp932ToUtf8(name));
  if (!v || v->strData.size() > 4) return false;
  uint32_t u = 0;
  for (size_t i = v->strData.size(); i-- > 0;)
    u = (u << 8) | static_cast<unsigned char>(v->strData[i]);
  value = static_cast<int32_t>(u);
  return true;
}

bool CStoreKey::Put(const std::string& name, uint32_t type, std::string data) {
  if (!m_bOpen) return false;
  std::string utf8 = Cp932ToUtf8(name);
  Change c;
  c.value = Value{utf8, type, data};
  c.bDelete = false;
  if (Value* v = Find(utf8)) {
    v->nType = type;
    v->strData = std::move(data);
  } else {
    m_index.emplace(Folded(utf8), m_values.size());
    m_values.push_back(Value{utf8, type, std::move(data)});
  }
  m_changes.push_back(std::move(c));
  return true;
}

bool CStoreKey::SetString(const std::string& name, const std::string& value) {
  std::string data = Cp932ToUtf8(value);
  data += '\0';
  return Put(name, kRegSz, std::move(data));
}

bool CStoreKey::SetStringRaw(const std::string& name, const std::string& value) {
  std::string data = value;
  data += '\0';
  return Put(name, kRegSz, std::move(data));
}

bool CStoreKey::SetDword(const std::string& name, int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  std::string data;
  for (int b = 0; b < 4; ++b) data += static_cast<char>((u >> (8 * b)) & 0xff);
  return Put(name, kRegDword, std::move(data));
}

bool CStoreKey::DeleteValue(const std::string& name) {
  if (!m_bOpen) return false;
  std::string utf8 = Cp932ToUtf8(name);
  auto it = m_index.find(Folded(utf8));
  if (it != m_index.end()) {
    // The last value takes the place of the deleted one; the order of values is not kept.
    const size_t at = it->second;
    m_index.erase(it);
    if (at + 1 != m_values.size()) {
      m_values[at] = std::move(m_values.back());
      m_index[Folded(m_values[at].strName)] = at;
    }
    m_values.pop_back();
  }
  Change c;
  c.value.strName = utf8;
  c.bDelete = true;
  m_changes.push_back(std::move(c));
  return true;
}

}  // namespace platform
