#include "platform/UserStore.h"

#include "platform/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using platform::CStoreKey;
namespace fs = std::filesystem;

const char* kKey = "Software\\Quelbrix\\Morvane";

std::string Sj(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1); }

  std::string StoreText() const { return test::TempDir::Read(platform::StoreFilePath()); }
  void WriteStore(const std::string& text) const {
    fs::create_directories(m_dir.Path() / "morvane");
    m_dir.Write("morvane/registry.reg", text);
  }
  // Files set aside next to the store.
  std::vector<fs::path> AsideFiles() const {
    std::vector<fs::path> out;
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
  std::string savedHome = oldHome ? oldHome : "";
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
  ASSERT_TRUE(key.Create(kKey));
  EXPECT_TRUE(fs::exists(home.Path() / ".config/morvane/registry.reg"));
}

TEST_F(UserStoreTest, ValuesRoundTripThroughTheFile) {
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
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    for (const auto& [name, value] : texts) EXPECT_TRUE(key.SetString(name, value));
    for (const auto& [name, value] : numbers) EXPECT_TRUE(key.SetDword(name, value));
  }  // closing writes

  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  for (const auto& [name, value] : texts) {
    std::string got;
    ASSERT_TRUE(key.QueryString(name, got, SIZE_MAX)) << name;
    EXPECT_EQ(got, value) << name;
  }
  for (const auto& [name, value] : numbers) {
    int32_t got = 7;
    ASSERT_TRUE(key.QueryDword(name, got)) << name;
    EXPECT_EQ(got, value) << name;
  }

  // The stored form: REGEDIT4, UTF-8, escapes inside quotes, one value a line, owner only.
  std::string file = StoreText();
  EXPECT_EQ(file.rfind("REGEDIT4\n", 0), 0u);
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"), std::string::npos);
  EXPECT_NE(file.find("\"Path\"=\"C:\\\\www\\\\cgi-bin\\\\\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Lines\"=\"a=1\\r\\nb=2\\r\\n\\tc=3\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Japanese\"=\"日本語のテキスト：表示\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Control\"=\"\\x01\\x1f\\x7f\"\n"), std::string::npos);
  EXPECT_NE(file.find("@=\"既定の値\"\n"), std::string::npos);
  EXPECT_NE(file.find("\"Min\"=dword:80000000\n"), std::string::npos);
  EXPECT_NE(file.find("\"Wait\"=dword:000007d0\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(platform::StoreFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing left behind by the replacement.
  for (const auto& e : fs::directory_iterator(m_dir.Path() / "morvane")) {
    std::string n = e.path().filename().string();
    EXPECT_TRUE(n == "registry.reg" || n == "registry.reg.lock") << n;
  }
}

TEST_F(UserStoreTest, SizeLimitsAndTypesFollowTheStoredBytes) {
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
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
  EXPECT_EQ(s, "unchanged");
  EXPECT_TRUE(key.QueryString("TooLong", s, 257));

  int32_t n = 0;
  EXPECT_FALSE(key.QueryDword("Fits", n));  // needs more than 4 bytes
  EXPECT_FALSE(key.QueryDword("Missing", n));
  EXPECT_FALSE(key.QueryString("Missing", s, 256));
  ASSERT_TRUE(key.QueryDword("Short", n));  // 'a' 'b' NUL
  EXPECT_EQ(n, 0x6261);

  // A number read as a text gives its four bytes up to a NUL, never more.
  ASSERT_TRUE(key.QueryString("Letters", s, 256));
  EXPECT_EQ(s, "ABCD");
  ASSERT_TRUE(key.QueryString("Twelve", s, 256));
  EXPECT_EQ(s, "\x0c");
  EXPECT_FALSE(key.QueryString("Twelve", s, 3));
}

TEST_F(UserStoreTest, NamesCompareWithoutCaseAndKeepTheirCase) {
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    key.SetString("FontName", "first");
  }
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create("SOFTWARE\\quelbrix\\MORVANE"));
    std::string s;
    ASSERT_TRUE(key.QueryString("fontname", s, 256));
    EXPECT_EQ(s, "first");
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
  WriteStore(hand);
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    int32_t n = 0;
    ASSERT_TRUE(key.QueryDword("WaitTime", n));
    EXPECT_EQ(n, 3000);
    std::string s;
    ASSERT_TRUE(key.QueryString("Command", s, 256));
    EXPECT_EQ(s, "/usr/bin/perl -w");
    ASSERT_TRUE(key.QueryString("RootDir", s, 256));  // a lone backslash stays
    EXPECT_EQ(s, "C:\\www");
    ASSERT_TRUE(key.QueryDword("Blob", n));
    EXPECT_EQ(n, 0x04030201);
    ASSERT_TRUE(key.QueryString("Expand", s, 256));
    EXPECT_EQ(s, "AB");
    key.SetDword("WaitTime", 4000);
    key.SetString("Added", "new");
  }
  std::string file = StoreText();
  for (const char* kept :
       {"; my notes", "[HKEY_CURRENT_USER\\Software\\Other]", "\"Keep\"=\"other program\"",
        "# kept too", "\"Blob\"=hex:01,02,\\\n  03,04", "\"Expand\"=hex(2):41,42,00",
        "\"Unknown\"=\"left alone\"", "\"Command\"=\"/usr/bin/perl -w\""})
    EXPECT_NE(file.find(kept), std::string::npos) << kept << "\n" << file;
  EXPECT_NE(file.find("\"WaitTime\"=dword:00000fa0\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Added\"=\"new\"\n"), std::string::npos) << file;
  EXPECT_TRUE(AsideFiles().empty());

  CStoreKey other;
  ASSERT_TRUE(other.Create("Software\\Other"));
  std::string s;
  ASSERT_TRUE(other.QueryString("Keep", s, 256));
  EXPECT_EQ(s, "other program");
}

