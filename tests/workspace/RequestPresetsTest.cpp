// The named request sets in the real store file: saving, listing by script, renaming,
// deleting, names and values the file's format escapes, and a list edited by hand.
#include "workspace/RequestPresets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/UserStore.h"
#include "support/TempDir.h"

namespace {

using workspace::PresetResult;
using workspace::RequestPreset;
namespace fs = std::filesystem;

const std::string kKey = "Software\\Quelbrix\\Morvane";
const codec::FsPath kOne("/srv/cgi-bin/one.cgi");
const codec::FsPath kTwo("/srv/cgi-bin/two.cgi");
// A set saved with this empty path belongs to every script.
const codec::FsPath kNone;

// Fields not set here keep RequestPreset's own defaults, which one test below relies on.
RequestPreset Set(const std::string& name, const codec::FsPath& script = kNone,
                  const std::string& stream = "a=1") {
  RequestPreset p;
  p.Name = name;
  p.Script = script;
  p.Stream = stream;
  return p;
}

std::vector<std::string> Names(const std::vector<RequestPreset>& sets) {
  std::vector<std::string> out;
  for (const RequestPreset& p : sets) out.push_back(p.Name);
  return out;
}

// Gives each test a store file in a temporary folder. The config/morvane folder exists from the
// start, so a test can write registry.reg by hand before anything has been saved.
class RequestPresetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_dir.Path() / "config/morvane");
    setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  std::string StoreText() const { return test::TempDir::Read(platform::StoreFilePath()); }
  // Saves without permission to replace, so a name already taken in the same scope fails here. A
  // failed ASSERT leaves only this helper, and the calling test goes on.
  void Save(const RequestPreset& p) {
    ASSERT_EQ(workspace::SavePreset(kKey, p, false), PresetResult::Done) << p.Name;
  }
  // Reads the store anew on each call, so it shows what was really written and not a list kept in
  // memory.
  std::vector<std::string> Listed(const codec::FsPath& script) {
    return Names(workspace::LoadPresets(kKey, script));
  }

  test::TempDir m_dir;
};

TEST_F(RequestPresetsTest, AScriptSeesItsOwnSetsFirstThenThoseForEveryScript) {
  EXPECT_TRUE(workspace::LoadPresets(kKey, kOne).empty());
  Save(Set("all 1"));
  Save(Set("one 1", kOne));
  Save(Set("two", kTwo));
  Save(Set("all 2"));
  Save(Set("one 2", kOne));
  // Each group keeps the order of saving: "one 2" was saved last, yet comes before "all 1" because
  // the script's own sets go first.
  EXPECT_EQ(Listed(kOne), (std::vector<std::string>{"one 1", "one 2", "all 1", "all 2"}));
  EXPECT_EQ(Listed(kTwo), (std::vector<std::string>{"two", "all 1", "all 2"}));
  EXPECT_EQ(Listed(codec::FsPath("/srv/cgi-bin/other.cgi")),
            (std::vector<std::string>{"all 1", "all 2"}));
  // Without a script only the shared sets are listed, not those of the single scripts.
  EXPECT_EQ(Listed(kNone), (std::vector<std::string>{"all 1", "all 2"}));
  EXPECT_NE(StoreText().find("[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane\\Presets]"),
            std::string::npos)
      << StoreText();
}

// Every value comes back as it was saved, through the file on disk.
TEST_F(RequestPresetsTest, EveryValueComesBackExactly) {
  RequestPreset p;
  p.Name = "検索 \"テスト\" \\ 1";
  p.Script = codec::FsPath("/srv/cgi-bin/\xff\xfe \"q\"\\b.cgi");  // bytes that are no UTF-8
  p.Method = "POST";
  p.Option = "x=1&y=\xe5\x80\xa4";
  // The \\x41 is four plain characters here; decoding it as an escape on the way back would turn
  // it into an A. The line ends must also survive as CR LF, including the empty line.
  p.Stream = "a=1\r\nb=日本語\r\n\r\nc=\t\\x41 \"\"";
  p.CgiEnvironment = 1;
  p.ExtraEnvironment = "HTTP_COOKIE=s=1; t=2\r\nX=値";
  Save(p);
  const std::vector<RequestPreset> back = workspace::LoadPresets(kKey, p.Script);
  ASSERT_EQ(back.size(), 1u);
  // Compares the whole set, so a field that is lost or altered in the file shows up here.
  EXPECT_EQ(back[0], p);
  // A set that was never given a method or a box is a GET without the server's variables.
  Save(Set("plain"));
  const std::vector<RequestPreset> all = workspace::LoadPresets(kKey, kNone);
  // Only "plain" is listed, since the first set belongs to a script.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Method, "GET");
  EXPECT_EQ(all[0].CgiEnvironment, 0);
}

