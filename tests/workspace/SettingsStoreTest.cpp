/*
 * Checks how workspace settings, bar visibility and the window placement travel between memory and
 * a store file in REGEDIT4 text form. The fixture points XDG_CONFIG_HOME and TMPDIR into a folder
 * of its own, so a test works on its own store. Settings live in two places, the WorkspaceSettings
 * struct and the panes behind ISettingsHolder; a load fills both and a save collects from both.
 * Loading or saving settings leaves the key closed, whereas the bar calls leave it open on
 * success, so such a key is closed or destroyed before the file's text is read.
 */
#include "workspace/SettingsStore.h"

#include "codec/TextCodec.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using platform::CStoreKey;
using workspace::BarVisibility;
using workspace::WorkspaceSettings;
namespace fs = std::filesystem;

// Names no root: the store files it below HKEY_CURRENT_USER, as the section headers in the
// hand-written stores show.
const std::string kKey = "Software\\Quelbrix\\Morvane";

// Some values, such as the font name and the extra variables, are held in memory as Shift-JIS and
// must be compared in those bytes. Others, such as DefaultExt, are compared as the plain UTF-8
// literal.
std::string Sj(const char* utf8) { return codec::Utf8ToCp932(utf8); }

// The workspace window's side: the Settings pane's fields and the panes' font sizes.
class Panes : public workspace::ISettingsHolder {
 public:
  // Reading an id that was never set inserts it as an empty text, so even a save can add entries
  // to the map.
  std::string GetFieldNative(int id) override { return fields[id]; }
  void SetFieldNative(int id, const std::string& text) override { fields[id] = text; }
  // A pane without an entry reads as 0, which is not the default of 12, so ExpectDefaults notices
  // a load that sets no size.
  int GetPointSize(res::PaneIndex pane) override { return sizes[pane]; }
  void SetPointSize(res::PaneIndex pane, int points) override { sizes[pane] = points; }

  std::map<int, std::string> fields;
  std::map<int, int> sizes;
};

std::string Cwd() { return fs::current_path().string(); }

// Gives a test an empty config folder and an empty tmp folder, and afterwards puts back the
// current directory and TMPDIR. XDG_CONFIG_HOME is set anew by the next SetUp, also after the test
// that points it at a plain file.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    // An unset variable and an empty one are different states, so the flag is kept beside the
    // text. The text is copied now because the pointer from getenv may not survive the setenv
    // below.
    m_hadTmp = tmp != nullptr;
    if (tmp) m_oldTmp = tmp;
    fs::create_directories(m_dir.Path() / "config");
    // Has to exist before TempFiles looks into it, since directory_iterator throws on a missing
    // folder.
    fs::create_directories(m_dir.Path() / "tmp");
    setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
    setenv("TMPDIR", m_dir.File("tmp").c_str(), 1);
    m_startDir = Cwd();
  }
  void TearDown() override {
    // A load may have moved the process into a stored folder below m_dir. Without this step the
    // next test would record that folder as its own start directory.
    fs::current_path(m_startDir);
    // The temporary folder of the next test's fixture must exist.
    if (m_hadTmp)
      setenv("TMPDIR", m_oldTmp.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // Finds the file through the program's own path lookup, while WriteStore uses a fixed path below
  // config. The tests hold only as long as both name the same file.
  std::string StoreText() const { return test::TempDir::Read(platform::StoreFilePath()); }
  // The case tables call this once per case; create_directories takes an existing folder as no
  // error.
  void WriteStore(const std::string& text) const {
    fs::create_directories(m_dir.Path() / "config/morvane");
    m_dir.Write("config/morvane/registry.reg", text);
  }
  // The order of the entries is unspecified, so callers use the count, or the first entry once
  // they have asserted that there is exactly one.
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(m_dir.Path() / "tmp"))
      out.push_back(e.path().string());
    return out;
  }

  bool m_hadTmp = false;
  std::string m_oldTmp;
  // Constructed with the fixture, before SetUp changes TMPDIR, and destroyed after TearDown has
  // restored it.
  test::TempDir m_dir;
  std::string m_startDir;
};

