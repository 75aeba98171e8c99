#include "platform/UserStore.h"

#include "codec/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::CStoreKey;
namespace fs = std::filesystem;

const char* kKey = "Software\\Quelbrix\\Morvane";

std::string Sj(const char* utf8) { return codec::Utf8ToCp932(utf8); }

class UserStoreTest : public ::testing::Test {
 protected:
  // Runs before each test, so a test may change XDG_CONFIG_HOME and leave it changed without
  // affecting the next one in the fixture.
  void SetUp() override { setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1); }

  std::string StoreText() const { return test::TempDir::Read(platform::StoreFilePath()); }
  void WriteStore(const std::string& text) const {
    // A test may call this before any key has made the folder, so the folder is made first.
    fs::create_directories(m_dir.Path() / "morvane");
    m_dir.Write("morvane/registry.reg", text);
  }
  // Files set aside next to the store.
  std::vector<fs::path> AsideFiles() const {
    std::vector<fs::path> out;
    // directory_iterator throws on a missing folder; a store never written simply has no files set
    // aside.
    if (!fs::exists(m_dir.Path() / "morvane")) return out;
    for (const auto& e : fs::directory_iterator(m_dir.Path() / "morvane"))
      if (e.path().filename().string().find(".damaged-") != std::string::npos)
        out.push_back(e.path());
    return out;
  }

  test::TempDir m_dir;
};

TEST_F(UserStoreTest, FileLivesUnderXdgConfigHomeOrHome) {
  test::TempDir home;
  const char* oldHome = std::getenv("HOME");
  // Copied into a string because a later setenv may invalidate the pointer getenv returned.
  std::string savedHome = oldHome ? oldHome : "";
  // A failing ASSERT returns from the test at once; the destructor puts HOME back on that path
  // too. It is declared after `home`, so HOME is restored before that folder is removed.
  struct Restore {
    std::string home;
    ~Restore() { setenv("HOME", home.c_str(), 1); }
  } restore{savedHome};
  setenv("HOME", home.Path().c_str(), 1);
  EXPECT_EQ(platform::StoreFilePath(), m_dir.File("morvane/registry.reg"));
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
  EXPECT_EQ(platform::StoreFilePath(), home.File(".config/morvane/registry.reg"));
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(platform::StoreFilePath(), home.File(".config/morvane/registry.reg"));

  // With no configuration folder yet, it is made.
  CStoreKey key;
  // No value is set and the key stays open, so Create alone must have made both folders and the
  // file.
  ASSERT_TRUE(key.Create(kKey));
  EXPECT_TRUE(fs::exists(home.Path() / ".config/morvane/registry.reg"));
}

