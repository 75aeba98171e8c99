/*
 * Checks the list of recently used files: its order and capacity, its storage as numbered values
 * in the user's store file, and its display in a menu. A list works in memory between ReadList and
 * WriteList, and WriteList merges its changes into what the store holds by then, so several lists
 * over one store behave like several windows. The fixture directs the store to a temporary folder
 * through XDG_CONFIG_HOME.
 */
#include "workspace/RecentFileList.h"

#include "codec/TextCodec.h"
#include "platform/UserStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using platform::CStoreKey;
using workspace::CRecentFileList;

const std::string kProfile = "Software\\Quelbrix\\Morvane";

// Copies the raw path bytes, first entry first, so that a whole list can be compared at once.
std::vector<std::string> Entries(const CRecentFileList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetSize(); ++i) out.push_back(list[i].Bytes());
  return out;
}

// A new fixture object, and with it a new temporary folder, is made for each test, so no test sees
// entries stored by another.
class RecentFileListTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", m_dir.Path().c_str(), 1); }
  // The size is passed on unbounded; the constructor limits it. Entries are stored as file1, file2
  // and so on under the Recent subkey, and 30 is the number of characters a display name may take.
  CRecentFileList Make(int size) const {
    return CRecentFileList(0, "Recent", "file%d", size, 30, kProfile);
  }
  test::TempDir m_dir;
};

TEST_F(RecentFileListTest, CapacityIsBroughtIntoOneToSixteen) {
  const std::pair<int, int> cases[] = {{INT32_MIN, 1}, {-3, 1},  {0, 1},   {1, 1},
                                       {4, 4},         {16, 16}, {17, 16}, {INT32_MAX, 16}};
  for (auto [stored, capacity] : cases) {
    CRecentFileList list = Make(stored);
    EXPECT_EQ(list.GetCapacity(), capacity) << stored;
    // Twenty different paths are more than the largest capacity of 16, so every list here ends up
    // full.
    for (int i = 0; i < 20; ++i) list.Add(codec::FsPath("/f" + std::to_string(i)));
    EXPECT_EQ(list.GetSize(), capacity) << stored;
  }
}

TEST_F(RecentFileListTest, AddPutsFirstRemovesTheEqualEntryAndDropsTheLast) {
  CRecentFileList list = Make(3);
  list.Add(codec::FsPath("/a.pl"));
  list.Add(codec::FsPath("/b.pl"));
  list.Add(codec::FsPath("/c.pl"));
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/c.pl", "/b.pl", "/a.pl"}));
  list.Add(codec::FsPath("/a.pl"));  // moves up, nothing lost
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/a.pl", "/c.pl", "/b.pl"}));
  list.Add(codec::FsPath("/d.pl"));  // full: the last falls off
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/d.pl", "/a.pl", "/c.pl"}));
  list.Add(codec::FsPath("/D.pl"));  // file names differ in case here
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/D.pl", "/d.pl", "/a.pl"}));
  // An empty path is ignored and pushes nothing out.
  list.Add(codec::FsPath(""));
  EXPECT_EQ(list.GetSize(), 3);

  list.Remove(1);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/D.pl", "/a.pl"}));
  // An index outside the list is ignored.
  list.Remove(5);
  list.Remove(-1);
  EXPECT_EQ(list.GetSize(), 2);
}

TEST_F(RecentFileListTest, EntriesPersistAsFileValuesInTheRecentSubkey) {
  // Paths are kept exactly as the file system spells them, whatever their bytes.
  const std::string japanese = "/home/利用者/スクリプト/表.pl";
  // FF cannot occur in UTF-8, while C3 A9 is a well-formed é, so this path mixes both kinds of
  // bytes.
  const std::string raw = "/home/x\xFF/caf\xC3\xA9.cgi";
  {
    CRecentFileList list = Make(5);
    list.Add(codec::FsPath("/srv/one.pl"));
    list.Add(codec::FsPath(raw));
    list.Add(codec::FsPath(japanese));
    list.Add(codec::FsPath("/srv/three.pl"));
    list.WriteList();
  }
  // The last path added becomes file1, so the Japanese one is file2, the raw one file3 and
  // /srv/one.pl file4.
  const std::string file = test::TempDir::Read(platform::StoreFilePath());
  EXPECT_NE(file.find("\"file2\"=\"/home/利用者/スクリプト/表.pl\"\n"), std::string::npos) << file;
  // Only the byte that is not UTF-8 is written as an escape; the é stays readable in the file.
  EXPECT_NE(file.find("\"file3\"=\"/home/x\\xff/café.cgi\"\n"), std::string::npos) << file;
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kProfile + "\\Recent"));
    std::string s;
    ASSERT_TRUE(key.QueryString("file1", s, SIZE_MAX));
    EXPECT_EQ(s, "/srv/three.pl");
    ASSERT_TRUE(key.QueryString("file4", s, SIZE_MAX));
    EXPECT_EQ(s, "/srv/one.pl");
    // Four entries in a list for five leave no value for the unused place.
    EXPECT_FALSE(key.QueryString("file5", s, SIZE_MAX));
  }
  CRecentFileList back = Make(5);
  back.ReadList();
  EXPECT_EQ(Entries(back),
            (std::vector<std::string>{"/srv/three.pl", japanese, raw, "/srv/one.pl"}));

  // A removed entry stays gone at the next start.
  back.Remove(0);
  // The store still holds the removed entry at this point, so the merge must know of the removal
  // or it would bring the entry back.
  back.WriteList();
  CRecentFileList again = Make(5);
  again.ReadList();
  EXPECT_EQ(Entries(again), (std::vector<std::string>{japanese, raw, "/srv/one.pl"}));

  // A smaller capacity reads only as many.
  CRecentFileList small = Make(1);
  small.ReadList();
  EXPECT_EQ(Entries(small), (std::vector<std::string>{japanese}));
}

