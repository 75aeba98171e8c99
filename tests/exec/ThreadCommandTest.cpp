// The command thread with real processes. The test thread plays the window thread: it pumps
// the gate through which the worker writes into a recording Run pane.
#include "exec/ThreadCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "codec/TextCodec.h"
#include "editor/PaneFit.h"
#include "exec/RunRequest.h"
#include "platform/WindowGate.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "support/ProcessGone.h"
#include "support/TempDir.h"
#include "support/WindowThread.h"

namespace {

using namespace std::chrono_literals;
using exec::CommandRequest;
using exec::CThreadCommand;
using res::TextId;
using test::IsGone;

std::string T(TextId id) { return res::Text(id); }
std::string CutLine(size_t notShown) {
  return res::Format(T(TextId::MsgOutputCut), std::to_string(notShown));
}

// The Run pane: keeps its text and every operation, on the window thread only.
class RecordingPane : public editor::IPaneText {
 public:
  struct Op {
    bool bSet;
    std::string bytes;
    bool bError = false;  // appended as standard error
    bool operator==(const Op&) const = default;
  };
  int SetTextBytes(const char* bytes, int length) override {
    text.assign(bytes, static_cast<size_t>(length));
    return Record({true, text});
  }
  int AppendBytes(const char* bytes, int length) override {
    text.append(bytes, static_cast<size_t>(length));
    return Record({false, std::string(bytes, static_cast<size_t>(length))});
  }
  int AppendErrorBytes(const char* bytes, int length) override {
    text.append(bytes, static_cast<size_t>(length));
    return Record({false, std::string(bytes, static_cast<size_t>(length)), true});
  }
  codec::TextCode PaneCode() const override { return code; }
  codec::TextCode code = codec::TextCode::Cp932;
  void SetStrip(const editor::StripReport* report) override {
    strips.push_back(report ? *report : editor::StripReport{});
    stale.push_back(report == nullptr);
  }
  void ShowLiveBytes(const char* bytes, int length, bool replace, bool error) override {
    if (replace) live.clear();
    live.append(bytes, static_cast<size_t>(length));
    deliveries.emplace_back(bytes, static_cast<size_t>(length));
    liveErrors.push_back(error);
    if (replace) ++liveReplaces;
  }
  std::string text;
  std::vector<Op> ops;  // the four text operations only
  std::function<void(const Op&)> onOp;
  std::vector<editor::StripReport> strips;
  std::vector<bool> stale;  // SetStrip(nullptr)
  std::string live;         // what came as the process ran
  std::vector<std::string> deliveries;
  std::vector<bool> liveErrors;  // each delivery's: standard error
  int liveReplaces = 0;

 private:
  int Record(Op op) {
    ops.push_back(std::move(op));
    if (onOp) onOp(ops.back());
    return static_cast<int>(ops.back().bytes.size());
  }
};

RecordingPane::Op Set(const std::string& s) { return {true, s}; }
RecordingPane::Op Add(const std::string& s) { return {false, s}; }

// UTF-16 units of a valid UTF-8 text, as the pane counts them.
size_t Utf16Units(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) == 0x80 ? 0 : c >= 0xF0 ? 2 : 1;
  return n;
}

class ThreadCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_thread.SetOutput(editor::CPaneWriter(m_gate, &m_pane));
    ASSERT_TRUE(m_thread.CreateThread());
  }

  void TearDown() override {
    m_thread.Quit();
    m_gate->Close();
    m_thread.Join();
  }

  // Pumps the gate until `done` holds or the limit passes; returns `done()`.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return m_window.PumpUntil(done, limit, 5ms);
  }

  CommandRequest Request(const std::string& commandLine, uint32_t waitTime = 20000) {
    CommandRequest r;
    r.strCommandLine = commandLine;
    r.strDirectory = codec::FsPath(m_dir.Path().string());
    r.environment = exec::BuildEnvironmentBlock("GET", "");
    r.dwWaitTime = waitTime;
    r.dwPause = 0;
    return r;
  }

  void StartRun(CommandRequest r) {
    m_thread.SetRequest(std::move(r));
    m_thread.Start();
  }

  // Starts a run and pumps until its output is all delivered.
  void Run(CommandRequest r) {
    const uint64_t before = m_thread.CompletedRuns();
    StartRun(std::move(r));
    ASSERT_TRUE(PumpUntil([&] { return m_thread.CompletedRuns() > before; }));
  }

  // A pid the script wrote into `name`, once it is there.
  pid_t WaitForPid(const std::string& name) {
    std::string text;
    PumpUntil([&] {
      text = test::TempDir::Read(m_dir.File(name));
      return !text.empty() && text.back() == '\n';
    });
    return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
  }

  test::TempDir m_dir;
  test::WindowThread m_window;
  std::shared_ptr<platform::CWindowGate> m_gate = m_window.Gate();
  RecordingPane m_pane;
  CThreadCommand m_thread;
};

TEST_F(ThreadCommandTest, NormalEndShowsOnlyTheOutput) {
  Run(Request("/bin/sh -c 'printf 0123456789'"));
  EXPECT_EQ(m_pane.ops, (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait)), Set(""),
                                                        Add("0123456789")}));
  EXPECT_EQ(m_pane.text, "0123456789");
}