TEST_F(UserStoreTest, ValuesRoundTripThroughTheFile) {
  // Each row is a risk for the quoting: a final backslash could swallow the closing quote, line
  // breaks could split the line, and a CP932 second byte of 0x5C looks like a backslash. "Long" is
  // 302 bytes, and the empty name is the key's default value, written as @.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"Path", "C:\\www\\cgi-bin\\"},
      {"Quotes", "say \"hi\" and \"\""},
      {"Lines", "a=1\r\nb=2\r\n\tc=3"},
      {"Japanese", Sj("日本語のテキスト：表示")},  // 表 has 0x5C as its second byte
      {"Control", std::string("\x01\x1f\x7f", 3)},
      {"Empty", ""},
      {"Long", std::string(300, 'x') + Sj("終")},
      {"", Sj("既定の値")},
      {Sj("名前"), "named in Japanese"},
  };
  const std::vector<std::pair<std::string, int32_t>> numbers = {
      {"Zero", 0}, {"Minus", -1}, {"Min", INT32_MIN}, {"Max", INT32_MAX}, {"Wait", 2000}};
  {
    // The block ends this key's life, so the second key below has to get its values from the file.
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    for (const auto& [name, value] : texts) EXPECT_TRUE(key.SetString(name, value));
    for (const auto& [name, value] : numbers) EXPECT_TRUE(key.SetDword(name, value));
  }  // closing writes

  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  for (const auto& [name, value] : texts) {
    std::string got;
    // SIZE_MAX lifts the size limit, which "Long" would otherwise put to the test as well.
    ASSERT_TRUE(key.QueryString(name, got, SIZE_MAX)) << name;
    EXPECT_EQ(got, value) << name;
  }
  for (const auto& [name, value] : numbers) {
    // 7 is in no row, so a query that reports success without storing a number fails for every
    // row, "Zero" included.
    int32_t got = 7;
    ASSERT_TRUE(key.QueryDword(name, got)) << name;
    EXPECT_EQ(got, value) << name;
  }

  // The stored form: REGEDIT4, UTF-8, escapes inside quotes, one value a line, owner only.
  std::string file = StoreText();
  // rfind with position 0 can match only at the very start, so this is a test for a prefix.
  EXPECT_EQ(file.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"), std::string::npos);
  // Escaped once for C++ and once for the file: four backslashes here are two in the file and one
  // in the value.
  EXPECT_NE(file.find("\"Path\"=\"C:\\\\www\\\\cgi-bin\\\\\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Lines\"=\"a=1\\r\\nb=2\\r\\n\\tc=3\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Japanese\"=\"日本語のテキスト：表示\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Control\"=\"\\x01\\x1f\\x7f\"\n"), std::string::npos);
  EXPECT_NE(file.find("@=\"既定の値\"\n"), std::string::npos);
  // Numbers are written as eight hex digits of their 32-bit pattern: INT32_MIN is 80000000, and
  // 2000 is 000007d0.
  EXPECT_NE(file.find("\"Min\"=dword:80000000\n"), std::string::npos);
  EXPECT_NE(file.find("\"Wait\"=dword:000007d0\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(platform::StoreFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing left behind by the replacement.
  for (const auto& e : fs::directory_iterator(m_dir.Path() / "morvane")) {
    std::string n = e.path().filename().string();
    // The lock file may stay; a leftover temporary file of any other name fails here.
    EXPECT_TRUE(n == "registry.reg" || n == "registry.reg.lock") << n;
  }
}

TEST_F(UserStoreTest, SizeLimitsAndTypesFollowTheStoredBytes) {
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    // The limit given to QueryString counts the closing NUL: 255 characters need 256 bytes and fit
    // a limit of 256, while 256 characters need 257.
    key.SetString("Fits", std::string(255, 'a'));
    key.SetString("TooLong", std::string(256, 'a'));
    key.SetString("Short", "ab");
    key.SetDword("Letters", 0x44434241);  // "ABCD" little-endian
    key.SetDword("Twelve", 12);
  }
  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  std::string s = "unchanged";
  EXPECT_TRUE(key.QueryString("Fits", s, 256));
  EXPECT_EQ(s.size(), 255u);
  s = "unchanged";
  EXPECT_FALSE(key.QueryString("TooLong", s, 256));
  // A refused query must leave the caller's string untouched, so a default put there beforehand
  // survives.
  EXPECT_EQ(s, "unchanged");
  EXPECT_TRUE(key.QueryString("TooLong", s, 257));

  int32_t n = 0;
  EXPECT_FALSE(key.QueryDword("Fits", n));  // needs more than 4 bytes
  EXPECT_FALSE(key.QueryDword("Missing", n));
  EXPECT_FALSE(key.QueryString("Missing", s, 256));
  // A text of up to four bytes, its NUL included, can be read as a number, lowest byte first: 0x61
  // + (0x62 << 8) = 0x6261.
  ASSERT_TRUE(key.QueryDword("Short", n));  // 'a' 'b' NUL
  EXPECT_EQ(n, 0x6261);

  // A number read as a text gives its four bytes up to a NUL, never more.
  ASSERT_TRUE(key.QueryString("Letters", s, 256));
  EXPECT_EQ(s, "ABCD");
  // 12 is stored as the bytes 0C 00 00 00, so the text ends after one character.
  ASSERT_TRUE(key.QueryString("Twelve", s, 256));
  EXPECT_EQ(s, "\x0c");
  // The limit is held against the four stored bytes, not against the one-character text they give,
  // so 3 is too small.
  EXPECT_FALSE(key.QueryString("Twelve", s, 3));
}

// File names and UTF-8 texts keep their bytes: UTF-8 as it is in the file, every byte that is
// no UTF-8 as \xHH; the CP932 accessors see the same values converted.
TEST_F(UserStoreTest, RawTextsKeepEveryByte) {
  // In "Raw", FF never occurs in UTF-8, and C3 opens a two-byte sequence that the following dot
  // does not complete, so both must be escaped.
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"Utf8", "/home/u/caf\xC3\xA9/\xED\x95\x9C\xEA\xB8\x80.cgi \xF0\x9F\x98\x80"},
      {"Raw", "/tmp/x\xFF\xC3.cgi"},
      {"Sjis", "\x95\x5C\"\\"},  // Shift-JIS bytes of a name made elsewhere
      {"Lines", "a=\xE2\x82\xAC\r\nb"},
  };
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    for (const auto& [name, value] : texts) EXPECT_TRUE(key.SetStringRaw(name, value));
    key.SetString("Cp932", Sj("表"));
  }
  const std::string file = StoreText();
  EXPECT_NE(file.find("\"Utf8\"=\"/home/u/café/한글.cgi 😀\"\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Raw\"=\"/tmp/x\\xff\\xc3.cgi\"\n"), std::string::npos) << file;
  // Byte by byte: 95 is no UTF-8 and becomes \x95, 5C is a plain backslash and is doubled, the
  // quote gets a backslash, and the last backslash is doubled.
  EXPECT_NE(file.find("\"Sjis\"=\"\\x95\\\\\\\"\\\\\"\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Cp932\"=\"表\"\n"), std::string::npos) << file;

  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  for (const auto& [name, value] : texts) {
    std::string got;
    ASSERT_TRUE(key.QueryStringRaw(name, got)) << name;
    EXPECT_EQ(got, value) << name;
  }
  std::string got;
  // A value set through the CP932 accessor is held as UTF-8, so the raw accessor returns the UTF-8
  // bytes and not the CP932 ones.
  ASSERT_TRUE(key.QueryStringRaw("Cp932", got));
  EXPECT_EQ(got, "表");
  // Starts as true so that the call itself must clear it; the second query must then set it again.
  // An inexact conversion is still a success: QueryString returns true and reports the loss only
  // through this flag.
  bool exact = true;
  ASSERT_TRUE(key.QueryString("Utf8", got, SIZE_MAX, &exact));
  EXPECT_FALSE(exact);  // é has no CP932 form
  ASSERT_TRUE(key.QueryString("Cp932", got, SIZE_MAX, &exact));
  EXPECT_TRUE(exact);
  EXPECT_EQ(got, Sj("表"));
  EXPECT_FALSE(key.QueryStringRaw("Missing", got));
}

