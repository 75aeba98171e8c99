// The recent-file list: full paths (the file system's bytes), most recent first, kept in the
// store exactly and shown in the File menu as commands 57616 and up.
#pragma once

#include <string>
#include <vector>

#include "codec/FsPath.h"
#include "platform/UserStore.h"
#include "res/Config.h"

namespace workspace {

class CRecentFileList {
 public:
  static constexpr int kMaxSize = 16;  // the menu's 16 command ids
  static constexpr int kDisplayLength = 30;

  // nStart: index of the first command (0 = 57616). section: subkey of the profile key that
  // holds the entries; entryFormat: their names, "%d" standing for 1, 2, ... A capacity outside
  // 1..16 is brought into that range.
  CRecentFileList(int nStart, const std::string& section, const std::string& entryFormat, int nSize,
                  int nMaxDispLen = kDisplayLength,
                  const std::string& profileKey = platform::ProfileKey(config::kMakerKey));

  int GetCapacity() const { return m_nSize; }
  int GetSize() const { return static_cast<int>(m_arrNames.size()); }
  const codec::FsPath& operator[](int i) const { return m_arrNames[static_cast<size_t>(i)]; }

  // Puts the path first; an equal entry further down goes, and when full the last falls off.
  void Add(const codec::FsPath& path);
  void Remove(int i);

  void ReadList();
  // Joins the list with the store's as it is then, under its lock: the entries this list added
  // first, in its order, then the store's in theirs, without those this list removed and
  // without repeats, up to the capacity. So another window's files stay. False when the
  // entries did not reach the store.
  bool WriteList();

  // The entry's name for the menu: the whole path when it fits in the display length (counted
  // in characters, each byte that is no UTF-8 as one), otherwise the first folder, "...", and
  // as many of the last folders as fit before the file name, which is always kept. An entry in
  // `currentDir` shows its name alone.
  std::string GetDisplayName(int i, const std::string& currentDir = std::string()) const;

  // What the File menu shows in place of its placeholder.
  struct MenuItem {
    int nId;           // 57616 + nStart + i
    std::string text;  // "&1 name", '&' in the name doubled (the path's bytes)
  };
  std::vector<MenuItem> GetMenuItems(const std::string& currentDir = std::string()) const;
  // The menu command for entry i and back; -1 when the id is not one of this list's entries.
  int CommandId(int i) const;
  int IndexOfCommand(int id) const;

 private:
  std::string EntryName(int n) const;
  void Merge(platform::CStoreKey& key) const;

  int m_nStart;
  std::string m_strSection;
  std::string m_strEntryFormat;
  int m_nSize;
  int m_nMaxDisplayLength;
  std::string m_strProfileKey;
  std::vector<codec::FsPath> m_arrNames;
  // What this session did: its additions go first at the write, its removals stay removed.
  std::vector<codec::FsPath> m_arrAdded;
  std::vector<codec::FsPath> m_arrRemoved;
};

}  // namespace workspace