// The state that a first start, a damaged store and a store that cannot be opened must all end in.
// TempPath is left to the callers because it differs from run to run. The panes are not const
// because looking up a map with operator[] may insert.
void ExpectDefaults(const WorkspaceSettings& s, Panes& panes) {
  EXPECT_EQ(panes.fields[ids::IDC_SET_COMMAND], "/usr/bin/perl -wc");
  EXPECT_EQ(panes.fields[ids::IDC_SET_ROOTDIR], "/var/www/html");
  EXPECT_EQ(panes.fields[ids::IDC_SET_SERVER], "localhost");
  EXPECT_EQ(panes.fields[ids::IDC_SET_STREAM], "");
  EXPECT_EQ(panes.sizes[0], 12);
  EXPECT_EQ(panes.sizes[1], 12);
  EXPECT_EQ(panes.sizes[2], 12);
  EXPECT_EQ(s.DefaultExt, "txt");
  EXPECT_EQ(s.WaitTime, 2000);
  EXPECT_EQ(s.RecentFiles, 4);
  EXPECT_EQ(s.LeftMargin, 0);
  EXPECT_EQ(s.SplitCommand, 1);
  EXPECT_EQ(s.SplitServer, 0);
  EXPECT_EQ(s.SplitBrowser, 0);
  EXPECT_EQ(s.FontName, Sj("ＭＳ ゴシック"));
  EXPECT_EQ(s.DbClickEditGoLine, 1);
  EXPECT_EQ(s.CurrentDirectory, "");
  EXPECT_EQ(s.ServerErrorLog, "");  // no log named: the strip says where to name it
  EXPECT_EQ(panes.fields[ids::IDC_SET_ERRORLOG], "");
}

TEST_F(SettingsStoreTest, FirstStartGivesDefaultsAndMakesTheTempFileOnlyOnce) {
  CStoreKey key;
  WorkspaceSettings s;
  s.WaitTime = 1;  // overwritten by the load
  Panes panes;
  workspace::LoadSettings(key, kKey, s, panes);
  ExpectDefaults(s, panes);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(Cwd(), m_startDir);  // no stored folder: unchanged
  // The key exists after the load.
  EXPECT_NE(StoreText().find("[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]"),
            std::string::npos);

  // A new empty "~mv" file in $TMPDIR.
  ASSERT_EQ(TempFiles().size(), 1u);
  EXPECT_EQ(s.TempPath, TempFiles()[0]);
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(s.TempPath.rfind(m_dir.File("tmp/~mv"), 0), 0u) << s.TempPath;
  EXPECT_EQ(fs::file_size(s.TempPath), 0u);

  workspace::SaveSettings(key, kKey, s, panes);
  EXPECT_FALSE(key.IsOpen());

  // After the first close the key holds the notice and all eighteen values.
  CStoreKey check;
  // Create also opens a key that exists already. A second key object is used, so the values come
  // from the store and not from the object that saved them.
  ASSERT_TRUE(check.Create(kKey));
  std::string text;
  // The empty name is the key's default value, which the file writes as "@=".
  ASSERT_TRUE(check.QueryString("", text, SIZE_MAX));
  EXPECT_EQ(text, res::Text(res::TextId::StoreNotice));
  for (const char* name : {"Command", "RootDir", "Server", "DefaultExt", "TempPath",
                           "CurrentDirectory", "FontName", "Stream"})
    EXPECT_TRUE(check.QueryString(name, text, SIZE_MAX)) << name;
  int32_t n = 0;
  for (const char* name :
       {"FontSizeEditer", "FontSizeCommand", "FontSizeServer", "WaitTime", "RecentFiles",
        "LeftMargin", "SplitCommand", "SplitServer", "SplitBrowser", "DbClickEditGoLine"}) {
    EXPECT_TRUE(check.QueryDword(name, n)) << name;
    EXPECT_FALSE(check.QueryString(name, text, 3)) << name << " is not a number";
  }
  check.Close();

  // Written in the order of reading, the notice first.
  std::string file = StoreText();
  size_t last = file.find("@=");
  ASSERT_NE(last, std::string::npos);
  for (const char* name :
       {"Command", "RootDir", "Server", "DefaultExt", "FontSizeEditer", "FontSizeCommand",
        "FontSizeServer", "WaitTime", "TempPath", "CurrentDirectory", "RecentFiles", "LeftMargin",
        "SplitCommand", "SplitServer", "SplitBrowser", "FontName", "DbClickEditGoLine", "Stream"}) {
    // The opening quote belongs to the search, otherwise "Command" would also be found inside
    // "SplitCommand" and "FontSizeCommand".
    size_t at = file.find("\"" + std::string(name) + "\"=");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, last) << name;
    last = at;
  }

  // The next start takes the stored path and makes no new file.
  WorkspaceSettings again;
  Panes panes2;
  workspace::LoadSettings(key, kKey, again, panes2);
  EXPECT_EQ(again.TempPath, s.TempPath);
  EXPECT_EQ(TempFiles().size(), 1u);
}

