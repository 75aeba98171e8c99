// The check thread with the real perl: the text of the request is checked, not a file; the
// script's folder, its "#!" switches, the limits and the network rule hold; a newer request
// ends the check in flight.
#include "exec/ThreadCheck.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/WidgetText.h"
#include "exec/CheckCommandLine.h"
#include "support/LoopbackPort.h"
#include "support/ProcessGone.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using exec::CheckOutcome;
using exec::CheckRequest;
using End = exec::CheckOutcome::End;

// The outcomes the worker delivers, waited for by the test.
class Outcomes {
 public:
  // Runs on the worker's thread, while the test's thread waits or reads, so the list is touched
  // only under the mutex.
  void Add(CheckOutcome o) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_list.push_back(std::move(o));
    m_cv.notify_all();
  }
  // The count is the total since the fixture was made, so a test's second wait asks for 2.
  // Outcomes that came before the call count too; false means the limit passed.
  bool WaitFor(size_t count, std::chrono::seconds limit = 30s) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, limit, [&] { return m_list.size() >= count; });
  }
  // Returns a copy, so the test can go through it without the lock while the worker may still add.
  std::vector<CheckOutcome> List() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_list;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<CheckOutcome> m_list;
};

class ThreadCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The delivery is set before the thread is created, so no outcome can come without a receiver.
    m_thread.SetDelivery([this](CheckOutcome o) { m_outcomes.Add(std::move(o)); });
    ASSERT_TRUE(m_thread.CreateThread());
  }
  // A request for `script` (ASCII or UTF-8) as the widget holds it, in the test's folder.
  CheckRequest Request(const std::string& script, uint64_t generation = 1) {
    CheckRequest r;
    r.strCommandLine =
        exec::CheckCommandLine("/usr/bin/perl -wc", script.substr(0, script.find('\n')));
    r.strDirectory = m_dir.Path().string();
    // Each entry ends with a null and one more null ends the block. The nulls are added as
    // characters because a string literal would be cut at the first one.
    r.strEnvironment = std::string("REQUEST_METHOD=GET") + '\0' + '\0';
    r.text = std::make_shared<const std::string>(script);
    r.nTextCode = codec::TextCode::Utf8;
    r.nCharSet = codec::CharSet::Utf8;
    r.nGeneration = generation;
    return r;
  }
  // Meant for a test's first request, since it returns the oldest outcome. After a time-out it
  // returns a default outcome instead of reading an empty list.
  CheckOutcome CheckOne(CheckRequest r) {
    m_thread.Submit(std::move(r));
    EXPECT_TRUE(m_outcomes.WaitFor(1));
    const auto list = m_outcomes.List();
    return list.empty() ? CheckOutcome{} : list.front();
  }

  test::TempDir m_dir;
  Outcomes m_outcomes;
  exec::CThreadCheck m_thread;  // after what its delivery uses: it goes first
};

TEST_F(ThreadCheckTest, TheRequestsTextIsCheckedWithTheScriptsSwitchesInItsFolder) {
  std::filesystem::create_directory(m_dir.Path() / "lib");
  m_dir.Write("lib/Here.pm", "package Here;\n1;\n");
  m_dir.Write("script.cgi", "print 1;\n");  // the file on disk is not what is checked
  const CheckOutcome o =
      CheckOne(Request("#!/usr/bin/perl -T\nuse lib 'lib';\nuse Here;\nmy $x = 1\nprint $x;\n"));
  EXPECT_EQ(o.end, End::Checked);
  EXPECT_EQ(o.nGeneration, 1u);
  // Without -T on its command line perl would have stopped at line 1.
  EXPECT_EQ(o.strOutput.find("-T"), std::string::npos) << o.strOutput;
  EXPECT_EQ(o.strOutput.find("Can't locate"), std::string::npos) << o.strOutput;
  EXPECT_NE(o.strOutput.find("syntax error at - line 5"), std::string::npos) << o.strOutput;
}

TEST_F(ThreadCheckTest, ACp932TextReachesPerlAsTheFileHoldsIt) {
  // 表 is 0x95 0x5C in CP932: its second byte escapes the closing quote, as in the saved file
  // (in UTF-8 the line would compile).
  CheckRequest r = Request("");
  const std::string cp932 = "print \"\x95\x5C\";\r\nprint 1;\r\n";
  // The text is handed over as the widget holds it, and nTextCode names the file's code. The
  // worker must convert it back to get the bytes 0x95 0x5C again.
  r.text = std::make_shared<const std::string>(codec::ToWidget(cp932, codec::TextCode::Cp932));
  r.nTextCode = codec::TextCode::Cp932;
  r.nCharSet = codec::CharSet::Sjis;
  r.strCommandLine = "/usr/bin/perl -c -";
  const CheckOutcome o = CheckOne(std::move(r));
  EXPECT_NE(o.strOutput.find("Can't find string terminator '\"' anywhere before EOF at - line 1"),
            std::string::npos)
      << o.strOutput;
}

