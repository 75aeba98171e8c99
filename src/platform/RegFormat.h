// The store file's text in REGEDIT4 form, read into a model and written back. What the model
// does not change (comments, other programs' keys and values, hand-written lines) is written
// back as it was read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Registry types of the stored form.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

// A value line (with the lines it goes on over) or a comment line of a key.
struct RegEntry {
  bool bComment = false;
  bool bDeleted = false;  // left out when the file is written
  std::string strName;    // UTF-8, unescaped; "" is the unnamed default value
  uint32_t nType = 0;
  std::string strData;  // kRegSz: the text with its NUL; kRegDword: 4 bytes little-endian
  std::string strRaw;   // the line(s) as read; empty once the value changed
};

// Lookups go through indexes keyed by the folded name, so reading and writing stay linear in
// the size of the file.
struct RegSection {
  std::string strName;  // the text between the brackets
  std::vector<RegEntry> entries;
  std::unordered_map<std::string, size_t> index;  // folded value name -> entry

  RegEntry* Find(const std::string& name);
  RegEntry* Add(RegEntry entry);
};

struct RegDocument {
  std::vector<std::string> preamble;  // comments before the first key
  std::vector<RegSection> sections;
  std::unordered_map<std::string, size_t> index;  // folded key name -> section

  RegSection* Find(const std::string& name);
  RegSection* Add(std::string name);
  // A new key's name spelled as its nearest existing parent is, as it lies below that key.
  std::string SpellLikeParent(const std::string& name) const;
};

// Names compare without case. They are UTF-8 here, so bytes above 127 never fold.
std::string FoldedRegName(std::string_view name);

// The section of a key path below the user's root (UTF-8): "Software\\A\\\\B\\" ->
// "HKEY_CURRENT_USER\\Software\\A\\B". Empty when the path names no key or holds a line feed,
// which a section line cannot hold.
std::string RegSectionName(std::string_view subKey);

// Reads the file's text into `doc`. False when the file is damaged.
bool ParseRegText(const std::string& text, RegDocument& doc);
// The file's text for `doc`: the lines as read where nothing changed.
std::string FormatRegText(const RegDocument& doc);

}  // namespace platform
