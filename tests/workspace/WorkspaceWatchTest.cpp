// The reload question after another program changed the script.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <filesystem>

#include "workspace/WorkspaceFixture.h"

namespace {

using namespace workspace;
using test::Sj;
using test::WorkspaceTest;

// Another program replaces the file with new content whose time lies a few seconds later
// than the one the watcher noted (times are compared in whole seconds).
// The new file is made in another folder and moved in, so that the script's folder sees one
// change only.
void ChangeFromOutside(const std::string& path, const std::string& bytes, int secondsLater) {
  test::TempDir staging;
  const std::string temp = staging.File("new");
  const std::string script = "printf '" + bytes + "' > '" + temp + "' && touch -d @" +
                             std::to_string(time(nullptr) + secondsLater) + " '" + temp +
                             "' && mv '" + temp + "' '" + path + "'";
  ASSERT_EQ(std::system(script.c_str()), 0);
}

class Watch : public WorkspaceTest {
 protected:
  // Opens `path` and waits until the watcher has noted its time.
  void OpenWatched(const std::string& path) {
    m_wnd->FileThread().SetObserver([this](WatchState s) { m_state = s; });
    Create(path);
    ASSERT_TRUE(Pump([&] { return m_state.load() == WatchState::Watching; }));
  }
  std::atomic<WatchState> m_state{WatchState::Idle};
};

TEST_F(Watch, ChangedScriptIsOfferedForReloadOnceActive) {
  const std::string path = m_dir.Write("w.txt", "first");
  OpenWatched(path);
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().ReplaceSel(" unsaved");
  m_wnd->FileThread().SetActive(false);
  test::Prompts().QueueAnswer(platform::IDYES);
  ChangeFromOutside(path, "second", 5);
  // Inactive: no question however long we wait for one.
  EXPECT_FALSE(Pump([] { return !test::Prompts().Messages().empty(); }, 300));
  m_wnd->FileThread().SetActive(true);
  ASSERT_TRUE(Pump([] { return !test::Prompts().Messages().empty(); }));
  EXPECT_EQ(test::Prompts().Messages()[0].text,
            "他のアプリケーションでファイルが更新されました。再度読み込みますか？");
  EXPECT_EQ(m_wnd->EditPane().GetWholeText(), "second");  // unsaved changes dropped
  EXPECT_FALSE(m_wnd->EditPane().GetModify());
}

TEST_F(Watch, OwnSaveRaisesNoQuestion) {
  const std::string path = m_dir.Write("w.txt", "first");
  OpenWatched(path);
  m_wnd->FileThread().SetActive(true);
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().ReplaceSel(" more");
  m_state = WatchState::Idle;
  ASSERT_TRUE(m_wnd->SaveFile());
  ASSERT_TRUE(Pump([&] { return m_state.load() == WatchState::Watching; }));
  EXPECT_TRUE(test::Prompts().Messages().empty());
  // A later outside change is still noticed, so the watcher runs again after the save.
  ChangeFromOutside(path, "outside", 7);
  ASSERT_TRUE(Pump([] { return !test::Prompts().Messages().empty(); }));
  EXPECT_EQ(test::Prompts().Messages().size(), 1u);
}

// A save that would lose characters asks first. No keeps the file, the text, the modified flag
// and the watcher as they were; Yes writes '?' for each character the set cannot hold.
TEST_F(Watch, ASaveThatLosesCharactersAsksFirst) {
  const std::string path = m_dir.Write("s.cgi", Sj("print \"あ\";\n"));
  OpenWatched(path);
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Sjis);
  m_wnd->FileThread().SetActive(true);
  // Typed: é and an emoji, which Shift-JIS cannot hold, and ｱ, which it can.
  m_wnd->EditPane().SetSel(-1, -1);
  m_wnd->EditPane().insert(QString::fromUtf8("#é😀ｱ"));
  ASSERT_TRUE(m_wnd->EditPane().GetModify());
  m_state = WatchState::Watching;
  test::Prompts().QueueAnswer(platform::IDNO);
  EXPECT_FALSE(m_wnd->SaveFile());
  auto shown = test::Prompts().Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            path + " を SJIS で保存すると、2 文字が「?」に置き換わります。保存しますか？");
  EXPECT_EQ(shown[0].caption, "Morvane");
  EXPECT_EQ(shown[0].type,
            static_cast<unsigned>(platform::MB_YESNO | platform::MB_ICONEXCLAMATION));
  EXPECT_EQ(test::TempDir::Read(path), Sj("print \"あ\";\n"));
  EXPECT_EQ(m_wnd->EditPane().text(), QString::fromUtf8("print \"あ\";\n#é😀ｱ"));
  EXPECT_TRUE(m_wnd->EditPane().GetModify());
  EXPECT_EQ(m_state.load(), WatchState::Watching);  // never stopped
  // Still watched: a change by another program is offered for reload.
  test::Prompts().Clear();
  test::Prompts().QueueAnswer(platform::IDNO);
  ChangeFromOutside(path, "outside", 5);
  ASSERT_TRUE(Pump([] { return !test::Prompts().Messages().empty(); }));
  EXPECT_EQ(test::Prompts().Messages()[0].text,
            "他のアプリケーションでファイルが更新されました。再度読み込みますか？");

  test::Prompts().Clear();
  test::Prompts().QueueAnswer(platform::IDYES);
  ASSERT_TRUE(m_wnd->SaveFile());
  EXPECT_EQ(test::Prompts().Messages().size(), 1u);
  EXPECT_EQ(test::TempDir::Read(path), Sj("print \"あ\";\n#??ｱ"));
  EXPECT_FALSE(m_wnd->EditPane().GetModify());
}