TEST_F(ThreadCheckTest, ANewerRequestEndsTheCheckInFlightWhichReportsNothing) {
  const std::string pidFile = m_dir.File("pid");
  // Perl runs a BEGIN block even under -c, so this check stays in flight. The pid is written under
  // another name and then renamed, so a file called pid is complete as soon as it exists.
  m_thread.Submit(
      Request("BEGIN { open my $f, '>', 'pid.tmp'; print $f $$; close $f;"
              " rename 'pid.tmp', 'pid'; sleep 60 }\n",
              1));
  for (int i = 0; i < 3000 && !std::filesystem::exists(pidFile); ++i)
    std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(std::filesystem::exists(pidFile));
  const pid_t first = std::stoi(test::TempDir::Read(pidFile));
  m_thread.Submit(Request("print 1;\n", 2));
  ASSERT_TRUE(m_outcomes.WaitFor(1));
  const auto list = m_outcomes.List();
  // The second outcome has come by now, so a size of exactly 1 shows that the replaced check
  // delivered nothing.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].nGeneration, 2u);
  EXPECT_NE(list[0].strOutput.find("- syntax OK"), std::string::npos);
  EXPECT_TRUE(test::IsGone(first));
}

TEST_F(ThreadCheckTest, TimeAndMemoryLimitsEndTheCheck) {
  CheckRequest endless = Request("BEGIN { 1 while 1 }\n", 1);
  endless.nTimeLimitMs = 300;
  m_thread.Submit(std::move(endless));
  // The first outcome must be in before the next request is submitted, or the newer one would end
  // the endless check before its time limit does.
  ASSERT_TRUE(m_outcomes.WaitFor(1));
  m_thread.Submit(Request("BEGIN { my $x = 'x' x (1024 * 1024 * 1024) }\n", 2));
  ASSERT_TRUE(m_outcomes.WaitFor(2));
  const auto list = m_outcomes.List();
  EXPECT_EQ(list[0].end, End::TimedOut);
  EXPECT_EQ(list[1].end, End::OutOfMemory) << list[1].strOutput;
}

// Two different causes must give the same end: a working folder that does not exist and a program
// that does not exist.
TEST_F(ThreadCheckTest, ACheckThatCannotStartSaysSo) {
  CheckRequest gone = Request("print 1;\n", 1);
  gone.strDirectory = m_dir.File("no such folder");
  CheckRequest noPerl = Request("print 1;\n", 2);
  noPerl.strCommandLine = "/nonexistent/perl -c -";
  m_thread.Submit(std::move(gone));
  ASSERT_TRUE(m_outcomes.WaitFor(1));
  m_thread.Submit(std::move(noPerl));
  ASSERT_TRUE(m_outcomes.WaitFor(2));
  for (const CheckOutcome& o : m_outcomes.List())
    EXPECT_EQ(o.end, End::NotStarted) << o.nGeneration;
}

// Whether this kernel lets an unprivileged process have a network namespace.
bool NamespacesAllowed() {
  const pid_t pid = fork();
  // The attempt is made in a child so that the test process keeps its own namespaces.
  // CLONE_NEWUSER is also refused to a process with several threads, and a forked child has just
  // one. _exit leaves without running the exit handlers inherited from the test program.
  if (pid == 0) _exit(unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ThreadCheckTest, TheCheckReachesNoNetworkWhereTheKernelAllows) {
  // The port really listens, so a failed connection comes from the isolation: a new network
  // namespace has a loopback of its own, where nothing listens.
  test::LoopbackPort server(test::LoopbackPort::kListening);
  const CheckOutcome o = CheckOne(Request(
      "BEGIN { use IO::Socket::INET; my $s = IO::Socket::INET->new(PeerAddr => '127.0.0.1', "
      "PeerPort => " +
      std::to_string(server.Port()) + ", Timeout => 5); warn($s ? 'reached' : 'unreached') }\n"));
  EXPECT_EQ(o.end, End::Checked);
  // The expected result follows what the kernel allows. Where namespaces are refused the check
  // must still run, and bIsolated must say that it was not isolated.
  if (NamespacesAllowed()) {
    EXPECT_TRUE(o.bIsolated);
    EXPECT_NE(o.strOutput.find("unreached"), std::string::npos) << o.strOutput;
  } else {
    EXPECT_FALSE(o.bIsolated);
    EXPECT_NE(o.strOutput.find("reached"), std::string::npos) << o.strOutput;
  }
}

// The command's own -w is not carried over: -wc with a bare "#!" line gives just -c. Its -I and -M
// options are kept, with "-I /opt/lib" joined into one word, and the "#!" line's switches are
// added. The final "-" makes perl read the script from standard input. A command that is empty or
// not perl gives an empty line.
TEST(CheckCommandLine, PerlTakesTheShebangSwitchesAndTheModuleOptions) {
  struct Case {
    const char* command;
    const char* firstLine;
    const char* expected;
  } cases[] = {
      {"/usr/bin/perl -wc", "#!/usr/bin/perl", "'/usr/bin/perl' -c -"},
      {"/usr/bin/perl -wc", "#!/usr/bin/perl -wT -Ilib", "'/usr/bin/perl' -c '-w' '-T' '-Ilib' -"},
      {"perl -I /opt/lib -MCGI::Carp -w", "print 1;", "'perl' -c '-I/opt/lib' '-MCGI::Carp' -"},
      {"/usr/bin/python3", "#!/usr/bin/perl", ""},
      {"", "#!/usr/bin/perl", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(exec::CheckCommandLine(c.command, c.firstLine), c.expected);
  }
}

}  // namespace