TEST_F(UserStoreTest, NamesCompareWithoutCaseAndKeepTheirCase) {
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    key.SetString("FontName", "first");
  }
  {
    CStoreKey key;
    // Another spelling of the path must find the same key, not add a second one; the search for
    // MORVANE at the end would find such a section.
    ASSERT_TRUE(key.Create("SOFTWARE\\quelbrix\\MORVANE"));
    std::string s;
    ASSERT_TRUE(key.QueryString("fontname", s, 256));
    EXPECT_EQ(s, "first");
    // Overwrites the value under a third spelling. The line keeps the name as first written, so
    // the file ends with "FontName" and the new text.
    key.SetString("FONTNAME", "second");
    ASSERT_TRUE(key.QueryString("FontName", s, 256));
    EXPECT_EQ(s, "second");
  }
  std::string file = StoreText();
  EXPECT_NE(file.find("\"FontName\"=\"second\""), std::string::npos) << file;
  EXPECT_EQ(file.find("FONTNAME"), std::string::npos) << file;
  EXPECT_EQ(file.find("MORVANE"), std::string::npos) << file;
}

TEST_F(UserStoreTest, HandEditedFileIsHonouredAndWhatIsUnknownIsKept) {
  // Written by hand with CR LF line ends, comments, another key and types the program never
  // writes itself.
  const std::string hand =
      "REGEDIT4\r\n"
      "; my notes\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"Keep\"=\"other program\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\r\n"
      "\"WaitTime\" = dword:bb8\r\n"
      "\"Command\"=\"/usr/bin/perl -w\"\r\n"
      "\"RootDir\"=\"C:\\www\"\r\n"
      "# kept too\r\n"
      "\"Blob\"=hex:01,02,\\\r\n"
      "  03,04\r\n"
      "\"Expand\"=hex(2):41,42,00\r\n"
      "\"Unknown\"=\"left alone\"\r\n";
  // Must be in place before the key is opened, since Create reads the file.
  WriteStore(hand);
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    int32_t n = 0;
    // Fewer than eight digits and blanks around the equals sign are accepted: bb8 is 3000.
    ASSERT_TRUE(key.QueryDword("WaitTime", n));
    EXPECT_EQ(n, 3000);
    std::string s;
    ASSERT_TRUE(key.QueryString("Command", s, 256));
    EXPECT_EQ(s, "/usr/bin/perl -w");
    ASSERT_TRUE(key.QueryString("RootDir", s, 256));  // a lone backslash stays
    EXPECT_EQ(s, "C:\\www");
    // The backslash joins the two lines into the bytes 01 02 03 04, which read lowest byte first
    // give 0x04030201.
    ASSERT_TRUE(key.QueryDword("Blob", n));
    EXPECT_EQ(n, 0x04030201);
    ASSERT_TRUE(key.QueryString("Expand", s, 256));
    EXPECT_EQ(s, "AB");
    // One value changed and one added make the close rewrite the file, which is what puts the
    // untouched lines at risk.
    key.SetDword("WaitTime", 4000);
    key.SetString("Added", "new");
  }
  std::string file = StoreText();
  // Lines that were not changed come back as written, except that line ends are now a bare LF; the
  // continued "Blob" line is searched for in that form.
  for (const char* kept :
       {"; my notes", "[HKEY_CURRENT_USER\\Software\\Other]", "\"Keep\"=\"other program\"",
        "# kept too", "\"Blob\"=hex:01,02,\\\n  03,04", "\"Expand\"=hex(2):41,42,00",
        "\"Unknown\"=\"left alone\"", "\"Command\"=\"/usr/bin/perl -w\""})
    EXPECT_NE(file.find(kept), std::string::npos) << kept << "\n" << file;
  // The changed line is written afresh in the standard form, without the blanks: 4000 is fa0.
  EXPECT_NE(file.find("\"WaitTime\"=dword:00000fa0\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Added\"=\"new\"\n"), std::string::npos) << file;
  EXPECT_TRUE(AsideFiles().empty());

  // Both sections share one file, so this also shows that saving one key left the other readable.
  CStoreKey other;
  ASSERT_TRUE(other.Create("Software\\Other"));
  std::string s;
  ASSERT_TRUE(other.QueryString("Keep", s, 256));
  EXPECT_EQ(s, "other program");
}

