#include "workspace/RecentFileList.h"

#include "res/Ids.h"

#include <algorithm>
#include <cstdint>

namespace workspace {
namespace {

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc); }

// Entries are paths; a CP932 trail byte is never '/', so a byte search finds only separators.
size_t NameStart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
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

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  auto it = std::find(m_arrNames.begin(), m_arrNames.end(), path);
  if (it != m_arrNames.end()) Remove(static_cast<int>(it - m_arrNames.begin()));
  m_arrNames.insert(m_arrNames.begin(), path);
  m_arrExact.insert(m_arrExact.begin(), true);
  if (m_arrNames.size() > static_cast<size_t>(m_nSize)) {
    m_arrNames.resize(m_nSize);
    m_arrExact.resize(m_nSize);
  }
}

void CRecentFileList::Remove(int i) {
  if (i < 0 || i >= GetSize()) return;
  m_arrNames.erase(m_arrNames.begin() + i);
  m_arrExact.erase(m_arrExact.begin() + i);
}

void CRecentFileList::ReadList() {
  m_arrNames.clear();
  m_arrExact.clear();
  platform::CStoreKey key;
  if (!key.Create(m_strProfileKey + "\\" + m_strSection)) return;
  for (int n = 1; n <= m_nSize; ++n) {
    std::string path;
    bool exact = true;
    if (!key.QueryString(EntryName(n), path, SIZE_MAX, &exact) || path.empty()) continue;
    if (std::find(m_arrNames.begin(), m_arrNames.end(), path) == m_arrNames.end()) {
      m_arrNames.push_back(path);
      m_arrExact.push_back(exact);
    }
  }
}

void CRecentFileList::WriteList() {
  platform::CStoreKey key;
  if (!key.Create(m_strProfileKey + "\\" + m_strSection)) return;
  // Written in its CP932 form, an entry that is not exact would name another file.
  int n = 0;
  for (int i = 0; i < GetSize(); ++i)
    if (m_arrExact[static_cast<size_t>(i)]) key.SetString(EntryName(++n), m_arrNames[i]);
  // Entries beyond the list (it may have shrunk) must not come back at the next start.
  while (++n <= kMaxSize) key.DeleteValue(EntryName(n));
  key.Close();
}

std::string CRecentFileList::GetDisplayName(int i, const std::string& currentDir) const {
  if (i < 0 || i >= GetSize()) return std::string();
  const std::string& path = m_arrNames[static_cast<size_t>(i)];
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
  if (m_nMaxDisplayLength < 0 || path.size() <= max) return path;
  if (name.size() > max) return name;

  // The first folder stays ("/home"), when there is a folder after it.
  size_t head = 0;
  if (!path.empty() && path[0] == '/') {
    size_t next = path.find('/', 1);
    if (next != std::string::npos && next < nameAt - 1) head = next;
  }
  const std::string kEllipsis = "/...";
  if (head + kEllipsis.size() + 1 + name.size() > max) return name;

  // Drop leading folders of the rest until head + "/..." + rest fits.
  size_t rest = head;
  while (head + kEllipsis.size() + (path.size() - rest) > max) {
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
    std::string text = "&" + std::to_string((i + 1 + m_nStart) % 10) + " ";
    for (size_t k = 0; k < shown.size(); ++k) {
      unsigned char c = static_cast<unsigned char>(shown[k]);
      if (c == '&') text += '&';
      text += shown[k];
      if (IsLeadByte(c) && k + 1 < shown.size()) text += shown[++k];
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