TEST_F(ThreadCommandTest, OutputBlocksAndCharacterCodes) {
  struct Case {
    const char* name;
    std::string command;
    int charSet;
    std::string text;
    std::vector<size_t> appends;
  } cases[] = {
      {"exactly one block", "perl -e 'print \"a\" x 4096'", 4, std::string(4096, 'a'), {4096}},
      {"EUC character across the block end",
       "perl -e 'print \"a\" x 4095, \"\\xA4\\xA2b\"'",
       2,
       std::string(4095, 'a') + "\x82\xA0"
                                "b",
       {4095, 3}},
      {"lone lead byte at the end", "printf 'ab\\244'", 2, "ab", {2}},
      {"half-width katakana and JIS X 0212 beside letters",
       "printf '\\216\\261a\\217\\260\\241b'",
       2,
       "\xB1"
       "a?b",
       {4}},
      {"half-width katakana across the block end",
       "perl -e 'print \"a\" x 4095, \"\\x8E\\xB1c\"'",
       2,
       std::string(4095, 'a') + "\xB1"
                                "c",
       {4095, 2}},
      {"JIS X 0212 across the block end",
       "perl -e 'print \"a\" x 4094, \"\\x8F\\xB0\\xA1d\"'",
       2,
       std::string(4094, 'a') + "?d",
       {4094, 2}},
      {"CR then an EUC character across the block end",
       "perl -e 'print \"a\" x 4094, \"\\r\\xA4\\xA2\"'",
       2,
       std::string(4094, 'a') + "\r\x82\xA0",
       {4094, 3}},
      {"CR LF across the block end",
       "perl -e 'print \"a\" x 4095, \"\\r\\nb\"'",
       4,
       std::string(4095, 'a') + "\r\nb",
       {4095, 3}},
      {"Shift-JIS character across the block end",
       "perl -e 'print \"a\" x 4095, \"\\x82\\xA0b\"'",
       3,
       std::string(4095, 'a') + "\x82\xA0"
                                "b",
       {4095, 3}},
      {"EUC-JP left alone with code 3", "printf '\\244\\242x'", 3, "\xA4\xA2x", {3}},
      {"EUC-JP left alone with code 4", "printf '\\244\\242'", 4, "\xA4\xA2", {2}},
      // UTF-8 passes as it is, and a block never ends inside a character.
      {"UTF-8 as it is",
       "printf 'caf\\303\\251 \\355\\225\\234'",
       65001,
       "caf\xC3\xA9 \xED\x95\x9C",
       {9}},
      {"four-byte UTF-8 across the block end",
       "perl -e 'print \"a\" x 4094, \"\\xF0\\xA0\\x80\\x8Bb\"'",
       65001,
       std::string(4094, 'a') + "\xF0\xA0\x80\x8B"
                                "b",
       {4094, 5}},
      {"three-byte UTF-8 across the block end",
       "perl -e 'print \"a\" x 4095, \"\\xE3\\x81\\x82\"'",
       65001,
       std::string(4095, 'a') + "\xE3\x81\x82",
       {4095, 3}},
      {"bytes that are no UTF-8 stay",
       "perl -e 'print \"a\" x 4095, \"\\xFF\\xC3x\"'",
       65001,
       std::string(4095, 'a') + "\xFF\xC3x",
       {4096, 2}},
      {"a cut character at the very end", "printf 'a\\360\\237'", 65001, "a\xF0\x9F", {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pane.ops.clear();
    m_pane.code = codec::TextCodeOf(static_cast<codec::CharSet>(c.charSet));
    CommandRequest r = Request(c.command);
    r.nScriptCharSet = static_cast<codec::CharSet>(c.charSet);
    Run(r);
    EXPECT_EQ(m_pane.text, c.text);
    ASSERT_GE(m_pane.ops.size(), 2u);
    std::vector<size_t> appends;
    for (size_t i = 2; i < m_pane.ops.size(); ++i) appends.push_back(m_pane.ops[i].bytes.size());
    EXPECT_EQ(appends, c.appends);
  }
}

// A UTF-8 script's run: the program's lines reach the pane in UTF-8, the output as it came; had
// the pane's code changed meanwhile (another script opened), the output would be converted.
TEST_F(ThreadCommandTest, Utf8RunsSpeakUtf8) {
  m_pane.code = codec::TextCode::Utf8;
  CommandRequest r = Request("printf '\\346\\274\\242 \\360\\237\\230\\200'");  // 漢 😀
  r.nScriptCharSet = codec::CharSet::Utf8;
  Run(r);
  const std::string wait = codec::Cp932ToUtf8(T(TextId::MsgRunWait));
  EXPECT_EQ(m_pane.ops, (std::vector<RecordingPane::Op>{Set(wait), Set(""), Add("漢 😀")}));
  m_pane.code = codec::TextCode::Cp932;
  m_pane.ops.clear();
  Run(r);
  EXPECT_EQ(m_pane.ops.back(), Add(codec::Utf8ToCp932("漢 ") + "?"));

  // Beyond the pane: cut before a whole character (two units each here), the count in UTF-8.
  m_pane.code = codec::TextCode::Utf8;
  m_pane.ops.clear();
  r.strCommandLine = "perl -e 'print \"\\xF0\\x9F\\x98\\x80\" x 20000'";
  Run(r);
  const std::string line = codec::Cp932ToUtf8(CutLine(80000));
  const size_t units = editor::kPaneCapacity - (Utf16Units(line) - 1) - 1;
  const size_t shownBytes = units / 2 * 4;
  const std::string expected = std::string(m_pane.text.substr(0, shownBytes)) + "\r\n" +
                               codec::Cp932ToUtf8(CutLine(80000 - shownBytes));
  EXPECT_TRUE(m_pane.text == expected) << m_pane.text.substr(shownBytes - 8);
  for (size_t i = 0; i < shownBytes; i += 4) ASSERT_EQ(m_pane.text.compare(i, 4, "😀"), 0) << i;
}

// Runs that are ended by the worker: the waiting line, the reason and the terminate line.
TEST_F(ThreadCommandTest, TimeOutTerminatesTheProcessAndItsGroup) {
  Run(Request("/bin/sh -c 'sleep 30 & echo $! > child; echo $$ > pid; wait'", 300));
  EXPECT_EQ(m_pane.ops,
            (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait)), Add(T(TextId::MsgTimeout)),
                                            Add(T(TextId::ErrTerminated))}));
  const pid_t pid = static_cast<pid_t>(std::stol(test::TempDir::Read(m_dir.File("pid"))));
  const pid_t child = static_cast<pid_t>(std::stol(test::TempDir::Read(m_dir.File("child"))));
  EXPECT_TRUE(IsGone(pid));
  EXPECT_TRUE(PumpUntil([&] { return IsGone(child); }, 5s)) << "the script's own child lives on";
}