TEST_F(SettingsStoreTest, EveryValueRoundTripsIncludingLongAndJapaneseTexts) {
  // Longer than the 255 bytes a fixed buffer holds: it must not come back empty. Every
  // character typed stays, also those Shift-JIS cannot hold.
  std::string stream;
  // One round adds 28 bytes while the number has one digit, so ten rounds give 280; the eleventh,
  // with "10", adds 29 and ends the loop at 309. The text mixes characters outside Shift-JIS with
  // quotes, a backslash and line ends, which the file has to escape.
  for (int i = 0; stream.size() < 300; ++i)
    stream += "name" + std::to_string(i) + "=値é한𠀋😀\"q\"\\\r\n";
  ASSERT_GT(stream.size(), 300u);

  // Paths keep their bytes, also those that are no UTF-8.
  fs::create_directories(m_dir.Path() / "作業 caf\xC3\xA9\xFF");
  // The save records the process's current directory; s.CurrentDirectory is never set in this
  // test. The byte 0xFF cannot occur in UTF-8, so the folder's name survives only if its bytes are
  // kept.
  fs::current_path(m_dir.Path() / "作業 caf\xC3\xA9\xFF");
  const std::string folder = Cwd();

  Panes panes;
  panes.fields[ids::IDC_SET_COMMAND] = "/usr/bin/perl -w \"C:\\Perl\\bin\" 日本";
  panes.fields[ids::IDC_SET_ROOTDIR] = "/srv/ウェブ/표\xFE";
  panes.fields[ids::IDC_SET_SERVER] = "example.test";
  panes.fields[ids::IDC_SET_STREAM] = stream;
  panes.fields[ids::IDC_SET_CGIENV] = "1";
  panes.fields[ids::IDC_SET_CARRYCOOKIES] = "1";
  panes.fields[ids::IDC_SET_EXTRAENV] = Sj("HTTP_COOKIE=a=1; b=\"2\"\r\nNAME=日本\r\n");
  panes.fields[ids::IDC_SET_CHECKTYPING] = "1";
  panes.fields[ids::IDC_SET_ERRORLOG] = "/var/log/\xFE/error.log";  // a path's own bytes
  panes.fields[ids::IDC_SET_MULTIPART] = "1";
  panes.fields[ids::IDC_SET_SERVERSTREAM] = "1";
  panes.sizes = {{0, 9}, {1, 14}, {2, 20}};
  // What the panes show, such as Command and Stream, stays unset here: the save takes it from the
  // panes, and the load must then put it into the struct as well.
  WorkspaceSettings s;
  s.DefaultExt = "cgï";
  s.WaitTime = 500;
  s.TempPath = "/tmp/\xFF/~mvABCDEF";
  s.RecentFiles = 99;  // taken as stored; the list brings it into range itself
  s.LeftMargin = -3;
  s.SplitCommand = 0;
  // Neither 0 nor 1, to show that the stored number comes back as it is and is not reduced to a
  // flag.
  s.SplitServer = 5;
  s.SplitBrowser = 1;
  s.FontName = Sj("ＭＳ 明朝");
  s.DbClickEditGoLine = 0;
  CStoreKey key;
  workspace::SaveSettings(key, kKey, s, panes);

  // Leaving the folder first gives the later check of Cwd() its meaning, since only the load can
  // bring the process back.
  fs::current_path(m_startDir);
  WorkspaceSettings got;
  Panes back;
  workspace::LoadSettings(key, kKey, got, back);
  // Compares whole maps, so a field that the load sets but the save never asked for fails here
  // too.
  EXPECT_EQ(back.fields, panes.fields);
  EXPECT_EQ(back.sizes, panes.sizes);
  EXPECT_EQ(got.Command, panes.fields[ids::IDC_SET_COMMAND]);
  EXPECT_EQ(got.Stream, stream);
  EXPECT_EQ(got.Multipart, 1);
  EXPECT_EQ(got.ServerSendsStream, 1);
  EXPECT_EQ(got.DefaultExt, "cgï");
  EXPECT_EQ(got.WaitTime, 500);
  EXPECT_EQ(got.TempPath, "/tmp/\xFF/~mvABCDEF");
  EXPECT_EQ(got.CurrentDirectory, folder);
  EXPECT_EQ(got.RecentFiles, 99);
  EXPECT_EQ(got.LeftMargin, -3);
  EXPECT_EQ(got.SplitCommand, 0);
  EXPECT_EQ(got.SplitServer, 5);
  EXPECT_EQ(got.SplitBrowser, 1);
  EXPECT_EQ(got.CheckWhileTyping, 1);
  EXPECT_EQ(got.FontName, Sj("ＭＳ 明朝"));
  EXPECT_EQ(got.DbClickEditGoLine, 0);
  EXPECT_EQ(got.CgiEnvironment, 1);
  EXPECT_EQ(got.CarryCookies, 1);
  EXPECT_EQ(got.ExtraEnvironment, panes.fields[ids::IDC_SET_EXTRAENV]);
  EXPECT_EQ(got.ServerErrorLog, "/var/log/\xFE/error.log");
  // The stored folder became the current directory again.
  EXPECT_EQ(Cwd(), folder);
  EXPECT_TRUE(TempFiles().empty());
  // The file holds UTF-8 as it is, the bytes that are none as escapes.
  const std::string file = StoreText();
  // The doubled backslash is a single one in the file: the byte 0xFE is stored as the four
  // characters \xfe, while the Japanese and Korean letters before it stay readable.
  EXPECT_NE(file.find("\"RootDir\"=\"/srv/ウェブ/표\\xfe\"\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Stream\"=\"name0=値é한𠀋😀\\\"q\\\"\\\\\\r\\n"), std::string::npos) << file;
}