// Two windows on one store: the one that writes last puts its own files first, then the
// store's in their order, up to its capacity; what either removed stays removed.
TEST_F(RecentFileListTest, AWriteJoinsTheStoresListAsAnotherWindowLeftIt) {
  {
    CRecentFileList seed = Make(4);
    // Added in reverse, so the stored order is /s1, /s2, /s3.
    for (const char* path : {"/s3", "/s2", "/s1"}) seed.Add(codec::FsPath(path));
    ASSERT_TRUE(seed.WriteList());
  }
  CRecentFileList a = Make(4);
  CRecentFileList b = Make(4);
  a.ReadList();
  b.ReadList();
  a.Add(codec::FsPath("/a"));
  // The list is now /a, /s1, /s2, /s3, so index 2 is "/s2".
  a.Remove(2);  // "/s2"
  b.Add(codec::FsPath("/b1"));
  b.Add(codec::FsPath("/b2"));
  ASSERT_TRUE(a.WriteList());
  // The store holds /a, /s1, /s3 by now. b puts its own /b2 and /b1 before them and /s3 falls off
  // at four. b still shows /s2, but it did not add that itself, so it stays removed.
  ASSERT_TRUE(b.WriteList());
  CRecentFileList c = Make(4);
  c.ReadList();
  EXPECT_EQ(Entries(c), (std::vector<std::string>{"/b2", "/b1", "/a", "/s1"}));

  CRecentFileList d = Make(4);
  d.ReadList();
  c.Remove(2);  // "/a", which d still shows
  d.Add(codec::FsPath("/d"));
  d.Add(codec::FsPath("/b1"));  // opened again: first
  // d's own /b1 and /d go first, then /b2 and /a from the store; /s1 no longer fits.
  ASSERT_TRUE(d.WriteList());
  // c has only a removal to contribute, so the store's order stays and /a goes.
  ASSERT_TRUE(c.WriteList());
  CRecentFileList back = Make(4);
  back.ReadList();
  EXPECT_EQ(Entries(back), (std::vector<std::string>{"/b1", "/d", "/b2"}));
}

TEST_F(RecentFileListTest, ReadListSkipsGapsAndTakesLongPaths) {
  const std::string longPath = "/" + std::string(400, 'd') + "/x.pl";
  {
    CStoreKey key;
    ASSERT_TRUE(key.Create(kProfile + "\\Recent"));
    // Value names match without regard to case. The missing file2 and the empty file4 are skipped
    // without ending the read, and the repeated path in file5 is not listed twice.
    key.SetString("FILE1", "/first.pl");
    key.SetString("file3", longPath);
    key.SetString("file4", "");
    key.SetString("file5", "/first.pl");
  }
  CRecentFileList list = Make(5);
  list.ReadList();
  EXPECT_EQ(Entries(list), (std::vector<std::string>{"/first.pl", longPath}));
}

TEST_F(RecentFileListTest, ProfileKeyIsTheProgramNameAndSharesTheSettingsKeyWithoutCase) {
  // This holds only while the test binary itself is named RecentFileListTest.
  EXPECT_EQ(platform::ProgramName(), "RecentFileListTest");
  EXPECT_EQ(platform::ProfileKey("Quelbrix"), "Software\\Quelbrix\\RecentFileListTest");

  // A program file named "morvane" writes into the settings key's "Recent".
  {
    // Creating the key first fixes its spelling; the list's lower-case name below then finds the
    // same key instead of adding a second one.
    CStoreKey settings;
    ASSERT_TRUE(settings.Create(kProfile));
  }
  CRecentFileList list(0, "Recent", "file%d", 4, 30, "Software\\Quelbrix\\morvane");
  list.Add(codec::FsPath("/srv/a.pl"));
  list.WriteList();
  CStoreKey key;
  ASSERT_TRUE(key.Create("Software\\Quelbrix\\Morvane\\Recent"));
  std::string s;
  ASSERT_TRUE(key.QueryString("file1", s, SIZE_MAX));
  EXPECT_EQ(s, "/srv/a.pl");
  std::string file = test::TempDir::Read(platform::StoreFilePath());
  EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane\\Recent]"),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find("morvane"), std::string::npos) << file;
}