TEST_F(RequestPresetsTest, NamesTheFormatEscapesRoundTrip) {
  // Several of these look like the file's own syntax, such as [Section], a=b and @, and Count and
  // Name1 are also names of values the list itself uses. All must be kept as plain data.
  const std::vector<std::string> names = {
      "日本語の組", "\"quoted\"",       "back\\slash", "tab\there", "[Section]", "a=b",
      "@",          " leading",         "Count",       "Name1",     "%s %d",     "\\x41\\r\\n",
      "😀 emoji",    "ｶﾀｶﾅ・全角　空白",
  };
  // Each stream carries its set's name, so values that end up with the wrong set are noticed.
  for (const std::string& name : names) Save(Set(name, kNone, "for " + name));
  const std::vector<RequestPreset> back = workspace::LoadPresets(kKey, kNone);
  ASSERT_EQ(back.size(), names.size()) << StoreText();
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(back[i].Name, names[i]);
    EXPECT_EQ(back[i].Stream, "for " + names[i]);
  }
}

TEST_F(RequestPresetsTest, ANameIsTakenOnlyWithinItsScopeAndReplacedOnlyWhenAsked) {
  Save(Set("same"));
  Save(Set("same", kOne, "own"));  // the other scope: a set of its own
  Save(Set("after"));
  EXPECT_EQ(Listed(kOne), (std::vector<std::string>{"same", "same", "after"}));

  // A refused save must leave the stored set alone, which the next line checks by its old stream.
  EXPECT_EQ(workspace::SavePreset(kKey, Set("same", kNone, "new"), false), PresetResult::Exists);
  EXPECT_EQ(workspace::LoadPresets(kKey, kNone)[0].Stream, "a=1");
  EXPECT_EQ(workspace::SavePreset(kKey, Set("same", kNone, "new"), true), PresetResult::Done);
  const std::vector<RequestPreset> back = workspace::LoadPresets(kKey, kOne);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].Stream, "own");
  EXPECT_EQ(back[1].Stream, "new");  // in its place, before "after"
  EXPECT_EQ(back[2].Name, "after");
  // A set without a name is refused, and reading skips nameless entries as well.
  EXPECT_EQ(workspace::SavePreset(kKey, Set(""), false), PresetResult::Missing);
}

TEST_F(RequestPresetsTest, RenameKeepsThePlaceAndRefusesATakenName) {
  Save(Set("first"));
  Save(Set("second"));
  Save(Set("first", kOne));
  // Only the shared set is renamed; the script's own "first" keeps its name.
  EXPECT_EQ(workspace::RenamePreset(kKey, kNone, "first", "最初"), PresetResult::Done);
  EXPECT_EQ(Listed(kOne), (std::vector<std::string>{"first", "最初", "second"}));
  EXPECT_EQ(workspace::RenamePreset(kKey, kNone, "second", "最初"), PresetResult::Exists);
  EXPECT_EQ(workspace::RenamePreset(kKey, kNone, "gone", "x"), PresetResult::Missing);
  // The scope must match exactly: sets named "first" have been saved, but none for kTwo.
  EXPECT_EQ(workspace::RenamePreset(kKey, kTwo, "first", "x"), PresetResult::Missing);
  EXPECT_EQ(Listed(kOne), (std::vector<std::string>{"first", "最初", "second"}));
  // The set's other values stay with it under the new name.
  EXPECT_EQ(workspace::LoadPresets(kKey, kNone)[0].Stream, "a=1");
}