TEST_F(SettingsStoreTest, ValuesEditedByHandAreHonouredAndMissingOnesTakeDefaults) {
  fs::create_directories(m_dir.Path() / "work");
  // Names match without regard to case, so "waittime" sets WaitTime. Numbers are hexadecimal:
  // 00000bb8 is 11*256 + 11*16 + 8 = 3000, and 00000010 is 16.
  WriteStore(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      "\"waittime\"=dword:00000bb8\n"
      "\"Command\"=\"/usr/bin/python3\"\n"
      "\"FontSizeServer\"=dword:00000010\n"
      "\"SplitCommand\"=dword:00000000\n"
      "\"CurrentDirectory\"=\"" +
      m_dir.File("work") +
      "\"\n"
      "\"TempPath\"=\"/tmp/~mvkept\"\n"
      "\"LeftMargin\"=\"not a number\"\n");
  CStoreKey key;
  WorkspaceSettings s;
  Panes panes;
  workspace::LoadSettings(key, kKey, s, panes);
  EXPECT_EQ(s.WaitTime, 3000);
  EXPECT_EQ(panes.fields[ids::IDC_SET_COMMAND], "/usr/bin/python3");
  EXPECT_EQ(panes.fields[ids::IDC_SET_ROOTDIR], "/var/www/html");
  EXPECT_EQ(panes.sizes[2], 16);
  EXPECT_EQ(panes.sizes[0], 12);
  EXPECT_EQ(s.SplitCommand, 0);
  EXPECT_EQ(s.LeftMargin, 0);  // a text too long for a number counts as missing
  EXPECT_EQ(s.TempPath, "/tmp/~mvkept");
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_EQ(Cwd(), m_dir.File("work"));
}