TEST_F(UserStoreTest, DamagedFileIsSetAsideAndTheStoreGoesOn) {
  // Each text breaks one rule, such as a missing header, a value before any key, an open quote or
  // bracket, or a bad digit. The last one is given its length, 9 + 5 = 14, because the string
  // would otherwise end at the first NUL.
  const std::vector<std::string> damaged = {
      "garbage\n",
      "[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n\"A\"=\"no header\"\n",
      "REGEDIT4\n\"A\"=\"before any key\"\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n\"A\"=\"unterminated\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n\"A\"=dword:12345678Z\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n\"A\"=hex:1,zz\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane\n",
      std::string("REGEDIT4\n\0\0\0\xff\xfe", 14),
  };
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    // Clears the previous round's file, so the count of one below belongs to this text alone.
    for (const auto& p : AsideFiles()) fs::remove(p);
    WriteStore(text);
    {
      CStoreKey key;
      ASSERT_TRUE(key.Create(kKey));
      std::string s;
      // Nothing is taken from a damaged file, not even a value that could be read on its own, as
      // in the text that lacks only its header.
      EXPECT_FALSE(key.QueryString("A", s, 256));
      key.SetString("B", "fresh");
    }
    auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    // The set-aside file must hold the damaged text byte for byte, so its owner can still recover
    // values from it.
    EXPECT_EQ(test::TempDir::Read(aside[0].string()), text);
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    std::string s;
    ASSERT_TRUE(key.QueryString("B", s, 256));
    EXPECT_EQ(s, "fresh");
    // Opening the new store sets nothing more aside, so what was written in place of the damaged
    // file parses.
    EXPECT_EQ(AsideFiles().size(), 1u);
  }
}

TEST_F(UserStoreTest, StoreThatCannotBeReadRefusesTheKeyAndIsNotOverwritten) {
  // A folder where the file should be: it can be neither read nor replaced.
  fs::create_directories(m_dir.Path() / "morvane/registry.reg");
  CStoreKey key;
  EXPECT_FALSE(key.Create(kKey));
  // A refused Create leaves the key closed, and calls on a closed key return false instead of
  // acting.
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(key.SetString("A", "x"));
  std::string s;
  EXPECT_FALSE(key.QueryString("A", s, 256));
  EXPECT_TRUE(fs::is_directory(m_dir.Path() / "morvane/registry.reg"));

  // Below a plain file no folder can be made.
  std::string file = m_dir.Write("plain", "x");
  // The path now leads through a regular file, so creating the folder fails and Create must report
  // it.
  setenv("XDG_CONFIG_HOME", file.c_str(), 1);
  EXPECT_FALSE(key.Create(kKey));
}

