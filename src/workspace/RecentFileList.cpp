/*
 * Keeps a most-recent-first list of paths in memory, joins it with the stored one and turns it
 * into menu items. ReadList replaces the list with the store's entries; Add and Remove then change
 * it and log what they did in m_arrAdded and m_arrRemoved. WriteList has Merge use those logs to
 * tell this session's changes from entries merely read, and the list in memory stays as it was.
 * Menu commands are indexes into the list, so an id holds only until the list changes.
 */
#include "workspace/RecentFileList.h"

#include "codec/TextCodec.h"
#include "res/Ids.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace workspace {
namespace {

size_t NameStart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Characters as the menu shows them: a UTF-8 character, or a byte that is none, counts one.
size_t Chars(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) {
    char32_t cp = 0;
    const size_t width = codec::Utf8CharAt(s, i, cp);
    // A width of 0 marks a byte that is no character; stepping over it by 1 keeps the loop moving.
    i += width == 0 ? 1 : width;
  }
  return n;
}

bool Contains(const std::vector<codec::FsPath>& list, const codec::FsPath& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

}  // namespace

CRecentFileList::CRecentFileList(int nStart, const std::string& section,
                                 const std::string& entryFormat, int nSize, int nMaxDispLen,
                                 const std::string& profileKey)
    : m_nStart(nStart),
      m_strSection(section),
      m_strEntryFormat(entryFormat),
      m_nSize(std::clamp(nSize, 1, kMaxSize)),
      m_nMaxDisplayLength(nMaxDispLen),
      m_strProfileKey(profileKey) {}

std::string CRecentFileList::EntryName(int n) const {
  std::string name = m_strEntryFormat;
  size_t at = name.find("%d");
  if (at != std::string::npos)
    name.replace(at, 2, std::to_string(n));
  else
    name += std::to_string(n);
  return name;
}

void CRecentFileList::Add(const codec::FsPath& path) {
  if (path.empty()) return;
  std::erase(m_arrNames, path);
  m_arrNames.insert(m_arrNames.begin(), path);
  if (m_arrNames.size() > static_cast<size_t>(m_nSize)) m_arrNames.resize(m_nSize);
  // A path stands in at most one of the two logs: adding it takes back an earlier removal, and
  // Remove does the reverse.
  std::erase(m_arrRemoved, path);
  if (!Contains(m_arrAdded, path)) m_arrAdded.push_back(path);
}

void CRecentFileList::Remove(int i) {
  if (i < 0 || i >= GetSize()) return;
  // A copy, because the erase below shifts the later entries and a reference would no longer name
  // this path.
  const codec::FsPath path = m_arrNames[static_cast<size_t>(i)];
  m_arrNames.erase(m_arrNames.begin() + i);
  std::erase(m_arrAdded, path);
  if (!Contains(m_arrRemoved, path)) m_arrRemoved.push_back(path);
}

void CRecentFileList::ReadList() {
  m_arrNames.clear();
  platform::CStoreKey key;
  if (!key.Create(m_strProfileKey + "\\" + m_strSection)) return;
  for (int n = 1; n <= m_nSize; ++n) {
    std::string path;
    if (!key.QueryStringRaw(EntryName(n), path) || path.empty()) continue;
    if (!Contains(m_arrNames, codec::FsPath(path))) m_arrNames.emplace_back(std::move(path));
  }
}

bool CRecentFileList::WriteList() {
  platform::CStoreKey key;
  if (!key.Create(m_strProfileKey + "\\" + m_strSection)) return false;
  key.MergeOnClose([this](platform::CStoreKey& k) { Merge(k); });
  return key.Close();
}