TEST_F(SettingsStoreTest, DamagedStoreGivesDefaultsAndIsKeptAside) {
  // The second line looks like a valid entry on purpose. ExpectDefaults wants the default command,
  // so a load that picked single lines out of a damaged file would fail.
  const std::string garbage = "this is not a store\n\"Command\"=\"/bin/false\"\n";
  WriteStore(garbage);
  CStoreKey key;
  WorkspaceSettings s;
  Panes panes;
  workspace::LoadSettings(key, kKey, s, panes);
  ExpectDefaults(s, panes);

  std::vector<fs::path> aside;
  for (const auto& e : fs::directory_iterator(m_dir.Path() / "config/morvane"))
    if (e.path().filename().string().rfind("registry.reg.damaged-", 0) == 0)
      aside.push_back(e.path());
  // The part of the name after "damaged-" is not fixed here, so the file is found by its prefix
  // and must be the only one.
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(test::TempDir::Read(aside[0].string()), garbage);

  // The program goes on and saves a sound store.
  panes.fields[ids::IDC_SET_COMMAND] = "/usr/bin/perl";
  workspace::SaveSettings(key, kKey, s, panes);
  WorkspaceSettings again;
  Panes back;
  workspace::LoadSettings(key, kKey, again, back);
  EXPECT_EQ(back.fields[ids::IDC_SET_COMMAND], "/usr/bin/perl");
}

TEST_F(SettingsStoreTest, StoreThatCannotBeOpenedGivesDefaultsAndSavesNothing) {
  // A plain file where a folder is needed makes the opening fail even for root, whom permission
  // bits would not stop.
  std::string plain = m_dir.Write("plain", "x");
  setenv("XDG_CONFIG_HOME", plain.c_str(), 1);  // no folder can be made below a file
  CStoreKey key;
  WorkspaceSettings s;
  Panes panes;
  workspace::LoadSettings(key, kKey, s, panes);
  ExpectDefaults(s, panes);
  // The temporary file does not depend on the store and is made all the same.
  EXPECT_EQ(TempFiles().size(), 1u);
  workspace::SaveSettings(key, kKey, s, panes);
  EXPECT_FALSE(key.IsOpen());
  EXPECT_EQ(test::TempDir::Read(plain), "x");

  // The tool bar and the browser bar start as the opposite of their defaults, shown and hidden, so
  // a failed load that filled in defaults would be noticed.
  BarVisibility bars{false, false, true, false, true};
  EXPECT_FALSE(workspace::LoadBarVisibility(key, kKey, bars));
  EXPECT_FALSE(bars.ShowToolBar);  // left as created
  EXPECT_TRUE(bars.ShowBrowserBar);
  EXPECT_FALSE(workspace::SaveBarVisibility(key, kKey, bars));
}

