// The reload question after another program changed the script.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>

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

}  // namespace