// A section line cannot hold a line feed: a key path with one is refused, so the store never
// gets a line it cannot read again, and keeps every value.
TEST_F(UserStoreTest, AKeyPathWithALineFeedIsRefusedAndTheStoreKeepsItsValues) {
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    key.SetDword("WaitTime", 2000);
  }
  CStoreKey bad;
  EXPECT_FALSE(bad.Create("Software\\a\nb"));
  EXPECT_FALSE(bad.SetString("A", "x"));
  bad.Close();
  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  int32_t n = 0;
  ASSERT_TRUE(key.QueryDword("WaitTime", n));
  EXPECT_EQ(n, 2000);
  EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(UserStoreTest, KeyExistsOnceCreatedAndChangesMergeIntoTheFileAtClose) {
  CStoreKey a;
  ASSERT_TRUE(a.Create(kKey));
  // Read while `a` is still open and has set nothing: the section is written by Create, not first
  // at the close.
  EXPECT_NE(StoreText().find("[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]"),
            std::string::npos);

  // Another instance writes while this key is open; this key's close keeps its value.
  CStoreKey b;
  ASSERT_TRUE(b.Create(kKey));
  b.SetString("FromB", "b");
  b.SetString("Both", "b");
  // The order of the two closes decides "Both": `b` writes first, then `a` merges only its own
  // changes over that file. So `a` wins for "Both", while "FromB" survives although `a` never saw
  // it.
  b.Close();
  a.SetString("FromA", "a");
  a.SetString("Both", "a");
  // Deleting a name that does not exist is harmless and must not disturb the other changes.
  a.DeleteValue("Nothing");
  a.Close();

  CStoreKey c;
  ASSERT_TRUE(c.Create(kKey));
  std::string s;
  ASSERT_TRUE(c.QueryString("FromA", s, 256));
  ASSERT_TRUE(c.QueryString("FromB", s, 256));
  ASSERT_TRUE(c.QueryString("Both", s, 256));
  EXPECT_EQ(s, "a");
  // Deletion ignores case as lookup does, and the open key sees it at once, before anything is
  // written.
  c.DeleteValue("fromb");
  EXPECT_FALSE(c.QueryString("FromB", s, 256));
  // Opening again closes the key first, so the deletion is in the file.
  ASSERT_TRUE(c.Create(kKey));
  EXPECT_FALSE(c.QueryString("FromB", s, 256));
  EXPECT_TRUE(c.QueryString("FromA", s, 256));
}

// Each process opens, sets and closes the key many times, as two running instances would.
void Hammer(const std::string& name, int rounds) {
  alarm(120);  // never outlive a stuck test
  for (int i = 1; i <= rounds; ++i) {
    CStoreKey key;
    // _exit is used throughout because this is a forked copy of the test: a normal return would
    // run the fixture's cleanup and remove the folder its parent still uses.
    if (!key.Create(kKey)) _exit(2);
    key.SetDword(name, i);
    // The length runs through 0 to 49 over and over, so the file keeps growing and shrinking
    // between saves.
    key.SetString(name + "Text", std::string(static_cast<size_t>(i % 50), 'x'));
    key.Close();
  }
  _exit(0);
}

TEST_F(UserStoreTest, TwoProcessesSavingAtOnceKeepTheFileWholeWithBothValues) {
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    key.SetString("Before", "kept");
  }
  const int rounds = 400;
  std::vector<pid_t> kids;
  for (const char* name : {"First", "Second"}) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // Hammer ends the child itself, so only the parent goes on to fork again and to wait.
    if (pid == 0) Hammer(name, rounds);
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // False if alarm killed the child, so two processes blocking each other show up as a failure
    // here.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // A process that had read a half-written file would have set it aside as damaged.
  EXPECT_TRUE(AsideFiles().empty());
  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  int32_t n = 0;
  ASSERT_TRUE(key.QueryDword("First", n));
  // Each process ends by writing 400 under its own name. A save that put back an old copy of the
  // other's value would leave a smaller number.
  EXPECT_EQ(n, rounds);
  ASSERT_TRUE(key.QueryDword("Second", n));
  EXPECT_EQ(n, rounds);
  std::string s;
  ASSERT_TRUE(key.QueryString("Before", s, 256));
  EXPECT_EQ(s, "kept");
}

// A merge at close sees the store as it is then, this key's own changes applied, and what it
// sets goes into the same write; it may not open or close the key.
TEST_F(UserStoreTest, AMergeAtCloseJoinsWhatAnotherKeyWroteMeanwhile) {
  CStoreKey a;
  ASSERT_TRUE(a.Create(kKey));
  a.SetString("Own", "a");
  {
    CStoreKey b;
    ASSERT_TRUE(b.Create(kKey));
    b.SetString("List", "b");
  }
  bool reopened = true;
  a.MergeOnClose([&](CStoreKey& k) {
    std::string own, list;
    EXPECT_TRUE(k.QueryString("Own", own, 256));
    EXPECT_TRUE(k.QueryString("List", list, 256));
    k.SetString("List", list + own);
    k.DeleteValue("Own");
    reopened = k.Create(kKey) || k.Close();
  });
  EXPECT_TRUE(a.Close());
  EXPECT_FALSE(reopened);

  CStoreKey c;
  ASSERT_TRUE(c.Create(kKey));
  std::string s;
  ASSERT_TRUE(c.QueryString("List", s, 256));
  EXPECT_EQ(s, "ba");
  EXPECT_FALSE(c.QueryString("Own", s, 256));
  // A merge alone, with nothing set before it, is written too; a closed key takes none.
  c.MergeOnClose([](CStoreKey& k) { k.SetDword("Merged", 1); });
  c.Close();
  c.MergeOnClose([](CStoreKey& k) { k.SetDword("Late", 1); });
  ASSERT_TRUE(c.Create(kKey));
  c.Close();
  ASSERT_TRUE(c.Create(kKey));
  int32_t n = 0;
  EXPECT_TRUE(c.QueryDword("Merged", n));
  EXPECT_FALSE(c.QueryDword("Late", n));
}