TEST_F(ThreadCommandTest, WaitTimeLimits) {
  // All bits set: no limit; a process slower than any short limit still shows its output.
  Run(Request("/bin/sh -c 'sleep 0.3; printf done'", 0xFFFFFFFF));
  EXPECT_EQ(m_pane.text, "done");
  // Zero: terminated at once.
  Run(Request("sleep 5", 0));
  EXPECT_EQ(m_pane.text, T(TextId::MsgRunWait) + T(TextId::MsgTimeout) + T(TextId::ErrTerminated));
}

TEST_F(ThreadCommandTest, BreakWhileWaitingThenASecondBreakDoesNothing) {
  const uint64_t before = m_thread.CompletedRuns();
  StartRun(Request("/bin/sh -c 'echo $$ > pid; exec sleep 30'", 0xFFFFFFFF));
  const pid_t pid = WaitForPid("pid");
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(m_thread.IsBreak());
  m_thread.Break();
  ASSERT_TRUE(PumpUntil([&] { return m_thread.CompletedRuns() > before; }));
  EXPECT_EQ(m_pane.ops,
            (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait)), Add(T(TextId::MsgBreak)),
                                            Add(T(TextId::ErrTerminated))}));
  EXPECT_TRUE(IsGone(pid));
  // The flag stays set until the next start; a break asked while idle is forgotten.
  EXPECT_TRUE(m_thread.IsBreak());
  m_thread.Break();
  m_pane.ops.clear();
  Run(Request("printf ok"));
  EXPECT_EQ(m_pane.ops,
            (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait)), Set(""), Add("ok")}));
}

TEST_F(ThreadCommandTest, BreakWhileOutputIsShown) {
  m_pane.onOp = [this](const RecordingPane::Op& op) {
    if (!op.bSet && op.bytes.size() == 4096) m_thread.Break();
  };
  Run(Request("perl -e 'print \"z\" x 10000'"));
  EXPECT_EQ(m_pane.ops, (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait)), Set(""),
                                                        Add(std::string(4096, 'z')), Add("\r\n"),
                                                        Add(T(TextId::MsgReadBreak))}));
}

TEST_F(ThreadCommandTest, NewRunWhileAProcessRunsRestarts) {
  const uint64_t before = m_thread.CompletedRuns();
  StartRun(Request("/bin/sh -c 'echo $$ > pid; exec sleep 30'", 0xFFFFFFFF));
  const pid_t pid = WaitForPid("pid");
  ASSERT_GT(pid, 0);
  CommandRequest next = Request("printf new");
  next.dwPause = 200;
  StartRun(next);
  ASSERT_TRUE(PumpUntil([&] { return m_thread.CompletedRuns() >= before + 2; }));
  EXPECT_EQ(m_pane.ops,
            (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait)), Add(T(TextId::MsgRestart)),
                                            Add(T(TextId::ErrTerminated)),
                                            Set(T(TextId::MsgRunWait)), Set(""), Add("new")}));
  EXPECT_TRUE(IsGone(pid));
}

TEST_F(ThreadCommandTest, QuitWhileAProcessRunsEndsItAndItsGroupWithoutAWord) {
  StartRun(Request("/bin/sh -c 'sleep 30 & echo $! > child; echo $$ > pid; wait'", 0xFFFFFFFF));
  const pid_t pid = WaitForPid("pid");
  const pid_t child = WaitForPid("child");
  ASSERT_GT(pid, 0);
  ASSERT_GT(child, 0);
  // The waiting line comes just after the process starts: once it is shown, nothing else is due.
  ASSERT_TRUE(PumpUntil([&] { return !m_pane.ops.empty(); }));
  const std::vector<RecordingPane::Op> before = m_pane.ops;
  m_thread.Quit();
  ASSERT_TRUE(PumpUntil([&] { return m_thread.GetState() == CThreadCommand::State::Ended; }));
  m_thread.Join();
  EXPECT_EQ(m_pane.ops, before);  // nothing more is delivered to a window that may be going
  EXPECT_TRUE(IsGone(pid)) << "the process still runs";  // collected by the worker
  // Killed too, though it may take a moment to go: it is not ours to wait for.
  EXPECT_TRUE(PumpUntil([&] { return IsGone(child); })) << "a process of its group still runs";
  for (pid_t p : {pid, child})
    if (!IsGone(p)) kill(p, SIGKILL);
  int status;
  waitpid(pid, &status, 0);  // only when the worker left it to us
}