TEST_F(SettingsStoreTest, BarVisibilityReadsAnyNonZeroAndWritesTheVisibleBit) {
  struct Case {
    const char* stored;  // the ShowToolBar line, empty for none
    bool shown;
  };
  const Case cases[] = {
      {"", true},
      {"\"ShowToolBar\"=dword:10000000\n", true},
      {"\"ShowToolBar\"=dword:00000001\n", true},
      {"\"ShowToolBar\"=dword:00000000\n", false},
      {"\"ShowToolBar\"=\"long text\"\n", true},  // unreadable as a number: the default
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteStore(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n") +
               c.stored);
    CStoreKey key;
    // Each member starts as the opposite of its default, so a bar that the load does not write
    // keeps the wrong value and fails below.
    BarVisibility bars{false, false, false, false, true};
    ASSERT_TRUE(workspace::LoadBarVisibility(key, kKey, bars));
    EXPECT_TRUE(key.IsOpen());  // left open for the frame
    EXPECT_EQ(bars.ShowToolBar, c.shown);
    EXPECT_TRUE(bars.ShowStatusBar);
    EXPECT_TRUE(bars.ShowAddressBar);
    EXPECT_TRUE(bars.ShowTabBar);
    EXPECT_FALSE(bars.ShowBrowserBar);
  }

  {
    CStoreKey key;
    // The values stand in the order tool, status, address, tab and browser bar, as the expected
    // lines below show.
    ASSERT_TRUE(workspace::SaveBarVisibility(key, kKey, {true, false, true, true, false}));
    EXPECT_TRUE(key.IsOpen());
  }  // the key's destruction writes
  std::string file = StoreText();
  for (const char* line : {"\"ShowToolBar\"=dword:10000000\n", "\"ShowStatusBar\"=dword:00000000\n",
                           "\"ShowAddressBar\"=dword:10000000\n", "\"ShowTabBar\"=dword:10000000\n",
                           "\"ShowBrowserBar\"=dword:00000000\n"})
    EXPECT_NE(file.find(line), std::string::npos) << line << file;

  CStoreKey key;
  BarVisibility bars;
  ASSERT_TRUE(workspace::LoadBarVisibility(key, kKey, bars));
  EXPECT_TRUE(bars.ShowToolBar);
  EXPECT_FALSE(bars.ShowStatusBar);
}

// The window's placement is kept as one text; only a whole, sized one is taken.
TEST_F(SettingsStoreTest, WindowPlacementTakesOnlyAWholeSizedValue) {
  struct Case {
    const char* stored;  // the WindowPlacement line, empty for none
    bool taken;
  };
  // A whole value is five numbers: left, top, width, height and a state of 0 or 1. A negative left
  // is fine, as on the first taken line. 9999999999 is beyond 2147483647, the largest signed
  // 32-bit number, and must be refused, not cut down.
  const Case cases[] = {
      {"", false},
      {"\"WindowPlacement\"=\"-8,20,960,600,1\"\n", true},
      {"\"WindowPlacement\"=\"10,20,0,600,0\"\n", false},      // no width
      {"\"WindowPlacement\"=\"10,20,960,600\"\n", false},      // no state
      {"\"WindowPlacement\"=\"10,20,960,600,2\"\n", false},    // a state of neither kind
      {"\"WindowPlacement\"=\"10,20,960,600,0,5\"\n", false},  // more than it holds
      {"\"WindowPlacement\"=\"10,20,9999999999,600,0\"\n", false},
      {"\"WindowPlacement\"=dword:00000001\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    WriteStore(std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n") +
               c.stored);
    CStoreKey key;
    // Recognisable start values: after a refused text the width must still be 3, also where its
    // first numbers could be read.
    workspace::WindowPlacement p{1, 2, 3, 4, false};
    EXPECT_EQ(workspace::LoadWindowPlacement(key, kKey, p), c.taken);
    if (c.taken) {
      EXPECT_EQ(p.Left, -8);
      EXPECT_EQ(p.Top, 20);
      EXPECT_EQ(p.Width, 960);
      EXPECT_EQ(p.Height, 600);
      EXPECT_TRUE(p.Maximized);
    } else {
      EXPECT_EQ(p.Width, 3);  // untouched
    }
  }
  {
    // The block ends the key's life before the text is read, because the file is written by then
    // at the latest.
    CStoreKey key;
    ASSERT_TRUE(workspace::SaveWindowPlacement(key, kKey, {-4, 30, 1000, 700, false}));
  }
  EXPECT_NE(StoreText().find("\"WindowPlacement\"=\"-4,30,1000,700,0\"\n"), std::string::npos)
      << StoreText();
}

