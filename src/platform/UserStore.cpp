/*
 * Keeps named values under registry-like keys, in a store file or, when that cannot be used, in
 * process memory. Create copies one key's values out of the store into a vector with an index of
 * folded names, and queries read only that copy. Setters and DeleteValue change the copy and also
 * append to a list of changes. Close opens the store again and replays that list in order, then
 * runs the optional merge callback on fresh values and applies what it changed. Names pass through
 * CP932 to UTF-8 conversion before each lookup.
 */
#include "platform/UserStore.h"

#include "codec/TextCodec.h"
#include "platform/StoreFile.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// The store of a session that keeps it in memory.
struct MemoryStore {
  // Held for a whole Take or Write, so a merge callback runs with it locked. It is not recursive:
  // opening or closing another key from that callback would lock it a second time.
  std::mutex mutex;
  RegDocument doc;
};

MemoryStore& Memory() {
  static MemoryStore store;
  return store;
}

}  // namespace

std::string StoreFilePath() { return CStoreFile::Path(); }

// Takes the part after the last slash and cuts the last extension: "/opt/x/demo.bin" gives "demo",
// "tool.1.2" gives "tool.1". A name whose only dot comes first, such as ".demo", stays whole.
// Without a slash, rfind gives npos and npos + 1 wraps to 0, which keeps the full text.
std::string ProgramName() {
  std::string name;
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    // readlink writes no terminating NUL, so the length must come from n.
    std::string exe(buf, static_cast<size_t>(n));
    name = exe.substr(exe.rfind('/') + 1);
  } else {
    name = program_invocation_short_name;
  }
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return codec::Utf8ToCp932(name);
}

std::string ProfileKey(const std::string& maker) {
  return "Software\\" + maker + "\\" + ProgramName();
}

CStoreKey::~CStoreKey() { Close(); }

bool CStoreKey::Create(const std::string& subKey) {
  if (m_bMerging) return false;
  // The old key is gone from here on, even when a later step fails and returns false.
  Close();
  std::string section = RegSectionName(codec::Cp932ToUtf8(subKey));
  if (section.empty()) return false;
  CStoreFile file;
  RegDocument doc;
  switch (file.Open(doc)) {
    case CStoreFile::Opened::Failed: return false;
    case CStoreFile::Opened::File:
      // Creating a key makes it exist in the store at once, as the registry would.
      if (Take(doc, section) && !file.Replace(doc)) {
        // Take has already filled the copy, but the key stays closed, so its values must not
        // linger.
        m_values.clear();
        m_index.clear();
        return false;
      }
      break;
    case CStoreFile::Opened::Memory: {
      std::lock_guard<std::mutex> l(Memory().mutex);
      Take(Memory().doc, section);
      break;
    }
  }
  m_strSection = section;
  m_bOpen = true;
  return true;
}

bool CStoreKey::Take(RegDocument& doc, std::string& section) {
  RegSection* sec = doc.Find(section);
  const bool created = !sec;
  if (created) {
    section = doc.SpellLikeParent(section);
    sec = doc.Add(section);
  }
  m_values.clear();
  m_index.clear();
  m_values.reserve(sec->entries.size());
  m_index.reserve(sec->entries.size());
  for (const auto& e : sec->entries) {
    if (e.bComment || e.bDeleted) continue;
    // The index entry is made before the push, when size() is still the position the value is
    // about to get.
    m_index.emplace(FoldedRegName(e.strName), m_values.size());
    m_values.push_back(Value{e.strName, e.nType, e.strData});
  }
  return created;
}

bool CStoreKey::Close() {
  if (!m_bOpen) return true;
  if (m_bMerging) return false;
  m_bOpen = false;
  m_values.clear();
  m_index.clear();
  // Moved out before the store is touched, so that m_changes is empty when the merge callback
  // starts to record its own changes. Clearing m_merge likewise makes the callback run only once.
  std::vector<Change> changes = std::move(m_changes);
  m_changes.clear();
  Merge merge = std::move(m_merge);
  m_merge = nullptr;
  if (changes.empty() && !merge) return true;

  CStoreFile file;
  RegDocument doc;
  switch (file.Open(doc)) {
    case CStoreFile::Opened::Failed:
      return false;  // unreadable: never overwrite what cannot be read
    case CStoreFile::Opened::File: Write(doc, changes, merge); return file.Replace(doc);
    case CStoreFile::Opened::Memory: {
      std::lock_guard<std::mutex> l(Memory().mutex);
      Write(Memory().doc, changes, merge);
      return true;
    }
  }
  return false;
}

void CStoreKey::MergeOnClose(Merge merge) {
  if (m_bOpen) m_merge = std::move(merge);
}

void CStoreKey::Write(RegDocument& doc, std::vector<Change>& changes, const Merge& merge) {
  // The key's own changes go in before Take, so the merge callback sees them together with what
  // others have stored.
  Apply(doc, m_strSection, changes);
  if (!merge) return;
  // The key as the store holds it now, lock held: what the merge sets goes into this replace.
  std::string section = m_strSection;
  Take(doc, section);
  // The accessors refuse a closed key, and Close has already closed this one; it counts as open
  // just for the callback.
  m_bOpen = true;
  m_bMerging = true;
  merge(*this);
  m_bMerging = false;
  m_bOpen = false;
  std::vector<Change> merged = std::move(m_changes);
  m_changes.clear();
  m_values.clear();
  m_index.clear();
  Apply(doc, m_strSection, merged);
}