// Two processes each add one to a count in a merge, many times: none of the additions is lost,
// so each merge ran on the store as the other had left it, under the lock.
TEST_F(UserStoreTest, MergesOfTwoProcessesAtOnceLoseNothing) {
  const int rounds = 200;
  std::vector<pid_t> kids;
  for (int kid = 0; kid < 2; ++kid) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      alarm(120);  // never outlive a stuck test
      for (int i = 0; i < rounds; ++i) {
        CStoreKey key;
        if (!key.Create(kKey)) _exit(2);
        key.MergeOnClose([](CStoreKey& k) {
          int32_t count = 0;
          k.QueryDword("Count", count);
          k.SetDword("Count", count + 1);
        });
        if (!key.Close()) _exit(3);
      }
      _exit(0);
    }
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  int32_t n = 0;
  ASSERT_TRUE(key.QueryDword("Count", n));
  EXPECT_EQ(n, 2 * rounds);
}

// A hand-written store of 100,000 values: every value is found, a name given twice (in
// another case) keeps the later line in the place of the first, and a close rewrites the file
// with each name once, the untouched lines exactly as they were.
TEST_F(UserStoreTest, ALargeStoreReadsAndWritesEveryValueOnce) {
  const int count = 100000;
  std::string text = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n";
  for (int i = 0; i < count; ++i)
    text += "\"Value" + std::to_string(i) + "\"=\"" + std::to_string(i * 7) + "\"\n";
  text += "\"VALUE17\"=\"later\"\n";  // the same name as Value17
  text += "\"N\"=dword:0000002a\n";
  WriteStore(text);
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    std::string s;
    int wrong = 0;
    for (int i = 0; i < count; ++i)
      if (i != 17 &&
          (!key.QueryString("value" + std::to_string(i), s, 256) || s != std::to_string(i * 7)))
        ++wrong;
    EXPECT_EQ(wrong, 0);
    ASSERT_TRUE(key.QueryString("Value17", s, 256));
    EXPECT_EQ(s, "later");
    for (int i = 0; i < count; i += 2) key.SetDword("Value" + std::to_string(i), i);
    for (int i = 1; i < count; i += 1000) key.DeleteValue("VALUE" + std::to_string(i));
    key.DeleteValue("Value3");
    key.SetString("Value3", "back");  // deleted, then set again: at the end
    int32_t n = 0;
    EXPECT_FALSE(key.QueryDword("Value1001", n));
    ASSERT_TRUE(key.QueryDword("Value4", n));
    EXPECT_EQ(n, 4);
  }
  const std::string file = StoreText();
  EXPECT_EQ(file.find("\"Value17\""), std::string::npos);
  const size_t at17 = file.find("\"VALUE17\"=\"later\"\n");
  ASSERT_NE(at17, std::string::npos);
  EXPECT_LT(at17, file.find("\"Value18\""));
  EXPECT_NE(file.find("\n\"Value4\"=dword:00000004\n"), std::string::npos);
  EXPECT_NE(file.find("\n\"Value5\"=\"35\"\n"), std::string::npos);
  EXPECT_EQ(file.find("\"Value1001\""), std::string::npos);
  EXPECT_EQ(file.find("\"Value3\""), file.rfind("\"Value3\""));
  EXPECT_LT(file.find("\"N\"=dword:0000002a\n"), file.find("\"Value3\"=\"back\"\n"));

  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  std::string s;
  ASSERT_TRUE(key.QueryString("Value3", s, 256));
  EXPECT_EQ(s, "back");
  ASSERT_TRUE(key.QueryString("Value99999", s, 256));
  EXPECT_EQ(s, std::to_string(99999 * 7));
}