// The server's environment is off at first and its box writes back the number it was stored
// with; the extra variables are empty at first.
TEST_F(SettingsStoreTest, TheServersEnvironmentAndTheExtraVariables) {
  CStoreKey key;
  WorkspaceSettings s;
  Panes panes;
  workspace::LoadSettings(key, kKey, s, panes);
  EXPECT_EQ(s.CgiEnvironment, 0);
  EXPECT_EQ(panes.fields[ids::IDC_SET_CGIENV], "0");
  EXPECT_EQ(panes.fields[ids::IDC_SET_EXTRAENV], "");
  EXPECT_EQ(s.CarryCookies, 0);
  EXPECT_EQ(panes.fields[ids::IDC_SET_CARRYCOOKIES], "0");
  // Uploads and the stream on the Server pane are off at first too.
  EXPECT_EQ(s.Multipart, 0);
  EXPECT_EQ(panes.fields[ids::IDC_SET_MULTIPART], "0");
  EXPECT_EQ(s.ServerSendsStream, 0);
  EXPECT_EQ(panes.fields[ids::IDC_SET_SERVERSTREAM], "0");
  // The box knows only on and off, the store a number. With 5 stored, a ticked box keeps 5 and a
  // cleared one writes 0; with 0 stored, a ticked box writes 1. Negative numbers count as on, so
  // -1 stays -1.
  struct Case {
    int32_t stored;
    const char* box;
    int32_t written;
  } cases[] = {{5, "1", 5}, {5, "0", 0}, {0, "1", 1}, {0, "0", 0}, {-1, "1", -1}};
  for (const Case& c : cases) {
    s.CgiEnvironment = c.stored;
    panes.fields[ids::IDC_SET_CGIENV] = c.box;
    workspace::SaveSettings(key, kKey, s, panes);
    ASSERT_TRUE(key.Create(kKey));
    // A value that no case expects, so a query that leaves it alone cannot pass by chance.
    int32_t n = -99;
    EXPECT_TRUE(key.QueryDword("CgiEnvironment", n));
    EXPECT_EQ(n, c.written) << c.stored << " " << c.box;
    key.Close();
  }
}

// The history is kept unless the store says 0; what the menu sets is written back.
TEST_F(SettingsStoreTest, KeepHistoryIsOnUnlessStoredOff) {
  CStoreKey key;
  WorkspaceSettings s;
  Panes panes;
  workspace::LoadSettings(key, kKey, s, panes);
  EXPECT_EQ(s.KeepHistory, 1);
  // Stands for the menu's change: this value has no pane field and is saved straight from the
  // struct.
  s.KeepHistory = 0;
  ASSERT_TRUE(workspace::SaveSettings(key, kKey, s, panes));
  EXPECT_NE(StoreText().find("\"KeepHistory\"=dword:00000000\n"), std::string::npos) << StoreText();
  WorkspaceSettings again;
  workspace::LoadSettings(key, kKey, again, panes);
  EXPECT_EQ(again.KeepHistory, 0);
}

