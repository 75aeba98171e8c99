#include "workspace/ThreadFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <vector>

#include "codec/TextCodec.h"
#include "support/TempDir.h"
#include "support/WindowThread.h"
#include "workspace/SafeFileWriter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using workspace::CThreadFile;
using workspace::WatchState;

// Runs a shell command as another process and waits for it.
void Sh(const std::string& command) {
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

void SetMtime(const std::string& path, time_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The window thread's side: this test thread runs what the watcher delivers through the gate.
class FileWatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    m_thread.SetWorkspace(
        m_gate,
        [this] {
          EXPECT_TRUE(m_gate->IsWindowThread());
          ++m_nPrompts;
          if (m_onPrompt) m_onPrompt();
        },
        [this] {
          EXPECT_TRUE(m_gate->IsWindowThread());
          ++m_nErrors;
        });
    m_thread.SetObserver([this](WatchState state) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_states.push_back(state);
      }
      m_window.Poke();
    });
    ASSERT_TRUE(m_thread.CreateThread());
    m_base = time(nullptr) - 1000;
    m_script = m_dir.Write("script.pl", "print 1;\n");
    m_other = m_dir.Write("other.txt", "other");
    SetMtime(m_script, m_base);
    fs::create_directories(m_dir.Path() / "stage");
  }

  void TearDown() override {
    m_thread.QuitWatcher();
    EXPECT_TRUE(WaitUntil([&] { return Count(WatchState::Ended) == 1; }));
    m_gate->Close();
    m_thread.Join();
  }

  // Pumps the gate until `done` holds (checked with the state lock held); bounded.
  bool WaitUntil(const std::function<bool()>& done) {
    return m_window.PumpUntil(
        [&] {
          std::lock_guard<std::mutex> lock(m_mutex);
          return done();
        },
        std::chrono::seconds(10));
  }
  // Times the watcher entered `state`; call with the lock held (inside WaitUntil) or after.
  int Count(WatchState state) const {
    int n = 0;
    for (WatchState s : m_states) n += s == state;
    return n;
  }
  int Locked(WatchState state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Count(state);
  }
  bool WaitFor(WatchState state, int atLeast) {
    return WaitUntil([&] { return Count(state) >= atLeast; });
  }
  // Starts watching `path` and waits until the watcher has started over with it.
  void StartAndWait(const std::string& path) {
    size_t from;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      from = m_states.size();
    }
    m_thread.StartWatch(codec::FsPath(path));
    ASSERT_TRUE(WaitUntil([&] {
      // The watcher passes through Idle on its way, unless it was there already.
      bool idle = from > 0 && m_states[from - 1] == WatchState::Idle;
      for (size_t i = from; i < m_states.size(); ++i) {
        if (m_states[i] == WatchState::Idle) idle = true;
        if (idle && m_states[i] == WatchState::Watching) return true;
      }
      return false;
    }));
  }

  // Another program replaces the file's content in one step, with the given time.
  void ChangeElsewhere(const std::string& path, const std::string& content, time_t mtime) {
    std::string staged = (m_dir.Path() / "stage" / "next").string();
    Sh("printf '%s' " + Quote(content) + " > " + Quote(staged) + " && touch -m -d @" +
       std::to_string(mtime) + " " + Quote(staged) + " && mv -f " + Quote(staged) + " " +
       Quote(path));
  }

  // Another program touches another file of the folder; returns once the watcher has looked
  // at the script and gone back to watching.
  void ChangeOtherFileAndWait() {
    int watching = Locked(WatchState::Watching);
    Sh("echo more >> " + Quote(m_other));
    ASSERT_TRUE(WaitFor(WatchState::Watching, watching + 1));
  }

  test::TempDir m_dir;
  std::string m_script;
  std::string m_other;
  time_t m_base = 0;
  test::WindowThread m_window;
  std::shared_ptr<platform::CWindowGate> m_gate = m_window.Gate();
  CThreadFile m_thread;
  std::mutex m_mutex;
  std::vector<WatchState> m_states;
  std::atomic<int> m_nPrompts{0};
  std::atomic<int> m_nErrors{0};
  std::function<void()> m_onPrompt;
};

TEST_F(FileWatcher, OutsideChangeIsAskedOnceAndALaterOneAgain) {
  m_thread.SetActive(true);
  StartAndWait(m_script);
  ChangeElsewhere(m_script, "print 2;\n", m_base + 10);
  ASSERT_TRUE(WaitUntil([&] { return m_nPrompts == 1; }));

  // The answered change is not asked again: the watcher starts over with the new time.
  ASSERT_TRUE(WaitFor(WatchState::Watching, 2));
  ChangeOtherFileAndWait();
  EXPECT_EQ(m_nPrompts, 1);

  // Still active: a later change is asked without a new activation.
  ChangeElsewhere(m_script, "print 3;\n", m_base + 20);
  ASSERT_TRUE(WaitUntil([&] { return m_nPrompts == 2; }));
  EXPECT_EQ(m_nErrors, 0);
}