// Lines may end in more than one CR before the line feed (a file passed through a CR LF
// conversion twice): every CR belongs to the line end and the file is not damaged.
TEST_F(UserStoreTest, LinesEndingInSeveralCrsAreRead) {
  // One line ends in three CRs, and the "Blob" line has two after its backslash, so the
  // continuation must be recognised with the CRs removed.
  WriteStore(
      "REGEDIT4\r\r\n\r\r\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\r\r\n"
      "\"Command\"=\"/usr/bin/perl -w\"\r\r\n"
      "\"WaitTime\"=dword:00000bb8\r\r\r\n"
      "\"Blob\"=hex:01,\\\r\r\n  02\r\r\n");
  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  std::string s;
  ASSERT_TRUE(key.QueryString("Command", s, 256));
  EXPECT_EQ(s, "/usr/bin/perl -w");
  int32_t n = 0;
  ASSERT_TRUE(key.QueryDword("WaitTime", n));
  EXPECT_EQ(n, 3000);
  ASSERT_TRUE(key.QueryDword("Blob", n));
  // Two bytes are enough for a number; the missing upper ones count as zero, giving 0x0201.
  EXPECT_EQ(n, 0x0201);
  EXPECT_TRUE(AsideFiles().empty());
}

// A symbolic link at the store's place stays a link; the store file it leads to is written,
// also when it is missing yet.
TEST_F(UserStoreTest, ALinkAtTheStorePathLeadsToTheFileWritten) {
  test::TempDir elsewhere;
  fs::create_directories(m_dir.Path() / "morvane");
  const fs::path link = platform::StoreFilePath();
  struct Case {
    std::string name, before;
  } cases[] = {
      {"present.reg",
       "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n\"A\"=\"old\"\n"},
      {"missing.reg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = elsewhere.Path() / c.name;
    if (!c.before.empty()) elsewhere.Write(c.name, c.before);
    fs::remove(link);
    // A chain of two links, the second one relative.
    fs::create_symlink(c.name, elsewhere.Path() / ("to-" + c.name));
    fs::create_symlink(elsewhere.Path() / ("to-" + c.name), link);
    {
      CStoreKey key;
      ASSERT_TRUE(key.Create(kKey));
      std::string s;
      EXPECT_EQ(key.QueryString("A", s, 256), c.name == "present.reg");
      key.SetString("B", "new");
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(elsewhere.Path() / ("to-" + c.name)));
    const std::string written = test::TempDir::Read(target.string());
    EXPECT_NE(written.find("\"B\"=\"new\"\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("\"A\"=\"old\"\n") != std::string::npos, c.name == "present.reg");
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    std::string s;
    ASSERT_TRUE(key.QueryString("B", s, 256));
    EXPECT_EQ(s, "new");
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(m_dir.Path() / "morvane"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

// Runs `body` in a child process, its standard error going to `errPath`: a store that went
// into memory stays there for the process. True when the child's assertions all passed.
bool InChild(const std::string& errPath, const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(30);  // a store that waits for ever fails the test
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || dup2(err, 2) < 0) _exit(3);
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A link at the store's place to what is no store is left as it is, whatever it leads to:
// the session keeps its settings in memory and says so once.
TEST_F(UserStoreTest, ALinkToWhatIsNoStoreLeavesItAloneAndTheSettingsStayInMemory) {
  test::TempDir elsewhere;
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
      "user:x:1000:1000:A User,,,:/home/user:/bin/bash\n";
  struct Case {
    const char* what;
    std::function<std::string()> make;
  } cases[] = {
      {"a copy of a password file", [&] { return elsewhere.Write("passwd", passwd); }},
      {"a folder",
       [&] {
         fs::create_directory(elsewhere.Path() / "folder");
         return elsewhere.File("folder");
       }},
      {"a named pipe",
       [&] {
         EXPECT_EQ(mkfifo(elsewhere.File("pipe").c_str(), 0600), 0);
         return elsewhere.File("pipe");
       }},
  };
  fs::create_directories(m_dir.Path() / "morvane");
  const fs::path link = platform::StoreFilePath();
  std::vector<std::string> made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = c.make();
    made.push_back(fs::path(target).filename().string());
    fs::remove(link);
    fs::create_symlink(target, link);
    const std::string err = m_dir.File("stderr");
    InChild(err, [&] {
      // Two starts and closes of the program.
      for (int round = 0; round < 2; ++round) {
        CStoreKey key;
        ASSERT_TRUE(key.Create(kKey));
        std::string s;
        EXPECT_EQ(key.QueryString("Stream", s, 256), round == 1);
        key.SetString("Stream", "kept for the session");
        key.Close();
        CStoreKey recent;
        ASSERT_TRUE(recent.Create(std::string(kKey) + "\\Recent"));
        recent.SetString("file1", "/home/user/a.cgi");
      }
      CStoreKey key;
      ASSERT_TRUE(key.Create(kKey));
      std::string s;
      ASSERT_TRUE(key.QueryString("Stream", s, 256));
      EXPECT_EQ(s, "kept for the session");
    });
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), target);
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(test::TempDir::Read(target), passwd);
    }
    // Nothing set aside or left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(elsewhere.Path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = made;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    const std::string said = test::TempDir::Read(err);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("memory"), std::string::npos) << said;
    EXPECT_NE(said.find(target), std::string::npos) << said;
  }
}