void CRecentFileList::Merge(platform::CStoreKey& key) const {
  std::vector<codec::FsPath> merged;
  // The order comes from m_arrNames, as m_arrAdded keeps the order of first adding. If x, y were
  // read and z added here, while the store now holds w, x, y, the result is z, w, x, y.
  for (const codec::FsPath& path : m_arrNames)
    if (Contains(m_arrAdded, path)) merged.push_back(path);
  // All 16 numbers are read, not just the capacity, so entries further down can move up. Reading
  // ends before the writing below reuses the same names.
  for (int n = 1; n <= kMaxSize; ++n) {
    std::string bytes;
    if (!key.QueryStringRaw(EntryName(n), bytes) || bytes.empty()) continue;
    codec::FsPath path(std::move(bytes));
    if (!Contains(m_arrRemoved, path) && !Contains(merged, path)) merged.push_back(std::move(path));
  }
  if (merged.size() > static_cast<size_t>(m_nSize)) merged.resize(m_nSize);
  int n = 0;
  for (const codec::FsPath& path : merged) key.SetStringRaw(EntryName(++n), path.Bytes());
  // Entries beyond the list (it may have shrunk) must not come back at the next start.
  while (++n <= kMaxSize) key.DeleteValue(EntryName(n));
}

std::string CRecentFileList::GetDisplayName(int i, const std::string& currentDir) const {
  if (i < 0 || i >= GetSize()) return std::string();
  const std::string& path = m_arrNames[static_cast<size_t>(i)].Bytes();
  size_t nameAt = NameStart(path);
  std::string name = path.substr(nameAt);

  if (!currentDir.empty() && nameAt > 0) {
    std::string dir = path.substr(0, nameAt - 1);
    std::string cur = currentDir;
    while (cur.size() > 1 && cur.back() == '/') cur.pop_back();
    if (dir.empty()) dir = "/";
    if (dir == cur) return name;
  }

  const size_t max = static_cast<size_t>(std::max(m_nMaxDisplayLength, 0));
  if (m_nMaxDisplayLength < 0 || Chars(path) <= max) return path;
  // A path without a slash equals its name and leaves here at the latest, so nameAt - 1 below
  // cannot wrap.
  if (Chars(name) > max) return name;

  // The first folder stays ("/home"), when there is a folder after it.
  size_t head = 0;
  if (!path.empty() && path[0] == '/') {
    size_t next = path.find('/', 1);
    if (next != std::string::npos && next < nameAt - 1) head = next;
  }
  const std::string kEllipsis = "/...";
  const size_t headChars = Chars(std::string_view(path).substr(0, head));
  if (headChars + kEllipsis.size() + 1 + Chars(name) > max) return name;

  // Drop leading folders of the rest until head + "/..." + rest fits.
  size_t rest = head;
  // With a limit of 30, "/home/user/projects/site/index.php" has head 5. Rest goes from 5 (38
  // characters in all) to 10 (33) to 19 (24), which gives "/home/.../site/index.php".
  while (headChars + kEllipsis.size() + Chars(std::string_view(path).substr(rest)) > max) {
    size_t next = path.find('/', rest + 1);
    if (next == std::string::npos || next >= nameAt) {
      rest = nameAt - 1;
      break;
    }
    rest = next;
  }
  return path.substr(0, head) + kEllipsis + path.substr(rest);
}

std::vector<CRecentFileList::MenuItem> CRecentFileList::GetMenuItems(
    const std::string& currentDir) const {
  std::vector<MenuItem> items;
  for (int i = 0; i < GetSize(); ++i) {
    std::string shown = GetDisplayName(i, currentDir);
    // The access key is the last digit of the number: with m_nStart 0 the tenth entry gets 0, the
    // eleventh 1 again.
    std::string text = "&" + std::to_string((i + 1 + m_nStart) % 10) + " ";
    for (const char c : shown) {
      if (c == '&') text += '&';
      text += c;
    }
    items.push_back(MenuItem{CommandId(i), std::move(text)});
  }
  return items;
}

int CRecentFileList::CommandId(int i) const { return ids::ID_FILE_MRU_FILE1 + m_nStart + i; }

int CRecentFileList::IndexOfCommand(int id) const {
  int i = id - ids::ID_FILE_MRU_FILE1 - m_nStart;
  return (i >= 0 && i < GetSize()) ? i : -1;
}

}  // namespace workspace
