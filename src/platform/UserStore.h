// The per-user typed store: keys of named REG_SZ and REG_DWORD values, kept in one UTF-8
// text file in REGEDIT4 form under the user's configuration folder.
#pragma once

#include "platform/RegFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

// The store file: $XDG_CONFIG_HOME/morvane/registry.reg, ~/.config when that is unset or not
// absolute, /tmp/.config for a user without a home folder. A file-system path (UTF-8). A
// symbolic link there is followed to a store file or to no file yet, which is read and
// replaced; a link to anything else leaves that as it is, and the store is kept in memory for
// the session. So it is too when below /tmp no folders of this user's own, that no one else
// may write to, can be had. Either is said once on standard error.
std::string StoreFilePath();

// The program's name: the executable's file name without its extension (CP932).
std::string ProgramName();
// The program's own profile key below the user's root: "Software\<maker>\<program name>".
std::string ProfileKey(const std::string& maker);

// An open key. Key paths and names are CP932; values are CP932 too, except through the raw
// accessors, which take and give the text as the file holds it (a user's own bytes: file
// names, UTF-8 text). The file holds UTF-8, with \xHH for each byte that is no UTF-8.
// Queries see the key as it was when opened plus this key's own changes; the changes reach the
// file when the key is closed, merged into the file as it is then.
class CStoreKey {
 public:
  CStoreKey() = default;
  ~CStoreKey();
  CStoreKey(const CStoreKey&) = delete;
  CStoreKey& operator=(const CStoreKey&) = delete;

  // Opens "Software\\Quelbrix\\Morvane" and the like below the user's root, creating it when
  // missing. A key still open is closed first. False when the store cannot be read or written,
  // and for a path with a line feed in it.
  bool Create(const std::string& subKey);
  // Writes the pending changes: lock, re-read, apply, replace. False when they did not reach
  // the store (the file is then left as it was).
  bool Close();
  bool IsOpen() const { return m_bOpen; }

  // Runs once in the next Close, under the store's lock, after this key's changes are applied:
  // the key then answers queries as the store holds it at that moment, and what `merge` sets
  // or deletes is written in the same replace. So a value can be joined with what another
  // instance wrote meanwhile. `merge` may only query, set and delete.
  using Merge = std::function<void(CStoreKey&)>;
  void MergeOnClose(Merge merge);

  // False when missing or when the stored data needs more than bufferBytes (a text counts its
  // terminating NUL). A value of another type yields its stored bytes, never more. `exact`,
  // when given, tells whether CP932 holds the text exactly as the file has it.
  bool QueryString(const std::string& name, std::string& value, size_t bufferBytes,
                   bool* exact = nullptr) const;
  // The text exactly as stored, whatever its length; false when missing.
  bool QueryStringRaw(const std::string& name, std::string& value) const;
  // False when missing or when the stored data needs more than 4 bytes.
  bool QueryDword(const std::string& name, int32_t& value) const;
  bool SetString(const std::string& name, const std::string& value);
  bool SetStringRaw(const std::string& name, const std::string& value);
  bool SetDword(const std::string& name, int32_t value);
  bool DeleteValue(const std::string& name);

  // Registry types of the stored form.
  static constexpr uint32_t kRegSz = platform::kRegSz;
  static constexpr uint32_t kRegBinary = platform::kRegBinary;
  static constexpr uint32_t kRegDword = platform::kRegDword;

 private:
  struct Value {
    std::string strName;  // UTF-8 as stored; "" is the unnamed default value
    uint32_t nType = 0;
    std::string strData;  // the bytes: the file's text with its NUL, or 4 bytes little-endian
  };
  struct Change {
    Value value;
    bool bDelete = false;
  };

  const Value* Find(const std::string& nameUtf8) const;
  Value* Find(const std::string& nameUtf8);
  bool Put(const std::string& name, uint32_t type, std::string data);
  // Takes the key's values from `doc`, adding the key when it is missing (true then, with
  // `section` spelled as it went in).
  bool Take(RegDocument& doc, std::string& section);
  static void Apply(RegDocument& doc, const std::string& section, std::vector<Change>& changes);
  void Write(RegDocument& doc, std::vector<Change>& changes, const Merge& merge);

  bool m_bOpen = false;
  std::string m_strSection;  // "HKEY_CURRENT_USER\\..." in UTF-8
  std::vector<Value> m_values;
  std::unordered_map<std::string, size_t> m_index;  // folded name -> m_values
  std::vector<Change> m_changes;
  Merge m_merge;
  bool m_bMerging = false;  // inside m_merge: the key may not be opened or closed
};

}  // namespace platform