TEST_F(ThreadCommandTest, QuitEndsThePauseAtOnce) {
  CommandRequest r = Request("printf x");
  r.dwPause = 60000;
  Run(r);
  EXPECT_EQ(m_thread.GetState(), CThreadCommand::State::Pausing);
  const auto t0 = std::chrono::steady_clock::now();
  m_thread.Quit();
  m_gate->Close();
  m_thread.Join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
}

TEST_F(ThreadCommandTest, ProcessThatCannotBeCreated) {
  for (const char* command :
       {"/nonexistent/program", "no-such-program-morvane -x", "perl -e 'unterminated"}) {
    SCOPED_TRACE(command);
    m_pane.ops.clear();
    Run(Request(command));
    EXPECT_EQ(m_pane.ops, (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait)),
                                                          Add(T(TextId::ErrProcess))}));
  }
}

// What does not reach the pane is said in a last line that always fits: the head of the
// output, a line break where the output stops inside a line, and the count of bytes not shown.
TEST_F(ThreadCommandTest, OutputBeyondThePaneEndsWithTheCountNotShown) {
  std::string numbered;  // 100,001 lines, 10 MB
  for (int i = 1; i <= 100001; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "%06d ", i);
    numbered += line + std::string(93, 'x') + "\n";
  }
  const std::string a = "\x82\xA0";  // あ, one character of the pane
  struct Case {
    const char* name;
    std::string command;
    int charSet;
    std::string output;  // as the pane takes it in
    size_t outputBytes;  // as the process wrote it
    bool cut;
  } cases[] = {
      {"10 MB of numbered lines", "perl -e 'printf \"%06d %s\\n\", $_, \"x\" x 93 for 1..100001'",
       4, numbered, numbered.size(), true},
      {"exactly the capacity", "perl -e 'print \"a\" x 32767'", 4, std::string(32767, 'a'), 32767,
       false},
      {"one character more", "perl -e 'print \"a\" x 32768'", 4, std::string(32768, 'a'), 32768,
       true},
      {"double-byte, exactly the capacity", "perl -e 'print \"\\x82\\xA0\" x 32767'", 3,
       [&] {
         std::string s;
         for (int i = 0; i < 32767; ++i) s += a;
         return s;
       }(),
       65534, false},
      {"EUC-JP converted, beyond the kept bytes", "perl -e 'print \"\\xA4\\xA2\" x 40000'", 2,
       [&] {
         std::string s;
         for (int i = 0; i < 40000; ++i) s += a;
         return s;
       }(),
       80000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pane.ops.clear();
    CommandRequest r = Request(c.command);
    r.nScriptCharSet = static_cast<codec::CharSet>(c.charSet);
    Run(r);
    ASSERT_GE(m_pane.ops.size(), 3u);
    // The pane counts each append on its own; none of these splits a line break.
    size_t chars = 0;
    for (size_t i = 1; i < m_pane.ops.size(); ++i)
      chars += codec::Cp932ToUtf16(m_pane.ops[i].bytes).size();
    const size_t cr = std::count(m_pane.text.begin(), m_pane.text.end(), '\r');
    EXPECT_LE(chars - cr, editor::kPaneCapacity);
    if (!c.cut) {
      EXPECT_EQ(m_pane.text, c.output);
      continue;
    }
    // Cut as late as a line break and the line allow, room kept for a count with as many
    // digits as the whole output's.
    const size_t lineChars = codec::Cp932ToUtf16(CutLine(c.outputBytes)).size() - 1;
    const size_t shownChars = editor::kPaneCapacity - lineChars - 1;
    const size_t shown = c.charSet == 4 ? shownChars : 2 * shownChars;
    const std::string expected = c.output.substr(0, shown) +
                                 (c.output[shown - 1] == '\n' ? "" : "\r\n") +
                                 CutLine(c.outputBytes - shown);
    EXPECT_EQ(m_pane.text.size(), expected.size());
    EXPECT_TRUE(m_pane.text == expected) << m_pane.text.substr(m_pane.text.size() - 200);
    EXPECT_EQ(m_pane.ops.back(), Add(CutLine(c.outputBytes - shown)));
  }
}

