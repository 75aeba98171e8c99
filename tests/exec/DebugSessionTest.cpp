// Debug runs of real perl scripts under perl's own debugger, in the test's private folder. The
// test thread drives the session as the window side's worker would; a second thread plays the
// window thread where a stop must work while a call is in flight.
#include "exec/DebugSession.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exec/RunRequest.h"
#include "platform/Event.h"
#include "platform/Process.h"
#include "platform/UniqueFd.h"
#include "support/TempDir.h"

namespace {

using exec::CDebugSession;
using exec::DebugAnswer;
using exec::DebugRequest;
using Status = DebugAnswer::Status;

constexpr const char* kPostScript =
    "#!/usr/bin/perl -w\n"                               // 1
    "use strict;\n"                                      // 2
    "my $in = '';\n"                                     // 3
    "read(STDIN, $in, $ENV{CONTENT_LENGTH});\n"          // 4
    "my $n = length $in;\n"                              // 5
    "print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"  // 6
    "print \"got $in ($n)\\n\";\n"                       // 7
    "sub twice { my $v = shift; return $v * 2 }\n"       // 8
    "print twice($n), \"\\n\";\n";                       // 9

// The script's output as the session hands it over.
struct Output {
  std::mutex mutex;
  std::string bytes;
  CDebugSession::OutputSink Sink() {
    return [this](const char* b, size_t n, bool) {
      std::lock_guard<std::mutex> lock(mutex);
      bytes.append(b, n);
    };
  }
};

DebugRequest PostRequest(const std::string& path, const std::string& body) {
  DebugRequest request;
  request.strCommandLine = exec::ComposeCommandLine(codec::FsPath(path), "/usr/bin/perl -wc");
  request.strFirstLine = "#!/usr/bin/perl -w";
  request.strStream = body;
  request.strDirectory = exec::ScriptFolder(codec::FsPath(path)).Bytes();
  request.environment = exec::BuildEnvironmentBlock("POST", body);
  request.dwWaitTime = 20000;
  return request;
}

// What F5 shows for the same request: the same command line without the debugger.
std::string PlainRun(const DebugRequest& request) {
  platform::CUniqueFd inRead, inWrite, outRead, outWrite;
  EXPECT_TRUE(platform::CreatePipe(inRead, inWrite) && platform::CreatePipe(outRead, outWrite));
  // The run's own command line checks the syntax only (-c): run the script itself.
  std::string line = request.strCommandLine;
  line.replace(line.find(" -wc "), 5, " -w ");
  platform::CProcess process;
  EXPECT_TRUE(
      process.Spawn(line, request.environment, request.strDirectory, inRead.Get(), outWrite.Get()));
  inRead.Close();
  outWrite.Close();
  EXPECT_EQ(write(inWrite.Get(), request.strStream.data(), request.strStream.size()),
            static_cast<ssize_t>(request.strStream.size()));
  inWrite.Close();
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(outRead.Get(), buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  process.Reap();
  return out;
}

TEST(DebugSession, PostScriptStopsAtBreakpointStepsAndRunsToTheSameOutput) {
  test::TempDir dir;
  const std::string path = dir.Write("post.cgi", kPostScript);
  DebugRequest request = PostRequest(path, "a=1&b=%82%A0");
  request.breakpoints = {{"", 5}};
  Output output;
  CDebugSession session(output.Sink());

  DebugAnswer answer = session.Start(request);
  ASSERT_EQ(answer.status, Status::Stopped) << answer.strText;
  EXPECT_EQ(answer.where.strFile, path);
  EXPECT_EQ(answer.where.nLine, 5);

  answer = session.Command("p $in");
  ASSERT_TRUE(answer.IsStopped());
  EXPECT_EQ(answer.strText, "a=1&b=%82%A0\n");
  EXPECT_FALSE(answer.bMoved);

  answer = session.StepOver();
  ASSERT_TRUE(answer.IsStopped());
  EXPECT_TRUE(answer.bMoved);
  EXPECT_EQ(answer.where.nLine, 6);

  answer = session.Continue();
  EXPECT_EQ(answer.status, Status::Ended) << answer.strText;
  EXPECT_TRUE(WIFEXITED(answer.nWaitStatus) && WEXITSTATUS(answer.nWaitStatus) == 0);
  std::lock_guard<std::mutex> lock(output.mutex);
  EXPECT_EQ(output.bytes, PlainRun(request));
  EXPECT_EQ(output.bytes, "Content-Type: text/plain\r\n\r\ngot a=1&b=%82%A0 (12)\n24\n");
}

TEST(DebugSession, StepsIntoAndOutOfASubAndShowsItsStackAndLexicals) {
  test::TempDir dir;
  const std::string path = dir.Write("sub.cgi", kPostScript);
  DebugRequest request = PostRequest(path, "x=7");
  request.breakpoints = {{"", 9}};
  CDebugSession session;
  ASSERT_TRUE(session.Start(request).IsStopped());

  DebugAnswer answer = session.StepInto();
  ASSERT_TRUE(answer.IsStopped());
  EXPECT_EQ(answer.where.strSub, "twice");
  EXPECT_EQ(answer.where.strPackage, "main");
  EXPECT_EQ(answer.where.nLine, 8);

  std::vector<exec::DebugFrame> frames;
  ASSERT_TRUE(session.Stack(frames).IsStopped());
  const std::vector<exec::DebugFrame> expected = {{path, 8, "main::twice"}, {path, 9, ""}};
  EXPECT_EQ(frames, expected);

  answer = session.StepOver();  // into the sub's body: $v is set
  answer = session.Lexicals();
  ASSERT_TRUE(answer.IsStopped());
  EXPECT_FALSE(answer.bNeedsPadWalker) << "libpadwalker-perl is in scripts/deps.sh";
  EXPECT_NE(answer.strText.find("$v = 3"), std::string::npos) << answer.strText;
  EXPECT_NE(answer.strText.find("$in = 'x=7'"), std::string::npos) << answer.strText;

  answer = session.StepOut();
  // Line 9 is the last statement: returning from the sub ends the script.
  EXPECT_EQ(answer.status, Status::Ended);
  EXPECT_EQ(session.Command("n").status, Status::Ended);  // every later call says so too
}

TEST(DebugSession, GetScriptSeesItsQueryStringAndStopsAtTheFirstStatementWithoutBreakpoints) {
  test::TempDir dir;
  const std::string path =
      dir.Write("get.cgi", "#!/usr/bin/perl\nmy $q = $ENV{QUERY_STRING};\nprint \"[$q]\\n\";\n");
  DebugRequest request = PostRequest(path, "");
  request.strFirstLine = "#!/usr/bin/perl";
  request.environment = exec::BuildEnvironmentBlock("GET", "k=v&x=%41");
  Output output;
  CDebugSession session(output.Sink());
  DebugAnswer answer = session.Start(request);
  ASSERT_TRUE(answer.IsStopped()) << answer.strText;
  EXPECT_EQ(answer.where.nLine, 2);
  answer = session.Evaluate("$ENV{REQUEST_METHOD} . ' ' . $ENV{QUERY_STRING}");
  EXPECT_EQ(answer.strText, "0  'GET k=v&x=%41'\n");
  EXPECT_EQ(session.Continue().status, Status::Ended);
  std::lock_guard<std::mutex> lock(output.mutex);
  EXPECT_EQ(output.bytes, "[k=v&x=%41]\n");
}

TEST(DebugSession, ShiftJisValueComesBackAsItsBytes) {
  test::TempDir dir;
  // "あい" in Shift-JIS, a trail byte that is a backslash ("表"), and a value with a quote.
  const std::string path = dir.Write(
      "sjis.cgi", "my $s = \"\x82\xa0\x82\xa2\x95\\\\\";\nour @list = (1, 'b');\nmy $t = 1;\n");
  DebugRequest request = PostRequest(path, "");
  request.strFirstLine.clear();
  request.breakpoints = {{"", 3}};
  CDebugSession session;
  ASSERT_TRUE(session.Start(request).IsStopped());
  EXPECT_EQ(session.Command("p $s").strText, "\x82\xa0\x82\xa2\x95\\\n");
  // The script's package variables, without perl's own.
  const std::string globals = session.PackageVariables("main").strText;
  EXPECT_EQ(globals, "@list = (\n   0  1\n   1  'b'\n)\n");
  EXPECT_EQ(session.Evaluate("$s").strText, "0  \"\x82\xa0\x82\xa2\x95\\\\\"\n");
}

TEST(DebugSession, TaintedScriptDebugs) {
  test::TempDir dir;
  const std::string path = dir.Write(
      "taint.cgi", "#!/usr/bin/perl -T\nmy $tainted = ${^TAINT};\nprint \"taint $tainted\\n\";\n");
  DebugRequest request = PostRequest(path, "");
  request.strFirstLine = "#!/usr/bin/perl -T";
  Output output;
  CDebugSession session(output.Sink());
  DebugAnswer answer = session.Start(request);
  ASSERT_TRUE(answer.IsStopped()) << answer.strText;
  EXPECT_EQ(answer.where.nLine, 2);
  EXPECT_EQ(session.Continue().status, Status::Ended);
  std::lock_guard<std::mutex> lock(output.mutex);
  EXPECT_EQ(output.bytes, "taint 1\n");
}

TEST(DebugSession, BreakpointsCanBeClearedAndAnUnbreakableLineIsSaid) {
  test::TempDir dir;
  const std::string path = dir.Write("loop.cgi",
                                     "my $sum = 0;\n"
                                     "for my $i (1 .. 3) {\n"
                                     "  $sum += $i;\n"
                                     "}\n"
                                     "print \"$sum\\n\";\n");
  DebugRequest request = PostRequest(path, "");
  request.strFirstLine.clear();
  request.breakpoints = {{"", 4}, {"", 3}};
  CDebugSession session;
  DebugAnswer answer = session.Start(request);
  ASSERT_TRUE(answer.IsStopped());
  EXPECT_NE(answer.strText.find("not breakable"), std::string::npos) << answer.strText;
  EXPECT_EQ(answer.where.nLine, 3);
  ASSERT_TRUE(session.Continue().IsStopped());  // the loop's second round
  EXPECT_EQ(session.Command("p $i").strText, "2\n");
  ASSERT_TRUE(session.ClearBreakpoint({"", 3}).IsStopped());
  EXPECT_EQ(session.Continue().status, Status::Ended);
}

// Connects to the session's port from this process, which is not the script.
platform::CUniqueFd Intrude(int port) {
  platform::CUniqueFd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  EXPECT_EQ(connect(fd.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST(DebugSession, ConnectionFromAnotherProcessIsRefusedAndChangesNothing) {
  test::TempDir dir;
  const std::string path = dir.Write("post.cgi", kPostScript);
  DebugRequest request = PostRequest(path, "a=1");
  request.breakpoints = {{"", 5}};
  CDebugSession session;
  ASSERT_TRUE(session.Start(request).IsStopped());

  platform::CUniqueFd intruder = Intrude(session.Port());
  // Whatever the intruder says reaches no debugger.
  ASSERT_EQ(send(intruder.Get(), "p 'intruder'\n", 13, MSG_NOSIGNAL), 13);
  DebugAnswer answer = session.Command("p $in");
  EXPECT_EQ(answer.strText, "a=1\n");
  // Closed by the session unanswered, at the latest while it waits for a later answer.
  pollfd ready{intruder.Get(), POLLIN, 0};
  for (int i = 0; i < 50 && poll(&ready, 1, 0) == 0; ++i) session.Command("p 1");
  char byte;
  const ssize_t got = recv(intruder.Get(), &byte, 1, MSG_DONTWAIT);
  EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << got << " " << errno;
  EXPECT_EQ(session.StepOver().where.nLine, 6);
}

TEST(DebugSession, StopEndsASleepingScriptWithItsWholeGroupWhileACallIsInFlight) {
  test::TempDir dir;
  const std::string pidFile = dir.File("child.pid");
  // A child that would outlive the script, and a parent that sleeps.
  const std::string path = dir.Write("sleep.cgi",
                                     "my $pid = fork();\n"
                                     "if (!$pid) { sleep 600; exit 0 }\n"
                                     "open(my $f, '>', '" +
                                         pidFile +
                                         "') or die; print $f $pid; close $f;\n"
                                         "sleep 600;\n");
  DebugRequest request = PostRequest(path, "");
  request.strFirstLine.clear();
  request.dwWaitTime = exec::CRunClock::kNoLimit;
  CDebugSession session;
  ASSERT_TRUE(session.Start(request).IsStopped());
  std::thread window([&] {
    // Once the child is started, as the window thread would on Esc.
    while (test::TempDir::Read(pidFile).empty())
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    session.Stop();
  });
  const DebugAnswer answer = session.Continue();
  window.join();
  EXPECT_EQ(answer.status, Status::Aborted);
  const pid_t child = static_cast<pid_t>(std::stol(test::TempDir::Read(pidFile)));
  // The child was in the script's group: it is gone (or a zombie of an ended parent's init).
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    const std::string stat = test::TempDir::Read("/proc/" + std::to_string(child) + "/stat");
    gone = stat.empty() || stat.find(") Z") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!gone) kill(child, SIGKILL);
  EXPECT_TRUE(gone);
  EXPECT_EQ(session.Continue().status, Status::Aborted);
}

TEST(DebugSession, InterruptStopsALoopAndTheTimeLimitCountsOnlyWhileRunning) {
  test::TempDir dir;
  const std::string path = dir.Write("spin.cgi", "my $n = 0;\nwhile (1) { $n++ }\n");
  DebugRequest request = PostRequest(path, "");
  request.strFirstLine.clear();
  request.dwWaitTime = 1500;
  CDebugSession session;
  ASSERT_TRUE(session.Start(request).IsStopped());
  // Stopped longer than the limit: the run goes on.
  std::this_thread::sleep_for(std::chrono::milliseconds(1700));
  std::thread window([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    session.Interrupt();
  });
  DebugAnswer answer = session.Continue();
  window.join();
  ASSERT_EQ(answer.status, Status::Stopped) << answer.strText;
  EXPECT_EQ(answer.where.nLine, 2);
  // Running again, the loop takes the rest of the limit.
  EXPECT_EQ(session.Continue().status, Status::TimedOut);
}

TEST(DebugSession, ForkedChildRunsToItsEndWithoutTakingThePrompt) {
  test::TempDir dir;
  const std::string path = dir.Write("fork.cgi",
                                     "$| = 1;\n"
                                     "my $pid = fork();\n"
                                     "if (!$pid) {\n"
                                     "  print \"child\\n\";\n"
                                     "  exit 0;\n"
                                     "}\n"
                                     "waitpid($pid, 0);\n"
                                     "print \"parent\\n\";\n");
  DebugRequest request = PostRequest(path, "");
  request.strFirstLine.clear();
  request.breakpoints = {{"", 4}, {"", 8}};
  Output output;
  CDebugSession session(output.Sink());
  DebugAnswer answer = session.Start(request);
  ASSERT_TRUE(answer.IsStopped()) << answer.strText;
  // The child, stopped at line 4 on its own connection, is let go; the parent waits for it.
  EXPECT_EQ(answer.where.nLine, 8);
  EXPECT_EQ(session.Continue().status, Status::Ended);
  std::lock_guard<std::mutex> lock(output.mutex);
  EXPECT_EQ(output.bytes, "child\nparent\n");
}

TEST(DebugSession, CommandLineThatDoesNotRunPerlStartsNothing) {
  test::TempDir dir;
  const std::string path = dir.Write("x.sh", "echo hi\n");
  DebugRequest request = PostRequest(path, "");
  request.strCommandLine = exec::ComposeCommandLine(codec::FsPath(path), "/bin/sh");
  CDebugSession session;
  const DebugAnswer answer = session.Start(request);
  EXPECT_EQ(answer.status, Status::Failed);
  EXPECT_EQ(answer.failure, DebugAnswer::Failure::NotPerl);
  EXPECT_EQ(session.Pid(), -1);
}

}  // namespace

namespace {

// Standard error comes through a pipe of its own, the script's warnings with it (not to the
// debugger's socket, where perl's own handler of warnings would send them).
TEST(DebugSession, StandardErrorAndWarningsComeApartFromTheOutput) {
  test::TempDir dir;
  const std::string path = dir.Write(
      "warn.cgi", "$| = 1;\nprint \"out\\n\";\nwarn \"careful\\n\";\nprint STDERR \"err\\n\";\n");
  std::string out, err;
  CDebugSession session(
      [&](const char* b, size_t n, bool error) { (error ? err : out).append(b ? b : "", n); });
  DebugRequest request = PostRequest(path, "");
  ASSERT_TRUE(session.Start(request).IsStopped());
  EXPECT_EQ(session.Continue().status, Status::Ended);
  EXPECT_EQ(out, "out\n");
  EXPECT_EQ(err, "careful\nerr\n");
}

// Between commands the session refuses another process's connection at once, wakes when told
// and ends when stopped.
TEST(DebugSession, AnIdleWaitRefusesAStrangerWakesWhenToldAndEndsOnStop) {
  test::TempDir dir;
  const std::string path = dir.Write("post.cgi", kPostScript);
  DebugRequest request = PostRequest(path, "a=1");
  request.breakpoints = {{"", 5}};
  CDebugSession session;
  ASSERT_TRUE(session.Start(request).IsStopped());

  platform::CUniqueFd intruder = Intrude(session.Port());
  platform::CEvent wake;
  ssize_t got = -2;
  std::thread window([&] {
    pollfd ready{intruder.Get(), POLLIN, 0};
    if (poll(&ready, 1, 10000) == 1) {
      char byte;
      got = recv(intruder.Get(), &byte, 1, MSG_DONTWAIT);
    }
    wake.Set();
  });
  EXPECT_TRUE(session.WaitIdle(wake));
  window.join();
  EXPECT_EQ(got, 0) << "the stranger's connection was not closed while the script was stopped";
  EXPECT_EQ(session.StepOver().where.nLine, 6);

  wake.Reset();
  std::thread stopper([&] { session.Stop(); });
  EXPECT_FALSE(session.WaitIdle(wake));
  stopper.join();
  EXPECT_EQ(session.StepOver().status, Status::Aborted);
}

}  // namespace

namespace {

// The time limit counts while a step or a continue lets the script run, not while the
// debugger answers a question, however long the answer takes.
TEST(DebugSession, QuestionsToTheDebuggerDoNotCountAgainstTheTimeLimit) {
  test::TempDir dir;
  const std::string path = dir.Write("post.cgi", kPostScript);
  DebugRequest request = PostRequest(path, "a=1");
  request.dwWaitTime = 1500;
  request.breakpoints = {{"", 5}};
  CDebugSession session;
  ASSERT_TRUE(session.Start(request).IsStopped());
  for (int i = 0; i < 4; ++i) {
    const DebugAnswer answer = session.Evaluate("do { select(undef, undef, undef, 0.5); 7 }");
    ASSERT_TRUE(answer.IsStopped()) << i;
    EXPECT_EQ(answer.strText, "0  7\n");
  }
  EXPECT_EQ(session.StepOver().where.nLine, 6);
}

}  // namespace
