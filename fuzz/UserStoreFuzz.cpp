// The store file: what parses must write and parse again to the same values (key and value
// names compared without case), whether its lines are kept as read or written afresh. After
// the first NUL the input is also a session of the real key: the text before it is the file
// found, then a key path, then sets and deletes; what the file holds afterwards must be what
// it held with just those changes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "FuzzCheck.h"
#include "codec/TextCodec.h"
#include "platform/RegFormat.h"
#include "platform/UserStore.h"

namespace {

using platform::CStoreKey;
using Data = std::pair<uint32_t, std::string>;                      // type, bytes
using Values = std::map<std::string, std::map<std::string, Data>>;  // folded key, folded name

Values ValuesOf(const platform::RegDocument& doc) {
  Values v;
  for (const platform::RegSection& s : doc.sections) {
    auto& key = v[platform::FoldedRegName(s.strName)];
    for (const platform::RegEntry& e : s.entries)
      if (!e.bComment && !e.bDeleted)
        key[platform::FoldedRegName(e.strName)] = {e.nType, e.strData};
  }
  return v;
}

void CheckRoundTrip(const std::string& text) {
  platform::RegDocument doc;
  if (!platform::ParseRegText(text, doc)) return;  // damaged: set aside, nothing to write
  const Values values = ValuesOf(doc);
  const std::string written = platform::FormatRegText(doc);
  platform::RegDocument again;
  FUZZ_CHECK(platform::ParseRegText(written, again));
  FUZZ_CHECK(ValuesOf(again) == values);
  FUZZ_CHECK(platform::FormatRegText(again) == written);
  // Every value as a changed key writes it: formatted from the data, not the line read.
  for (platform::RegSection& s : doc.sections)
    for (platform::RegEntry& e : s.entries)
      if (!e.bComment) e.strRaw.clear();
  platform::RegDocument fresh;
  FUZZ_CHECK(platform::ParseRegText(platform::FormatRegText(doc), fresh));
  FUZZ_CHECK(ValuesOf(fresh) == values);
}

std::string g_folder;  // $XDG_CONFIG_HOME/morvane

std::string ReadFile(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY);
  FUZZ_CHECK(fd >= 0);
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fd);
  return text;
}

void WriteFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
  close(fd);
}

// Takes the files out of the store's folder (only those set aside when `damaged`); the text of
// the one set aside, if any.
std::optional<std::string> ClearFolder(bool damagedOnly = false) {
  std::optional<std::string> damaged;
  DIR* dir = opendir(g_folder.c_str());
  FUZZ_CHECK(dir != nullptr);
  while (const dirent* d = readdir(dir)) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = g_folder + "/" + name;
    const bool setAside = name.find(".damaged-") != std::string::npos;
    if (damagedOnly && !setAside) continue;
    if (setAside) {
      FUZZ_CHECK(!damaged);  // one file set aside, once
      damaged = ReadFile(path);
    }
    unlink(path.c_str());
  }
  closedir(dir);
  return damaged;
}

void CheckSession(const std::string& file, fuzz::Input& in) {
  const std::string path = g_folder + "/registry.reg";
  ClearFolder();
  WriteFile(path, file);
  platform::RegDocument doc;
  const bool parsed = platform::ParseRegText(file, doc);
  Values expected = parsed ? ValuesOf(doc) : Values();

  const std::string keyPath = in.Text();
  const std::string subKey = "Software\\Fuzz\\" + keyPath;
  CStoreKey key;
  if (keyPath.find('\n') != std::string::npos) {
    // A section line cannot hold a line feed: the key is refused and the file left alone.
    FUZZ_CHECK(!key.Create(subKey));
    FUZZ_CHECK(ReadFile(path) == file);
    return;
  }
  const std::string section =
      platform::FoldedRegName(platform::RegSectionName(codec::Cp932ToUtf8(subKey)));
  std::map<std::string, Data>& own = expected[section];
  FUZZ_CHECK(key.Create(subKey));
  if (!parsed) FUZZ_CHECK(ClearFolder(true) == file);  // nothing the user wrote is lost
  while (!in.Empty()) {
    const uint8_t op = in.Byte();
    const std::string name = in.Text();
    const std::string folded = platform::FoldedRegName(codec::Cp932ToUtf8(name));
    switch (op % 4) {
      case 0: {
        const std::string value = in.Text();
        FUZZ_CHECK(key.SetStringRaw(name, value));
        own[folded] = {CStoreKey::kRegSz, value + '\0'};
        break;
      }
      case 1: {
        const std::string value = in.Text();
        FUZZ_CHECK(key.SetString(name, value));
        own[folded] = {CStoreKey::kRegSz, codec::Cp932ToUtf8(value) + '\0'};
        break;
      }
      case 2: {
        const std::string bytes = in.Bytes(4) + std::string(4, '\0');
        int32_t value = 0;
        std::memcpy(&value, bytes.data(), 4);
        FUZZ_CHECK(key.SetDword(name, value));
        own[folded] = {CStoreKey::kRegDword, bytes.substr(0, 4)};
        break;
      }
      case 3:
        FUZZ_CHECK(key.DeleteValue(name));
        own.erase(folded);
        break;
    }
    // The open key sees its own changes at once.
    std::string raw;
    const auto it = own.find(folded);
    FUZZ_CHECK(key.QueryStringRaw(name, raw) == (it != own.end()));
    if (it != own.end())
      FUZZ_CHECK(raw == it->second.second.substr(0, it->second.second.find('\0')));
  }
  key.Close();
  platform::RegDocument after;
  FUZZ_CHECK(platform::ParseRegText(ReadFile(path), after));
  FUZZ_CHECK(ValuesOf(after) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The store goes to a folder of its own below $TMPDIR (scripts/fuzz.sh gives each run one).
  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/store-XXXXXX";
  const char* dir = mkdtemp(base.data());
  if (!dir) std::abort();
  setenv("XDG_CONFIG_HOME", dir, 1);
  g_folder = std::string(dir) + "/morvane";
  mkdir(g_folder.c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckRoundTrip(text);
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    fuzz::Input in(data + nul + 1, size - nul - 1);
    CheckSession(text.substr(0, nul), in);
  }
  return 0;
}