TEST_F(RequestPresetsTest, DeleteMovesTheLaterSetsUpAndLeavesNoValuesBehind) {
  Save(Set("a"));
  Save(Set("b", kNone, "b's"));
  Save(Set("c", kNone, "c's"));
  EXPECT_EQ(workspace::DeletePreset(kKey, kNone, "a"), PresetResult::Done);
  const std::vector<RequestPreset> back = workspace::LoadPresets(kKey, kNone);
  EXPECT_EQ(Names(back), (std::vector<std::string>{"b", "c"}));
  // The values moved up together with the name; otherwise "c" would now show the stream of "b".
  EXPECT_EQ(back[1].Stream, "c's");
  const std::string store = StoreText();
  // "b" moves from number 2 to 1 and "c" from 3 to 2, so the count drops to 2 and nothing numbered
  // 3 may remain.
  EXPECT_NE(store.find("\"Count\"=dword:00000002"), std::string::npos) << store;
  for (const char* value : {"\"Name3\"", "\"Stream3\"", "\"CgiEnvironment3\"", "\"Script3\""})
    EXPECT_EQ(store.find(value), std::string::npos) << value << "\n" << store;
  EXPECT_EQ(workspace::DeletePreset(kKey, kNone, "a"), PresetResult::Missing);
  // "b" exists, but as a shared set, so a script's scope does not reach it.
  EXPECT_EQ(workspace::DeletePreset(kKey, kOne, "b"), PresetResult::Missing);
}

// Each change is made on the list as the store holds it then: a window that listed the sets
// before another one saved keeps that one's set when it saves its own.
TEST_F(RequestPresetsTest, TwoWindowsKeepEachOthersSets) {
  // A snapshot taken before either save; it stays empty whatever is stored later.
  const std::vector<RequestPreset> seenByA = workspace::LoadPresets(kKey, kNone);
  Save(Set("from B"));
  Save(Set("from A"));
  EXPECT_TRUE(seenByA.empty());
  EXPECT_EQ(Listed(kNone), (std::vector<std::string>{"from B", "from A"}));
}

// A list edited by hand: numbers without a name are skipped, a count out of range is bounded,
// and the next change writes the list afresh, numbered from 1.
TEST_F(RequestPresetsTest, AListEditedByHandIsReadAsFarAsItMakesSense) {
  struct Case {
    // Written into the file as it stands. A count of 4 reads numbers 1 to 4 and skips 2, which has
    // no name, and 4, whose name is empty; "five" lies beyond it. The huge 7fffffff is bounded but
    // still reaches 5, and ffffffff, which is -1 as a signed 32-bit number, lists nothing.
    const char* count;
    std::vector<std::string> listed;
  } cases[] = {
      {"dword:00000004", {"one", "three"}},
      {"dword:7fffffff", {"one", "three", "five"}},
      {"dword:ffffffff", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Replaces the whole store file, so each round starts from its own count.
    m_dir.Write(
        "config/morvane/registry.reg",
        std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane\\Presets]\n"
                    "\"Count\"=") +
            c.count +
            "\n\"Name1\"=\"one\"\n\"Stream2\"=\"nameless\"\n\"Name3\"=\"three\"\n"
            "\"Name4\"=\"\"\n\"Name5\"=\"five\"\n");
    EXPECT_EQ(Listed(kNone), c.listed);
  }
  m_dir.Write("config/morvane/registry.reg",
              "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quelbrix\\Morvane\\Presets]\n"
              "\"Count\"=dword:00000003\n\"Name1\"=\"one\"\n\"Name3\"=\"three\"\n");
  // Saving closes the gap at number 2: "three" moves from 3 to 2 and "new" takes 3, so the count
  // of 3 is right again.
  Save(Set("new"));
  EXPECT_EQ(Listed(kNone), (std::vector<std::string>{"one", "three", "new"}));
  const std::string store = StoreText();
  EXPECT_NE(store.find("\"Name2\"=\"three\""), std::string::npos) << store;
  EXPECT_NE(store.find("\"Name3\"=\"new\""), std::string::npos) << store;
}

}  // namespace