void CStoreKey::Apply(RegDocument& doc, const std::string& section, std::vector<Change>& changes) {
  RegSection* sec = doc.Find(section);
  if (!sec) sec = doc.Add(doc.SpellLikeParent(section));
  for (auto& c : changes) {
    RegEntry* e = sec->Find(c.value.strName);
    if (c.bDelete) {
      if (e) {
        e->bDeleted = true;
        sec->index.erase(FoldedRegName(e->strName));
      }
      continue;
    }
    if (!e) {
      RegEntry added;
      added.strName = c.value.strName;
      e = sec->Add(std::move(added));
    }
    // The stored name keeps the case it already has.
    e->nType = c.value.nType;
    e->strData = std::move(c.value.strData);
    e->strRaw.clear();
  }
}

const CStoreKey::Value* CStoreKey::Find(const std::string& nameUtf8) const {
  auto it = m_index.find(FoldedRegName(nameUtf8));
  return it == m_index.end() ? nullptr : &m_values[it->second];
}

CStoreKey::Value* CStoreKey::Find(const std::string& nameUtf8) {
  // as_const picks the const overload; without it this method would call itself without end.
  return const_cast<Value*>(std::as_const(*this).Find(nameUtf8));
}

bool CStoreKey::QueryString(const std::string& name, std::string& value, size_t bufferBytes,
                            bool* exact) const {
  if (!m_bOpen) return false;
  const Value* v = Find(codec::Cp932ToUtf8(name));
  if (!v) return false;
  std::string text = v->strData.substr(0, v->strData.find('\0'));
  bool held = true;
  if (v->nType == kRegSz) {
    std::string cp932;
    held = codec::Utf8ToCp932Exact(text, cp932);
    text.swap(cp932);
  }
  // Text is measured after conversion, with one byte for the NUL: three ASCII letters need a
  // bufferBytes of 4. On false, value and exact are left untouched.
  if (v->nType == kRegSz ? text.size() + 1 > bufferBytes : v->strData.size() > bufferBytes)
    return false;
  value.swap(text);
  if (exact) *exact = held;
  return true;
}

bool CStoreKey::QueryStringRaw(const std::string& name, std::string& value) const {
  if (!m_bOpen) return false;
  const Value* v = Find(codec::Cp932ToUtf8(name));
  if (!v) return false;
  value = v->strData.substr(0, v->strData.find('\0'));
  return true;
}

bool CStoreKey::QueryDword(const std::string& name, int32_t& value) const {
  if (!m_bOpen) return false;
  const Value* v = Find(codec::Cp932ToUtf8(name));
  if (!v || v->strData.size() > 4) return false;
  uint32_t u = 0;
  // Runs from the last byte to the first: 2C 01 00 00 builds 0, 0, 1, then 1 * 256 + 44 = 300.
  // Fewer than four bytes read as if padded with zeros.
  for (size_t i = v->strData.size(); i-- > 0;)
    u = (u << 8) | static_cast<unsigned char>(v->strData[i]);
  value = static_cast<int32_t>(u);
  return true;
}

// Updates the copy at once, so later queries see the value, and records the same data for Close.
// Setting a name twice leaves two changes, of which the last applied wins.
bool CStoreKey::Put(const std::string& name, uint32_t type, std::string data) {
  if (!m_bOpen) return false;
  std::string utf8 = codec::Cp932ToUtf8(name);
  Change c;
  c.value = Value{utf8, type, data};
  c.bDelete = false;
  if (Value* v = Find(utf8)) {
    v->nType = type;
    v->strData = std::move(data);
  } else {
    m_index.emplace(FoldedRegName(utf8), m_values.size());
    m_values.push_back(Value{utf8, type, std::move(data)});
  }
  m_changes.push_back(std::move(c));
  return true;
}

bool CStoreKey::SetString(const std::string& name, const std::string& value) {
  std::string data = codec::Cp932ToUtf8(value);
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
  std::string utf8 = codec::Cp932ToUtf8(name);
  auto it = m_index.find(FoldedRegName(utf8));
  if (it != m_index.end()) {
    // The last value takes the place of the deleted one; the order of values is not kept.
    const size_t at = it->second;
    m_index.erase(it);
    // With values A, B, C, deleting A moves C to slot 0 and points its index entry there. When the
    // deleted value is itself the last, this step must be skipped, or it would put the erased name
    // back into the index.
    if (at + 1 != m_values.size()) {
      m_values[at] = std::move(m_values.back());
      m_index[FoldedRegName(m_values[at].strName)] = at;
    }
    m_values.pop_back();
  }
  // Recorded even when the copy lacks the name, since another instance may have stored it after
  // this key was opened.
  Change c;
  c.value.strName = utf8;
  c.bDelete = true;
  m_changes.push_back(std::move(c));
  return true;
}

}  // namespace platform
