#include "platform/RegFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::RegDocument;
using platform::RegEntry;

RegEntry Value(std::string name, uint32_t type, std::string data) {
  RegEntry e;
  e.strName = std::move(name);
  e.nType = type;
  e.strData = std::move(data);
  return e;
}

std::string AllBytesFrom(int first) {
  std::string s;
  for (int c = first; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

// Every type and byte the model can hold is written in a form that reads back the same,
// also those the program itself never writes (binary and other types, a text without its NUL),
// and writing what was read gives the same text again.
TEST(RegFormat, WrittenValuesReadBackWithTheirTypeAndBytes) {
  const std::vector<RegEntry> values = {
      Value("", platform::kRegSz, std::string("default\0", 8)),
      Value("q\"b\\s\r\n\t\x01\x7f\xff\xC3\xA9", platform::kRegSz, AllBytesFrom(1) + '\0'),
      Value("NoNul", platform::kRegSz, "abc"),
      Value("Inner", platform::kRegSz, std::string("a\0b\0", 4)),
      Value("Dword", platform::kRegDword, std::string("\x01\x00\x00\x80", 4)),
      Value("ShortDword", platform::kRegDword, "\x01"),
      Value("Empty", platform::kRegBinary, ""),
      Value("Binary", platform::kRegBinary, AllBytesFrom(0)),
      Value("Multi", 7, std::string("a\0b\0\0", 5)),
      Value("None", 0, "x"),
      Value("Highest", 0xffffffffu, "\x02"),
  };
  RegDocument doc;
  platform::RegSection* sec = doc.Add("HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane");
  for (const RegEntry& v : values) sec->Add(v);
  const std::string text = platform::FormatRegText(doc);

  RegDocument read;
  ASSERT_TRUE(platform::ParseRegText(text, read)) << text;
  platform::RegSection* back = read.Find("hkey_current_user\\software\\quelbrix\\morvane");
  ASSERT_NE(back, nullptr) << text;
  for (const RegEntry& v : values) {
    const RegEntry* e = back->Find(v.strName);
    ASSERT_NE(e, nullptr) << v.strName << "\n" << text;
    EXPECT_EQ(e->strName, v.strName);
    EXPECT_EQ(e->nType, v.nType) << v.strName;
    EXPECT_EQ(e->strData, v.strData) << v.strName;
  }
  EXPECT_EQ(platform::FormatRegText(read), text);
}

// Edges of the hand-written form: what is read, and what makes the file damaged.
TEST(RegFormat, EdgesOfTheReadForm) {
  struct Case {
    std::string line;  // below one key
    bool ok;
    uint32_t type;
    std::string data;
  } cases[] = {
      {"@ = \"x\"", true, platform::kRegSz, std::string("x\0", 2)},
      {"\"A\"=\"\\x4g\\q\"", true, platform::kRegSz, std::string("\\x4g\\q\0", 7)},
      {"\"A\"=hex:", true, platform::kRegBinary, ""},
      {"\"A\"=hex: 01 ,", true, platform::kRegBinary, "\x01"},
      {"\"A\"=hex(ABCDEF01):ff", true, 0xabcdef01u, "\xff"},
      {"\"A\"=dword:  7  ", true, platform::kRegDword, std::string("\x07\0\0\0", 4)},
      {"\"A\"=hex:01,,02", false, 0, ""},
      {"\"A\"=hex:012", false, 0, ""},
      {"\"A\"=hex():00", false, 0, ""},
      {"\"A\"=hex(123456789):00", false, 0, ""},
      {"\"A\"=hex:01,\\", false, 0, ""},  // the file ends after it
      {"\"A\"=dword:", false, 0, ""},
      {"\"A\"=dword:123456789", false, 0, ""},
      {"\"A\"=\"x\" y", false, 0, ""},
      {"\"A\" \"x\"", false, 0, ""},
      {"\"A\"=x", false, 0, ""},
      {"[]", false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RegDocument doc;
    ASSERT_EQ(platform::ParseRegText("\xEF\xBB\xBF\n REGEDIT4 \n[K]\n" + c.line, doc), c.ok);
    if (!c.ok) continue;
    ASSERT_EQ(doc.sections.size(), 1u);
    ASSERT_EQ(doc.sections[0].entries.size(), 1u);
    const RegEntry& e = doc.sections[0].entries[0];
    EXPECT_EQ(e.nType, c.type);
    EXPECT_EQ(e.strData, c.data);
    EXPECT_EQ(e.strRaw, c.line);  // written back as it was
  }
}

}  // namespace