// The question names the set the text goes to and counts what that set loses: EUC-JP also
// loses CP932's characters beyond JIS X 0208 (NEC's row 13 here); a new script is named as such.
TEST_F(Watch, TheQuestionCountsForTheSetSavedTo) {
  const std::string path = m_dir.Write("u.cgi", "print \"é ① あ 𠀋\";\n");
  Create(path);
  ASSERT_EQ(m_wnd->FileCharSet(), codec::CharSet::Utf8);
  const std::string euc = m_dir.File("e.cgi");
  test::Prompts().QueueFile(euc, codec::CharSet::Euc);
  test::Prompts().QueueAnswer(platform::IDNO);
  EXPECT_FALSE(m_wnd->SaveFileAs());
  ASSERT_EQ(test::Prompts().Messages().size(), 1u);
  EXPECT_EQ(test::Prompts().Messages()[0].text,
            euc + " を EUC で保存すると、3 文字が「?」に置き換わります。保存しますか？");
  EXPECT_FALSE(std::filesystem::exists(euc));
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Utf8);
  EXPECT_EQ(m_wnd->EditPane().GetTextCode(), codec::TextCode::Utf8);
  EXPECT_EQ(m_wnd->PathName().Bytes(), path);

  test::Prompts().Clear();
  test::Prompts().QueueFile(euc, codec::CharSet::Euc);
  test::Prompts().QueueAnswer(platform::IDYES);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_EQ(test::TempDir::Read(euc), "print \"? ? \xA4\xA2 ?\";\n");
  EXPECT_EQ(m_wnd->FileCharSet(), codec::CharSet::Euc);

  // Shift-JIS holds ①: one character fewer is lost. As UTF-8 nothing is, and nothing is asked.
  ASSERT_TRUE(m_wnd->OpenFile(codec::FsPath(path)));
  test::Prompts().Clear();
  test::Prompts().QueueFile(m_dir.File("s.cgi"), codec::CharSet::Sjis);
  EXPECT_FALSE(m_wnd->SaveFileAs());
  EXPECT_EQ(
      test::Prompts().Messages().back().text,
      m_dir.File("s.cgi") + " を SJIS で保存すると、2 文字が「?」に置き換わります。保存しますか？");
  test::Prompts().Clear();
  test::Prompts().QueueFile(m_dir.File("u2.cgi"), codec::CharSet::Utf8);
  ASSERT_TRUE(m_wnd->SaveFileAs());
  EXPECT_TRUE(test::Prompts().Messages().empty());
  EXPECT_EQ(test::TempDir::Read(m_dir.File("u2.cgi")), "print \"é ① あ 𠀋\";\n");

  ASSERT_TRUE(m_wnd->NewFile());
  m_wnd->EditPane().insert(QString::fromUtf8("é"));
  test::Prompts().Clear();
  test::Prompts().QueueFile(m_dir.File("n.cgi"), codec::CharSet::Ascii);
  EXPECT_FALSE(m_wnd->SaveFile());
  EXPECT_EQ(test::Prompts().Messages().back().text,
            "新規ファイルを ASCII で保存すると、1 文字が「?」に置き換わります。保存しますか？");
  EXPECT_FALSE(std::filesystem::exists(m_dir.File("n.cgi")));
  m_wnd->EditPane().SetModify(false);
}

}  // namespace