TEST_F(RecentFileListTest, DisplayNameKeepsTheFileNameAndElidesLeadingFolders) {
  struct Case {
    std::string path;
    // A file directly in this folder is shown by its name alone; one further down keeps its path.
    std::string currentDir;
    std::string shown;
  };
  // A path of up to 30 characters is shown whole. In a longer one the first folder stays and as
  // few as possible after it become "...": keeping cgi-bin in the second case would take 33
  // characters, so /home/.../scripts/test.pl with 25 is shown. A lone folder is itself replaced.
  // If /home/.../ and the name are still too long, as 10 + 26 are, the name stands alone, and it
  // is never cut.
  const std::vector<Case> cases = {
      {"/srv/cgi/test.pl", "", "/srv/cgi/test.pl"},
      {"/home/user/projects/cgi-bin/scripts/test.pl", "", "/home/.../scripts/test.pl"},
      {"/home/user/projects/cgi-bin/s/test.pl", "", "/home/.../cgi-bin/s/test.pl"},
      {"/abcdefghijklmnopqrstuvwxyz/x.pl", "", "/.../x.pl"},
      {"/home/user/abcdefghijklmnopqrstuvw.pl", "", "abcdefghijklmnopqrstuvw.pl"},
      {"/a/b/a_really_long_script_file_name.pl", "", "a_really_long_script_file_name.pl"},
      {"/home/u/abcdefghijklmnopqrstuv", "", "/home/u/abcdefghijklmnopqrstuv"},  // 30 fit
      {"/home/uu/abcdefghijklmnopqrstuv", "", "abcdefghijklmnopqrstuv"},         // 31
      {"/srv/cgi/test.pl", "/srv/cgi", "test.pl"},
      {"/srv/cgi/test.pl", "/srv/cgi/", "test.pl"},
      {"/srv/cgi/test.pl", "/srv", "/srv/cgi/test.pl"},
      // Characters count one each, as the menu shows them; so does a byte that is no UTF-8.
      {"/home/日本語のフォルダ/さらに/深い/a.pl", "", "/home/日本語のフォルダ/さらに/深い/a.pl"},
      {"/home/日本語のフォルダ/さらに深いところ/もっと深い/a.pl", "",
       "/home/.../さらに深いところ/もっと深い/a.pl"},
      {"/home/\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8/abcdefghijklmn/x.pl", "",
       "/home/.../abcdefghijklmn/x.pl"},
  };
  // Characters of these names: every byte but UTF-8's continuation bytes.
  auto chars = [](const std::string& s) {
    // A continuation byte has 10 as its top bits, so the mask leaves 0x80; a stray FF leaves 0xC0
    // and counts as one character.
    return static_cast<size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  for (const auto& c : cases) {
    CRecentFileList list = Make(1);
    list.Add(codec::FsPath(c.path));
    EXPECT_EQ(list.GetDisplayName(0, c.currentDir), c.shown) << c.path;
    // A file name longer than 30 is shown in full, so its own length is then the limit.
    EXPECT_LE(chars(list.GetDisplayName(0)),
              std::max<size_t>(30, chars(c.path.substr(c.path.rfind('/') + 1))));
  }
}

TEST_F(RecentFileListTest, MenuItemsNumberTheEntriesOnTheirCommands) {
  CRecentFileList list = Make(12);
  for (int i = 12; i >= 1; --i) list.Add(codec::FsPath("/srv/f" + std::to_string(i) + ".pl"));
  // The thirteenth path pushes f12 out, leaving a&b.pl followed by f1 to f11.
  list.Add(codec::FsPath("/srv/a&b.pl"));
  auto items = list.GetMenuItems();
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items[0].nId, 57616);
  // The single & marks the access key; the one in the file name is doubled so that the menu shows
  // it as a character.
  EXPECT_EQ(items[0].text, "&1 /srv/a&&b.pl");
  EXPECT_EQ(items[1].text, "&2 /srv/f1.pl");
  // The access key is the last digit of the entry's number, so the tenth gets 0 and the eleventh 1
  // again.
  EXPECT_EQ(items[9].text, "&0 /srv/f9.pl");
  EXPECT_EQ(items[10].text, "&1 /srv/f10.pl");
  EXPECT_EQ(items[11].nId, 57627);
  // Commands run on from 57616, so 57627 is index 11; the ids just outside the list give -1.
  EXPECT_EQ(list.IndexOfCommand(57627), 11);
  EXPECT_EQ(list.IndexOfCommand(57628), -1);
  EXPECT_EQ(list.IndexOfCommand(57615), -1);
  EXPECT_TRUE(Make(4).GetMenuItems().empty());
}

}  // namespace