// A run that is ended keeps what the process printed before, above the reason and the
// terminate line; one that printed nothing shows the waiting line as before.
TEST_F(ThreadCommandTest, OutputBeforeATimeOutBreakOrRestartIsKept) {
  struct Case {
    const char* name;
    std::string printed;  // by the script, as octal escapes for printf
    int charSet;
    std::string shown;
    TextId reason;
  } cases[] = {
      {"time-out", "one\\ntwo\\n", 4, "one\ntwo\n", TextId::MsgTimeout},
      {"time-out inside a line", "partial", 4, "partial", TextId::MsgTimeout},
      {"EUC-JP time-out", "\\244\\242\\n", 2, "\x82\xA0\n", TextId::MsgTimeout},
      {"break", "one\\n", 4, "one\n", TextId::MsgBreak},
      {"restart", "one\\n", 4, "one\n", TextId::MsgRestart},
      {"nothing printed", "", 4, "", TextId::MsgBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pane.ops.clear();
    std::filesystem::remove(m_dir.File("pid"));
    const uint64_t before = m_thread.CompletedRuns();
    const bool timeout = c.reason == TextId::MsgTimeout;
    CommandRequest r =
        Request("/bin/sh -c 'printf \"" + c.printed + "\"; echo $$ > pid; exec sleep 30'",
                timeout ? 1000 : 0xFFFFFFFF);
    r.nScriptCharSet = static_cast<codec::CharSet>(c.charSet);
    StartRun(r);
    const pid_t pid = WaitForPid("pid");
    ASSERT_GT(pid, 0);
    if (c.reason == TextId::MsgBreak) m_thread.Break();
    if (c.reason == TextId::MsgRestart) StartRun(Request("true"));
    // A restart's next run is over too before the next case starts.
    const uint64_t runs = c.reason == TextId::MsgRestart ? 2 : 1;
    ASSERT_TRUE(PumpUntil([&] { return m_thread.CompletedRuns() >= before + runs; }));
    std::vector<RecordingPane::Op> expected{Set(T(TextId::MsgRunWait))};
    if (!c.shown.empty()) {
      expected.push_back(Set(""));
      expected.push_back(Add(c.shown));
      if (c.shown.back() != '\n') expected.push_back(Add("\r\n"));
    }
    expected.push_back(Add(T(c.reason)));
    expected.push_back(Add(T(TextId::ErrTerminated)));
    m_pane.ops.resize(std::min(m_pane.ops.size(), expected.size()));  // a restart's next run
    EXPECT_EQ(m_pane.ops, expected);
    EXPECT_TRUE(IsGone(pid));
  }
}

// Much more than the pipe holds, then a hang: the worker drains the pipe while it waits, and
// the pane shows the head, the count line, the time-out and the terminate line, all of them.
TEST_F(ThreadCommandTest, LargeOutputThenATimeOut) {
  Run(Request("perl -e '$| = 1; print((\"y\" x 999 . \"\\n\") x 2000); sleep 30'", 2000));
  const std::string output = [] {
    std::string s;
    for (int i = 0; i < 2000; ++i) s += std::string(999, 'y') + "\n";
    return s;
  }();
  auto chars = [](const std::string& line) { return codec::Cp932ToUtf16(line).size() - 1; };
  const size_t shown = editor::kPaneCapacity - 1 - chars(CutLine(output.size())) -
                       chars(T(TextId::MsgTimeout)) - chars(T(TextId::ErrTerminated));
  const std::string expected = output.substr(0, shown) + (output[shown - 1] == '\n' ? "" : "\r\n") +
                               CutLine(output.size() - shown) + T(TextId::MsgTimeout) +
                               T(TextId::ErrTerminated);
  EXPECT_TRUE(m_pane.text == expected) << m_pane.text.substr(m_pane.text.size() - 200);
}

TEST_F(ThreadCommandTest, StreamThatTheProcessDoesNotRead) {
  const std::string mb(1 << 20, 's');
  // Time-out while the stream is still waiting to be written.
  CommandRequest r = Request("sleep 30", 300);
  r.strStream = mb;
  Run(r);
  EXPECT_EQ(m_pane.text, T(TextId::MsgRunWait) + T(TextId::MsgTimeout) + T(TextId::ErrTerminated));
  // Break, with no limit.
  r.dwWaitTime = 0xFFFFFFFF;
  const uint64_t before = m_thread.CompletedRuns();
  StartRun(r);
  ASSERT_TRUE(PumpUntil([&] { return m_pane.text == T(TextId::MsgRunWait); }));
  m_thread.Break();
  ASSERT_TRUE(PumpUntil([&] { return m_thread.CompletedRuns() > before; }));
  EXPECT_EQ(m_pane.text, T(TextId::MsgRunWait) + T(TextId::MsgBreak) + T(TextId::ErrTerminated));
  // A process that ends without reading: its output, and the program is not hurt by SIGPIPE.
  r = Request("/bin/sh -c 'exec 0<&-; printf done'");
  r.strStream = mb;
  Run(r);
  EXPECT_EQ(m_pane.text, "done");
}

TEST_F(ThreadCommandTest, GrandchildHoldingTheOutputPipe) {
  Run(Request("/bin/sh -c 'sleep 30 & echo $! > child; printf parent'", 20000));
  EXPECT_EQ(m_pane.text, "parent");
  const pid_t child = static_cast<pid_t>(std::stol(test::TempDir::Read(m_dir.File("child"))));
  EXPECT_EQ(kill(child, SIGKILL), 0);
}

TEST_F(ThreadCommandTest, EnvironmentIsExactlyTheBlockAndStreamIsTheInput) {
  CommandRequest r = Request("/usr/bin/env");
  r.environment = exec::BuildEnvironmentBlock("POST", "a=1&b=2");
  Run(r);
  EXPECT_EQ(
      m_pane.text,
      "CONTENT_LENGTH=7\nCONTENT_TYPE=application/x-www-form-urlencoded\nREQUEST_METHOD=POST\n");
  r = Request("/bin/cat");
  r.strStream = "a=1&b=2";
  Run(r);
  EXPECT_EQ(m_pane.text, "a=1&b=2");
  Run(Request("/bin/cat"));  // a GET after a POST: empty input
  EXPECT_EQ(m_pane.text, "");
}

TEST_F(ThreadCommandTest, CurrentDirectoryAndArgumentsAreTheirBytes) {
  for (const std::string name : {"\xE6\x97\xA5\xE6\x9C\xAC", "caf\xC3\xA9", "x\xFF"}) {
    std::filesystem::create_directory(m_dir.Path() / name);
    CommandRequest r = Request("/bin/pwd");
    r.strDirectory = codec::FsPath((m_dir.Path() / name).string());
    Run(r);
    EXPECT_EQ(m_pane.text, (m_dir.Path() / name).string() + "\n");
    Run(Request("printf %s \"" + name + "\""));
    EXPECT_EQ(m_pane.text, name);
  }
}

TEST_F(ThreadCommandTest, NoDescriptorOfOursReachesTheProcess) {
  const int stray = open("/dev/null", O_RDONLY);  // inheritable on purpose
  ASSERT_GE(stray, 0);
  Run(Request("ls /proc/self/fd"));
  close(stray);
  EXPECT_EQ(m_pane.text, "0\n1\n2\n3\n");  // 3 is ls's own listing of the folder
}

TEST_F(ThreadCommandTest, CommandLineSplitLikeAShellWithoutExpansion) {
  Run(Request("/usr/bin/printf '[%s]' \"a b\" 'c  d' e\\ f $HOME * ~ \"\\\"q\\\"\" 'x'\"y\" ''"));
  EXPECT_EQ(m_pane.text, "[a b][c  d][e f][$HOME][*][~][\"q\"][xy][]");
}

// What the process writes reaches the pane while it still runs, in place of the waiting line;
// at its end the pane gets the run's own text, the same as without it.
TEST_F(ThreadCommandTest, OutputIsShownWhileTheProcessRuns) {
  const uint64_t before = m_thread.CompletedRuns();
  StartRun(
      Request("/bin/sh -c 'printf \"first\\n\"; while [ ! -e go ]; do sleep 0.05; done; "
              "printf second'",
              0xFFFFFFFF));
  ASSERT_TRUE(PumpUntil([&] { return m_pane.live == "first\n"; }));
  EXPECT_EQ(m_pane.liveReplaces, 1);
  EXPECT_EQ(m_pane.ops, (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait))}));
  std::ofstream(m_dir.File("go")).close();
  ASSERT_TRUE(PumpUntil([&] { return m_thread.CompletedRuns() > before; }));
  EXPECT_EQ(m_pane.ops, (std::vector<RecordingPane::Op>{Set(T(TextId::MsgRunWait)), Set(""),
                                                        Add("first\nsecond")}));
  // Off: nothing comes before the end.
  m_pane.deliveries.clear();
  m_thread.SetLiveOutput(false);
  Run(Request("/bin/sh -c 'printf x; sleep 0.5; printf y'"));
  EXPECT_TRUE(m_pane.deliveries.empty());
  EXPECT_EQ(m_pane.text, "xy");
}