TEST_F(UserStoreTest, DamagedFileIsSetAsideAndTheStoreGoesOn) {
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
    for (const auto& p : AsideFiles()) fs::remove(p);
    WriteStore(text);
    {
      CStoreKey key;
      ASSERT_TRUE(key.Create(kKey));
      std::string s;
      EXPECT_FALSE(key.QueryString("A", s, 256));
      key.SetString("B", "fresh");
    }
    auto aside = AsideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(test::TempDir::Read(aside[0].string()), text);
    CStoreKey key;
    ASSERT_TRUE(key.Create(kKey));
    std::string s;
    ASSERT_TRUE(key.QueryString("B", s, 256));
    EXPECT_EQ(s, "fresh");
    EXPECT_EQ(AsideFiles().size(), 1u);
  }
}

TEST_F(UserStoreTest, StoreThatCannotBeReadRefusesTheKeyAndIsNotOverwritten) {
  // A folder where the file should be: it can be neither read nor replaced.
  fs::create_directories(m_dir.Path() / "morvane/registry.reg");
  CStoreKey key;
  EXPECT_FALSE(key.Create(kKey));
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(key.SetString("A", "x"));
  std::string s;
  EXPECT_FALSE(key.QueryString("A", s, 256));
  EXPECT_TRUE(fs::is_directory(m_dir.Path() / "morvane/registry.reg"));

  // Below a plain file no folder can be made.
  std::string file = m_dir.Write("plain", "x");
  setenv("XDG_CONFIG_HOME", file.c_str(), 1);
  EXPECT_FALSE(key.Create(kKey));
}

TEST_F(UserStoreTest, KeyExistsOnceCreatedAndChangesMergeIntoTheFileAtClose) {
  CStoreKey a;
  ASSERT_TRUE(a.Create(kKey));
  EXPECT_NE(StoreText().find("[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]"),
            std::string::npos);

  // Another instance writes while this key is open; this key's close keeps its value.
  CStoreKey b;
  ASSERT_TRUE(b.Create(kKey));
  b.SetString("FromB", "b");
  b.SetString("Both", "b");
  b.Close();
  a.SetString("FromA", "a");
  a.SetString("Both", "a");
  a.DeleteValue("Nothing");
  a.Close();

  CStoreKey c;
  ASSERT_TRUE(c.Create(kKey));
  std::string s;
  ASSERT_TRUE(c.QueryString("FromA", s, 256));
  ASSERT_TRUE(c.QueryString("FromB", s, 256));
  ASSERT_TRUE(c.QueryString("Both", s, 256));
  EXPECT_EQ(s, "a");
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
    if (!key.Create(kKey)) _exit(2);
    key.SetDword(name, i);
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
    if (pid == 0) Hammer(name, rounds);
    kids.push_back(pid);
  }
  for (pid_t pid : kids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  EXPECT_TRUE(AsideFiles().empty());
  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  int32_t n = 0;
  ASSERT_TRUE(key.QueryDword("First", n));
  EXPECT_EQ(n, rounds);
  ASSERT_TRUE(key.QueryDword("Second", n));
  EXPECT_EQ(n, rounds);
  std::string s;
  ASSERT_TRUE(key.QueryString("Before", s, 256));
  EXPECT_EQ(s, "kept");
}

}  // namespace
