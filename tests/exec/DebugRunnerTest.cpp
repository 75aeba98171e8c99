// The debug runs' worker thread with real perl: the test thread plays the window thread,
// running the gate's deliveries, with a host and a Run pane that record what reaches them.
#include "exec/DebugRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/RunRequest.h"
#include "res/Texts.h"
#include "support/TempDir.h"
#include "support/WindowThread.h"

namespace {

using exec::DebugRunRequest;

// Keeps the live bytes apart from those set or appended as the pane's text, so a test can check
// what showed during the run and what the closing left.
struct Pane : editor::IPaneText {
  int SetTextBytes(const char* bytes, int length) override {
    text.assign(bytes, static_cast<size_t>(length));
    return length;
  }
  int AppendBytes(const char* bytes, int length) override {
    text.append(bytes, static_cast<size_t>(length));
    return length;
  }
  // A null report leaves the last strip in place, so the one from the end of a run can still be
  // checked.
  void SetStrip(const editor::StripReport* report) override {
    if (report) strip = *report;
  }
  void ShowLiveBytes(const char* bytes, int length, bool replace, bool) override {
    if (replace) live.clear();
    live.append(bytes, static_cast<size_t>(length));
  }
  std::string text, live;
  editor::StripReport strip;
};

// What the window hears, in order.
struct Host : exec::IDebugRunHost {
  void OnDebugStopped(const exec::DebugStop& stop) override {
    // A stop in the script reads "stop 5", one in another file "module Greet.pm 3".
    events.push_back((stop.bInScript ? "stop " : "module " + stop.where.strFile + " ") +
                     std::to_string(stop.where.nLine));
  }
  void OnDebugView(const exec::DebugView& v) override {
    events.push_back("view");
    view = v;
  }
  void OnDebugAnswer(const std::string& command, const std::string& answer) override {
    events.push_back(command + " -> " + answer);
  }
  void OnDebugRefused(const std::string& answer) override { events.push_back("refused " + answer); }
  void OnDebugEnded(const exec::CRunPresenter::Closing& closing) override {
    events.push_back("ended");
    // The closing writes the pane within the same callback that records "ended", so a test that
    // has waited for "ended" finds the pane filled.
    closing(*pane);
  }
  bool Heard(const std::string& event) const {
    return std::find(events.begin(), events.end(), event) != events.end();
  }
  Pane* pane = nullptr;
  std::vector<std::string> events;
  exec::DebugView view;
};

class DebugRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host.pane = &pane;
    runner.SetOutput(editor::CPaneWriter(window.Gate(), &pane), &host);
  }

  // An empty body makes a GET request; otherwise it is a POST with the body as the script's
  // standard input.
  DebugRunRequest Request(const std::string& script, const std::string& body) {
    DebugRunRequest r;
    // The name is fixed, so a second request in one test overwrites the first one's script; the
    // earlier run should have ended by then.
    const std::string path = dir.Write("t.cgi", script);
    r.request.strCommandLine = exec::ComposeCommandLine(codec::FsPath(path), "/usr/bin/perl");
    r.request.strDirectory = dir.Path().string();
    r.request.strStream = body;
    r.request.environment = exec::BuildEnvironmentBlock(body.empty() ? "GET" : "POST", body);
    r.request.dwWaitTime = 20000;
    return r;
  }
  // Returns at once if the event is already in the list. Clear events before waiting for another
  // of the same name, or an old "view" will satisfy the wait.
  bool PumpUntilHeard(const std::string& event) {
    return window.PumpUntil([&] { return host.Heard(event); });
  }

  // Members are destroyed from the bottom up, so the runner ends while the window, pane and host
  // it delivers to still exist.
  test::TempDir dir;
  test::WindowThread window;
  Pane pane;
  Host host;
  exec::CDebugRunner runner;  // last: goes first
};

// The numbers at the right are the script's line numbers, which the breakpoints and expected stops
// rely on; a line added here shifts them. Setting $| makes perl flush each print, so the output is
// visible while the script is stopped.
constexpr const char* kScript =
    "my $in = ''; $| = 1;\n"                             // 1
    "read(STDIN, $in, $ENV{CONTENT_LENGTH});\n"          // 2
    "print \"Content-Type: text/plain\\n\\n\";\n"        // 3
    "sub twice { my $v = shift; return $v * 2 }\n"       // 4
    "print \"got $in \", twice(length $in), \"\\n\";\n"  // 5
    "print \"end\\n\";\n";                               // 6