// Each piece that comes is whole: a character or a CR LF cut between two writes of the
// process waits for the rest, so what came is always the start of the run's own text.
TEST_F(ThreadCommandTest, OutputAsItComesNeverCutsACharacterOrALineBreak) {
  struct Case {
    const char* name;
    std::string command;
    int charSet;
    std::string text;  // the run's own
  } cases[] = {
      {"EUC-JP character and CR LF across writes",
       "/bin/sh -c 'printf \"\\244\"; sleep 0.4; printf \"\\242\\r\"; sleep 0.4; printf \"\\na\"; sleep 0.4'",
       2, "\x82\xA0\r\na"},
      {"Shift-JIS character across writes",
       "/bin/sh -c 'printf \"b\\202\"; sleep 0.4; printf \"\\240\"; sleep 0.4'", 3, "b\x82\xA0"},
      {"more than one delivery takes",
       "perl -e '$| = 1; print \"a\" x 20000; select undef, undef, undef, 0.4; print \"b\" x 10000; "
       "select undef, undef, undef, 0.4'",
       4, std::string(20000, 'a') + std::string(10000, 'b')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pane.deliveries.clear();
    CommandRequest r = Request(c.command);
    r.nScriptCharSet = static_cast<codec::CharSet>(c.charSet);
    Run(r);
    EXPECT_EQ(m_pane.text, c.text);
    EXPECT_GE(m_pane.deliveries.size(), 2u);
    std::string came;
    for (const std::string& piece : m_pane.deliveries) {
      EXPECT_NE(piece.back(), '\r');
      came += piece;
    }
    EXPECT_EQ(came, c.text);
  }
}

// The window thread does nothing for a while: the process writes far more than a pipe holds
// and ends all the same, since what comes is only posted to the window thread.
TEST_F(ThreadCommandTest, OutputAsItComesNeverHoldsTheProcess) {
  const uint64_t before = m_thread.CompletedRuns();
  StartRun(
      Request("perl -e '$| = 1; for (1..20) { print \"x\" x 10000, \"\\n\"; "
              "select undef, undef, undef, 0.03 } open my $f, \">\", \"done\"'"));
  ASSERT_TRUE(PumpUntil([&] { return !m_pane.ops.empty(); }));  // the waiting line
  bool done = false;
  for (int i = 0; i < 1500 && !done; ++i) {
    std::this_thread::sleep_for(10ms);
    done = std::filesystem::exists(m_dir.File("done"));
  }
  EXPECT_TRUE(done) << "the process waited for the window thread";
  ASSERT_TRUE(PumpUntil([&] { return m_thread.CompletedRuns() > before; }));
  EXPECT_EQ(m_pane.text.substr(0, 10001), std::string(10000, 'x') + "\n");
  EXPECT_EQ(m_pane.text.find(T(TextId::MsgTimeout)), std::string::npos);
}

// The strip's report of each run: marked out of date when a run starts, then how it ended,
// how long it took and the CGI headers its output began with; the output itself stays whole.
TEST_F(ThreadCommandTest, StripReportsHowTheRunEnded) {
  using Kind = editor::StripReport::Kind;
  struct Case {
    const char* name;
    std::string command;
    uint32_t waitTime;
    Kind kind;
    int code;
    std::string headers;
    int cgiStatus;
    int64_t atLeastMs;
  } cases[] = {
      {"exit 0", "/bin/sh -c 'sleep 0.3; printf ok'", 20000, Kind::Exited, 0, "", 0, 300},
      {"exit 255", "/bin/sh -c 'exit 255'", 20000, Kind::Exited, 255, "", 0, 0},
      {"a signal", "/bin/sh -c 'kill -SEGV $$'", 20000, Kind::Signalled, SIGSEGV, "", 0, 0},
      {"CGI headers",
       "printf 'Status: 500 Server Error\\r\\nContent-Type: text/html\\r\\n\\r\\n<p>'", 20000,
       Kind::Exited, 0, "Status: 500 Server Error\r\nContent-Type: text/html\r\n", 500, 0},
      {"no CGI headers after a warning", "printf 'warning\\nA: b\\n\\nc'", 20000, Kind::Exited, 0,
       "", 0, 0},
      {"time-out", "sleep 30", 300, Kind::Timeout, 0, "", 0, 300},
      {"not started", "/nonexistent/program", 20000, Kind::NotStarted, 0, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pane.strips.clear();
    m_pane.stale.clear();
    Run(Request(c.command, c.waitTime));
    ASSERT_TRUE(PumpUntil([&] { return m_pane.strips.size() == 2; }));
    EXPECT_EQ(m_pane.stale, (std::vector<bool>{true, false}));
    const editor::StripReport& r = m_pane.strips[1];
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.nCode, c.code);
    EXPECT_EQ(r.strHeaders, c.headers);
    EXPECT_EQ(r.nCgiStatus, c.cgiStatus);
    EXPECT_GE(r.nMillis, c.atLeastMs - 5);  // whole milliseconds, cut
    EXPECT_LT(r.nMillis, 10000);
  }
  EXPECT_EQ(m_pane.text, T(TextId::MsgRunWait) + T(TextId::ErrProcess));
  Run(Request("printf 'Content-Type: text/plain\\n\\nbody'"));
  EXPECT_EQ(m_pane.text, "Content-Type: text/plain\n\nbody");
  // A break says so too.
  m_pane.strips.clear();
  const uint64_t before = m_thread.CompletedRuns();
  StartRun(Request("/bin/sh -c 'echo $$ > pid; exec sleep 30'", 0xFFFFFFFF));
  ASSERT_GT(WaitForPid("pid"), 0);
  m_thread.Break();
  ASSERT_TRUE(
      PumpUntil([&] { return m_thread.CompletedRuns() > before && m_pane.strips.size() == 2; }));
  EXPECT_EQ(m_pane.strips[1].kind, Kind::Break);
}

}  // namespace