// Two windows on one store: each close writes what that window changed since its load, and
// fills in what the store lacks; what only the other changed stays, whichever closes last.
TEST_F(SettingsStoreTest, TwoWindowsWriteOnlyWhatEachChanged) {
  WriteStore(
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane]\n"
      "\"Command\"=\"/usr/bin/perl\"\n\"ShowTabBar\"=dword:10000000\n");
  // What one window holds: its current values and, beside them, a copy of the state just after its
  // load, against which the save finds its changes.
  struct Window {
    CStoreKey key;
    WorkspaceSettings settings;
    WorkspaceSettings loaded;
    Panes panes;
    BarVisibility bars;
    BarVisibility loadedBars;
  } a, b;
  // Both windows load before either saves, so the copy of b knows nothing of a's changes. That is
  // what makes this a conflict.
  for (Window* w : {&a, &b}) {
    workspace::LoadSettings(w->key, kKey, w->settings, w->panes);
    // Gathers the struct and the pane fields into one WorkspaceSettings, the form in which
    // SaveSettings takes its point of comparison.
    w->loaded = workspace::HeldSettings(w->settings, w->panes);
    ASSERT_TRUE(workspace::LoadBarVisibility(w->key, kKey, w->bars));
    w->loadedBars = w->bars;
    // LoadBarVisibility left the key open; closing it lets go of the store before the other
    // window's turn.
    w->key.Close();
  }
  // The two windows change different values. The store lacks DefaultExt, so a fills it in and b,
  // which changed it, then writes "cgi" over that. SplitServer is 0 in b as at its load, so b
  // leaves the 1 written by a alone.
  a.panes.fields[ids::IDC_SET_COMMAND] = "/usr/bin/perl -w";
  a.settings.SplitServer = 1;
  a.bars.ShowStatusBar = false;
  b.panes.sizes[res::PANE_EDIT] = 20;
  b.settings.DefaultExt = "cgi";
  b.bars.ShowTabBar = false;
  for (Window* w : {&a, &b}) {
    ASSERT_TRUE(workspace::SaveSettings(w->key, kKey, w->settings, w->panes, &w->loaded));
    ASSERT_TRUE(workspace::SaveBarVisibility(w->key, kKey, w->bars, &w->loadedBars));
    // The bars are written through a key that stays open, so success is known only once the close
    // reports it.
    ASSERT_TRUE(w->key.Close());
  }

  CStoreKey key;
  ASSERT_TRUE(key.Create(kKey));
  std::string text;
  int32_t n = 0;
  EXPECT_TRUE(key.QueryString("Command", text, SIZE_MAX) && text == "/usr/bin/perl -w") << text;
  EXPECT_TRUE(key.QueryString("DefaultExt", text, SIZE_MAX) && text == "cgi") << text;
  // The first close's new temporary file is the one kept.
  EXPECT_TRUE(key.QueryString("TempPath", text, SIZE_MAX) && text == a.settings.TempPath) << text;
  EXPECT_TRUE(key.QueryDword("SplitServer", n) && n == 1) << n;
  EXPECT_TRUE(key.QueryDword("FontSizeEditer", n) && n == 20) << n;
  EXPECT_TRUE(key.QueryDword("WaitTime", n) && n == 2000) << n;
  EXPECT_TRUE(key.QueryDword("ShowStatusBar", n) && n == 0) << n;
  EXPECT_TRUE(key.QueryDword("ShowTabBar", n) && n == 0) << n;
  // Missing from the store and changed by neither window, so it is filled in as shown: 268435456
  // is 10000000 in hexadecimal.
  EXPECT_TRUE(key.QueryDword("ShowToolBar", n) && n == 268435456) << n;
  // Only presence counts here. The raw query answers for texts and numbers alike, so one loop
  // covers both kinds, the notice under the empty name included.
  for (const char* name : {"", "RootDir", "Server", "CurrentDirectory", "FontName", "Stream",
                           "FontSizeCommand", "FontSizeServer", "RecentFiles", "LeftMargin",
                           "SplitCommand", "SplitBrowser", "DbClickEditGoLine", "CgiEnvironment",
                           "ExtraEnvironment", "ShowAddressBar", "ShowBrowserBar"})
    EXPECT_TRUE(key.QueryStringRaw(name, text)) << name;
}

}  // namespace