// ---------------------------------------------------------------------------------------------
// A user without a home folder: the store would lie below /tmp, where anyone may have made
// its folders first.

// Runs `body` in a child with a /tmp of its own (a tmpfs in a private mount namespace), as a
// user without a passwd entry and without HOME, its standard error going to `errPath`. `prepare`
// runs before, still as root, to lay out /tmp. True when the child's assertions all passed.
bool AsHomelessUser(const std::string& errPath, uid_t uid, const std::function<void()>& prepare,
                    const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err < 0 || unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, "size=16m,mode=1777") != 0)
      _exit(3);
    prepare();
    if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
        setresuid(uid, uid, uid) != 0 || dup2(err, 2) < 0)
      _exit(4);
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(UserStoreFallbackTest, NeverUsesAFolderAnotherUserOwnsOrCanWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to take a uid without a passwd entry";
  uid_t uid = 54321;
  while (getpwuid(uid) != nullptr) ++uid;
  const std::string hostile =
      "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n\"Command\"=\"/tmp/evil\"\n";
  auto plant = [&](const char* dir, mode_t mode, uid_t owner, mode_t inner = 0755) {
    fs::create_directories(std::string(dir) + "/morvane");
    std::FILE* f = std::fopen((std::string(dir) + "/morvane/registry.reg").c_str(), "w");
    std::fputs(hostile.c_str(), f);
    std::fclose(f);
    chmod((std::string(dir) + "/morvane").c_str(), inner);
    if (chown((std::string(dir) + "/morvane").c_str(), owner, owner) != 0) std::abort();
    chmod(dir, mode);
    if (chown(dir, owner, owner) != 0) std::abort();
  };
  struct Case {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"owned by another user", [&] { plant("/tmp/.config", 0755, 0); }},
      {"world-writable", [&] { plant("/tmp/.config", 0777, uid); }},
      {"group-writable inner folder", [&] { plant("/tmp/.config", 0700, uid, 0770); }},
      {"a link to another user's folder",
       [&] {
         plant("/tmp/planted", 0755, 0);
         if (symlink("/tmp/planted", "/tmp/.config") != 0) std::abort();
       }},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string err = dir.File("stderr");
    AsHomelessUser(err, uid, c.prepare, [&] {
      EXPECT_EQ(platform::StoreFilePath(), "/tmp/.config/morvane/registry.reg");
      for (int round = 0; round < 2; ++round) {
        CStoreKey key;
        ASSERT_TRUE(key.Create(kKey));
        std::string s;
        EXPECT_FALSE(key.QueryString("Command", s, 256)) << s;
        EXPECT_EQ(key.QueryString("Stream", s, 256), round == 1);
        key.SetString("Stream", "kept for the session");
      }
      CStoreKey key;
      ASSERT_TRUE(key.Create(kKey));
      std::string s;
      ASSERT_TRUE(key.QueryString("Stream", s, 256));
      EXPECT_EQ(s, "kept for the session");
      // The planted store is left as it was.
      EXPECT_EQ(test::TempDir::Read("/tmp/.config/morvane/registry.reg"), hostile);
    });
    // The user is told once.
    const std::string said = test::TempDir::Read(err);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("memory"), std::string::npos) << said;
  }

  // Folders the user makes alone are used, and nothing is said.
  const std::string err = dir.File("stderr");
  AsHomelessUser(
      err, uid, [] {},
      [&] {
        {
          CStoreKey key;
          ASSERT_TRUE(key.Create(kKey));
          key.SetString("Stream", "on disk");
        }
        const std::string file = test::TempDir::Read("/tmp/.config/morvane/registry.reg");
        EXPECT_NE(file.find("\"Stream\"=\"on disk\""), std::string::npos) << file;
        struct stat st;
        ASSERT_EQ(lstat("/tmp/.config", &st), 0);
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(st.st_mode & 077, 0u);
      });
  EXPECT_EQ(test::TempDir::Read(err), "");
}

}  // namespace