// Standard error comes through a pipe of its own: the pane shows both streams in the order
// they came, a standard-error line at a time and drawn as such, each stream converted on its
// own; the strip reads the CGI headers from standard output alone.
TEST_F(ThreadCommandTest, StandardErrorIsShownApartInTheOrderItCame) {
  const std::string pause = "select undef, undef, undef, 0.2; ";
  struct Case {
    const char* name;
    std::string command;
    int charSet;
    std::vector<RecordingPane::Op> appends;  // after the waiting line has gone
  } cases[] = {
      {"a warning before the headers",
       "perl -we 'warn \"careful\\n\"; print \"Content-Type: text/plain\\r\\n\\r\\nbody\"'",
       4,
       {{false, "careful\n", true}, Add("Content-Type: text/plain\r\n\r\nbody")}},
      {"a line that comes a character at a time is one piece",
       "perl -e '$| = 1; for (split //, \"slow\\n\") { print STDERR $_; "
       "select undef, undef, undef, 0.05 }'",
       4,
       {{false, "slow\n", true}}},
      {"output that comes first goes before the rest of the line",
       "perl -e '$| = 1; print STDERR \"part\"; " + pause + "print \"out\\n\"; " + pause +
           "print STDERR \"ial\\n\"'",
       4,
       {{false, "part", true}, Add("out\n"), {false, "ial\n", true}}},
      {"a last line without its line end",
       "/bin/sh -c 'printf oops >&2'",
       4,
       {{false, "oops", true}}},
      {"each stream converted on its own",
       "perl -e '$| = 1; print \"\\xA4\"; " + pause + "print STDERR \"\\xA4\\xA4w\\n\"; " + pause +
           "print \"\\xA2\"'",
       2,
       {{false, "\x82\xA2w\n", true}, Add("\x82\xA0")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pane.ops.clear();
    m_pane.strips.clear();
    CommandRequest r = Request(c.command);
    r.nScriptCharSet = static_cast<codec::CharSet>(c.charSet);
    Run(r);
    std::vector<RecordingPane::Op> expected{Set(T(TextId::MsgRunWait)), Set("")};
    expected.insert(expected.end(), c.appends.begin(), c.appends.end());
    EXPECT_EQ(m_pane.ops, expected);
  }
  // The first case's strip: the headers of standard output, the warning left out.
  Run(Request(cases[0].command));
  ASSERT_FALSE(m_pane.strips.empty());
  EXPECT_EQ(m_pane.strips.back().strHeaders, "Content-Type: text/plain\r\n");
}

// As the process runs too: a standard-error line comes whole, marked as such.
TEST_F(ThreadCommandTest, StandardErrorAsItComesIsMarked) {
  const uint64_t before = m_thread.CompletedRuns();
  StartRun(
      Request("perl -e '$| = 1; for (split //, \"slow\\n\") { print STDERR $_; "
              "select undef, undef, undef, 0.05 } open my $f, \">\", \"shown\"; "
              "sleep 1 until -e \"go\"'",
              0xFFFFFFFF));
  ASSERT_TRUE(PumpUntil([&] { return m_pane.live == "slow\n"; }));
  EXPECT_EQ(m_pane.deliveries, std::vector<std::string>{"slow\n"});
  EXPECT_EQ(m_pane.liveErrors, std::vector<bool>{true});
  std::ofstream(m_dir.File("go")).close();
  ASSERT_TRUE(PumpUntil([&] { return m_thread.CompletedRuns() > before; }));
}

// Both streams share the pane's bounds: the head of the two together, and a count of what
// was not shown of either. A process that floods both pipes is never stalled by either.
TEST_F(ThreadCommandTest, BothStreamsShareTheBounds) {
  Run(Request("perl -e 'print STDERR \"e\" x 20000, \"\\n\"; print \"o\" x 20000'"));
  const std::string output = std::string(20000, 'e') + "\n" + std::string(20000, 'o');
  const size_t lineChars = codec::Cp932ToUtf16(CutLine(output.size())).size() - 1;
  const size_t shown = editor::kPaneCapacity - lineChars - 1;
  EXPECT_TRUE(m_pane.text == output.substr(0, shown) + "\r\n" + CutLine(output.size() - shown))
      << m_pane.text.substr(m_pane.text.size() - 100);

  Run(
      Request("perl -e 'for (1..100) { print STDERR \"e\" x 9999, \"\\n\"; print \"o\" x 9999, "
              "\"\\n\" }'"));
  EXPECT_EQ(m_pane.text.find(T(TextId::MsgTimeout)), std::string::npos);
  const std::string tail = CutLine(
      2000000 - (editor::kPaneCapacity - 1 - (codec::Cp932ToUtf16(CutLine(2000000)).size() - 1)));
  EXPECT_EQ(m_pane.ops.back(), Add(tail));
}

namespace {

// A run meant to answer as a CGI: the strip says why its standard output is no valid
// response, with the start of the output to unfold; a valid one, a run not meant to answer
// (a syntax check) and a run the program ended say nothing more.
TEST_F(ThreadCommandTest, StripSaysWhyTheOutputIsNoValidCgiResponse) {
  auto diag = [](TextId id, const std::string& line, const std::string& text) {
    return res::Format(T(id), line, text, "", "");
  };
  struct Case {
    const char* name;
    std::string command;
    bool check;
    std::string diagnosis;
    std::string detail;
  } cases[] = {
      {"valid, with a warning on standard error",
       "perl -we 'my $x; my $y = \"a\" . $x; print \"Content-Type: text/plain\\r\\n\\r\\nok\"'",
       true, "", ""},
      {"a warning on standard output first",
       "perl -we 'open STDERR, \">&STDOUT\"; warn \"no config\\n\"; "
       "print \"Content-Type: text/plain\\n\\nok\"'",
       true, diag(TextId::DiagTextBefore, "1", "no config"),
       T(TextId::DiagOutputStart) + "\r\nno config\r\nContent-Type: text/plain\r\n\r\nok"},
      {"no blank line", "printf 'Content-Type: text/plain\\nok\\n'", true,
       diag(TextId::DiagNoBlankLine, "2", "ok"),
       T(TextId::DiagOutputStart) + "\r\nContent-Type: text/plain\r\nok"},
      {"nothing printed, it died", "perl -e 'die \"boom\\n\"'", true, T(TextId::DiagEmpty), ""},
      {"the same not checked", "printf 'Content-Type: text/plain\\nok\\n'", false, "", ""},
      {"ended by the time limit", "sleep 30", true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_pane.strips.clear();
    CommandRequest r = Request(c.command, c.command == "sleep 30" ? 300 : 20000);
    r.bCheckOutput = c.check;
    Run(std::move(r));
    ASSERT_TRUE(PumpUntil([&] { return m_pane.strips.size() == 2; }));
    EXPECT_EQ(m_pane.strips[1].strDiagnosis, c.diagnosis);
    EXPECT_EQ(m_pane.strips[1].strDiagnosisDetail, c.detail);
  }
}

}  // namespace