TEST_F(FileWatcher, ChangeOfAnotherFileRaisesNoQuestion) {
  m_thread.SetActive(true);
  StartAndWait(m_script);
  for (int i = 0; i < 3; ++i) ChangeOtherFileAndWait();
  EXPECT_EQ(Locked(WatchState::WaitingActive), 0);
  // A control: the script's own change is seen after all that.
  ChangeElsewhere(m_script, "x", m_base + 10);
  ASSERT_TRUE(WaitUntil([&] { return m_nPrompts == 1; }));
}

TEST_F(FileWatcher, OwnSaveBetweenStopAndStartRaisesNoQuestion) {
  m_thread.SetActive(true);
  StartAndWait(m_script);
  int idle = Locked(WatchState::Idle);
  m_thread.StopWatch();
  ASSERT_TRUE(WaitFor(WatchState::Idle, idle + 1));
  {
    workspace::CSafeFileWriter writer;
    ASSERT_TRUE(writer.Open(codec::FsPath(m_script)));
    ASSERT_EQ(writer.Write("saved", 5), 5);
    ASSERT_TRUE(writer.Commit());
  }
  SetMtime(m_script, m_base + 10);
  StartAndWait(m_script);
  ChangeOtherFileAndWait();
  EXPECT_EQ(m_nPrompts, 0);
  EXPECT_EQ(Locked(WatchState::WaitingActive), 0);

  ChangeElsewhere(m_script, "outside", m_base + 20);
  ASSERT_TRUE(WaitUntil([&] { return m_nPrompts == 1; }));
}

TEST_F(FileWatcher, ChangeWhileInactiveIsAskedOnActivation) {
  StartAndWait(m_script);
  ChangeElsewhere(m_script, "x", m_base + 10);
  ASSERT_TRUE(WaitFor(WatchState::WaitingActive, 1));
  m_thread.SetActive(false);
  // The watcher waits for activation: nothing has been asked.
  EXPECT_EQ(m_nPrompts, 0);
  m_thread.SetActive(true);
  ASSERT_TRUE(WaitUntil([&] { return m_nPrompts == 1; }));
}

TEST_F(FileWatcher, QuitWhileChangeWaitsForActivationEndsWithoutQuestion) {
  StartAndWait(m_script);
  ChangeElsewhere(m_script, "x", m_base + 10);
  ASSERT_TRUE(WaitFor(WatchState::WaitingActive, 1));
  m_thread.QuitWatcher();
  ASSERT_TRUE(WaitFor(WatchState::Ended, 1));
  EXPECT_EQ(m_nPrompts, 0);
}

TEST_F(FileWatcher, DeletedFileShowsErrorOnceAndWatchingStaysOff) {
  m_thread.SetActive(true);
  StartAndWait(m_script);
  Sh("rm -f " + Quote(m_script));
  ASSERT_TRUE(WaitUntil([&] { return m_nErrors == 1; }));
  ASSERT_TRUE(WaitFor(WatchState::Idle, 2));
  // Watching is off: a new start is what brings it back, with no second error before it.
  std::string again = m_dir.Write("again.pl", "x");
  StartAndWait(again);
  EXPECT_EQ(m_nErrors, 1);
  EXPECT_EQ(Locked(WatchState::Error), 1);
  EXPECT_EQ(m_nPrompts, 0);
}

TEST_F(FileWatcher, NewPathReplacesTheWatchedFile) {
  std::string second = m_dir.Write("新しい.pl", "x");
  SetMtime(second, m_base);
  m_thread.SetActive(true);
  StartAndWait(m_script);
  StartAndWait(second);
  // The first file is no longer the one watched.
  int watching = Locked(WatchState::Watching);
  ChangeElsewhere(m_script, "y", m_base + 10);
  ASSERT_TRUE(WaitFor(WatchState::Watching, watching + 1));
  EXPECT_EQ(m_nPrompts, 0);
  ChangeElsewhere(second, "z", m_base + 10);
  ASSERT_TRUE(WaitUntil([&] { return m_nPrompts == 1; }));
}

TEST_F(FileWatcher, UnusablePathsShowTheError) {
  for (const std::string& path : {std::string("script.pl"), m_dir.File("missing.pl")}) {
    int errors = m_nErrors;
    m_thread.StartWatch(codec::FsPath(path));
    ASSERT_TRUE(WaitUntil([&] { return m_nErrors == errors + 1; })) << path;
  }
  EXPECT_EQ(Locked(WatchState::Watching), 0);
}

TEST_F(FileWatcher, ReloadDuringQuestionRestartsWithTheNewTime) {
  // The question's Yes reads the file again and starts the watcher, as the workspace does.
  m_thread.SetActive(true);
  m_onPrompt = [&] { m_thread.StartWatch(codec::FsPath(m_script)); };
  StartAndWait(m_script);
  ChangeElsewhere(m_script, "x", m_base + 10);
  ASSERT_TRUE(WaitUntil([&] { return m_nPrompts == 1; }));
  ASSERT_TRUE(WaitFor(WatchState::Watching, 2));
  ChangeOtherFileAndWait();
  EXPECT_EQ(m_nPrompts, 1);
}

}  // namespace