TEST_F(DebugRunnerTest, EachStopIsToldBeforeItsViewAndTheRunEndsAsARunWould) {
  DebugRunRequest request = Request(kScript, "a=1");
  request.request.breakpoints = {{"", 5}};
  request.watches = {"$in", "length $in"};
  ASSERT_TRUE(runner.Start(request));
  EXPECT_FALSE(runner.Start(request)) << "a second run while one exists";
  ASSERT_TRUE(PumpUntilHeard("view"));
  // The breakpoint replaces the stop at the first statement: no "stop 1" comes before it.
  EXPECT_EQ(host.events, (std::vector<std::string>{"stop 5", "view"}));
  ASSERT_EQ(host.view.watches.size(), 2u);
  EXPECT_EQ(host.view.watches[0].strValue, "a=1");
  EXPECT_EQ(host.view.watches[1].strValue, "3");
  ASSERT_FALSE(host.view.frames.empty());
  EXPECT_EQ(host.view.frames[0].nLine, 5);
  // Live output may be delivered after the view, so the test pumps for it instead of comparing at
  // once.
  EXPECT_TRUE(window.PumpUntil([&] { return pane.live == "Content-Type: text/plain\n\n"; }))
      << "the output so far shows with the stop: " << pane.live;

  // A console line that changes a value: its answer, then the watches as they are now.
  host.events.clear();
  runner.Console("$in = 'xy'");
  ASSERT_TRUE(window.PumpUntil([&] { return host.events.size() >= 2; }));
  // The assignment prints nothing, which leaves a bare newline as its answer. The script did not
  // move, so there is no stop between the answer and the view.
  EXPECT_EQ(host.events, (std::vector<std::string>{"$in = 'xy' -> \n", "view"}));
  EXPECT_EQ(host.view.watches[0].strValue, "xy");

  // A console line that moves the script moves the marker too.
  host.events.clear();
  runner.Console("s");
  ASSERT_TRUE(PumpUntilHeard("view"));
  EXPECT_EQ(host.events[0].rfind("s -> ", 0), 0u);
  EXPECT_EQ(host.events[1], "stop 4");
  EXPECT_EQ(host.view.frames.size(), 2u);
  runner.Continue();
  ASSERT_TRUE(PumpUntilHeard("ended"));
  EXPECT_FALSE(runner.IsActive());
  // The value set at the console is the one the script went on with: "xy" has length 2, and twice
  // makes it 4.
  EXPECT_EQ(pane.text, "Content-Type: text/plain\n\ngot xy 4\nend\n");
  EXPECT_EQ(pane.strip.kind, editor::StripReport::Kind::Exited);
  EXPECT_EQ(pane.strip.nCode, 0);
}

TEST_F(DebugRunnerTest, StopEndsARunningScriptAsABreakAndANewRunCanStart) {
  ASSERT_TRUE(runner.Start(Request("print \"before\\n\";\nsleep 60;\n", "")));
  ASSERT_TRUE(PumpUntilHeard("view"));
  runner.Continue();
  // The script sleeps: the worker waits on it, the window thread does not.
  runner.Stop();
  ASSERT_TRUE(PumpUntilHeard("ended"));
  EXPECT_NE(pane.text.find(res::Text(res::TextId::MsgBreak)), std::string::npos) << pane.text;
  EXPECT_EQ(pane.strip.kind, editor::StripReport::Kind::Break);

  host.events.clear();
  ASSERT_TRUE(runner.Start(Request("my $x = 1;\n", "")));
  ASSERT_TRUE(PumpUntilHeard("stop 1"));
  runner.Stop();
  ASSERT_TRUE(PumpUntilHeard("ended"));
}

TEST_F(DebugRunnerTest, ABreakpointSetWhileStoppedIsTakenAndAnUnbreakableOneIsSaid) {
  ASSERT_TRUE(runner.Start(Request(kScript, "a=1")));
  ASSERT_TRUE(PumpUntilHeard("view"));
  runner.SetBreakpoint(6);
  runner.SetBreakpoint(7);  // past the end
  runner.Continue();
  ASSERT_TRUE(PumpUntilHeard("stop 6"));
  // Looks only for the prefix, so neither the wording of the refusal nor its place among the
  // events matters.
  EXPECT_TRUE(std::any_of(host.events.begin(), host.events.end(),
                          [](const std::string& e) { return e.rfind("refused ", 0) == 0; }));
  runner.Stop();
  ASSERT_TRUE(PumpUntilHeard("ended"));
}

TEST_F(DebugRunnerTest, AStepIntoAModuleSaysItIsNotTheScripts) {
  dir.Write("Greet.pm", "package Greet;\nsub hello {\n  return 'hi';\n}\n1;\n");
  DebugRunRequest request = Request("use lib '.';\nuse Greet;\nmy $x = Greet::hello();\n", "");
  ASSERT_TRUE(runner.Start(request));
  ASSERT_TRUE(PumpUntilHeard("view"));
  host.events.clear();
  runner.StepInto();
  ASSERT_TRUE(PumpUntilHeard("view"));
  EXPECT_TRUE(host.Heard("module Greet.pm 3")) << testing::PrintToString(host.events);
  runner.Stop();
  ASSERT_TRUE(PumpUntilHeard("ended"));
}

}  // namespace
