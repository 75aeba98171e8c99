// A step as the user waits for it: F10 on the real main frame (offscreen) while a debug run is
// stopped, until the Edit pane has painted the current line's new place, under Qt's own event
// loop. Beside it, in each repetition and in turn first, perl's own answer to the same step
// ("n") on a socket of its debugger's, read to its prompt by a bare loopback listener: what
// the step costs perl itself.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "FrameBench.h"
#include "res/Ids.h"
#include "shell/DebugController.h"

namespace {

using bench::Clock;

std::string g_folder;

// A loop long enough for every step of the run: each step goes to another line.
const std::string& ScriptPath() {
  static const std::string path = [] {
    const std::string p = g_folder + "/step.cgi";
    std::ofstream(p) << "#!/usr/bin/perl\nmy $sum = 0;\n"
                        "for my $i (1 .. 1000000) {\n"
                        "  my $x = $i * 2;\n"
                        "  $sum += $x;\n"
                        "}\nprint \"$sum\\n\";\n";
    return p;
  }();
  return path;
}

// Paints of the Edit pane's viewport once the debug run has stopped again after the key.
class MarkerPaint : public QObject {
 public:
  MarkerPaint(editor::CScriptEdit& pane, shell::CDebugController& debug)
      : m_pane(pane), m_debug(debug) {
    m_pane.viewport()->installEventFilter(this);
    QObject::connect(&m_debug, &shell::CDebugController::ViewShown, this, [this] {
      m_bView = true;
      if (m_loop && !m_bArmed) m_loop->quit();
    });
  }
  ~MarkerPaint() override { m_pane.viewport()->removeEventFilter(this); }

  void Arm() {
    m_nLine = m_pane.DebugLine();
    m_bPainted = m_bView = false;
    m_bArmed = true;
  }
  // Runs the event loop until the marker is painted on another line (false after `limitMs`).
  bool WaitPainted(int limitMs) {
    return Loop(limitMs, [this] { return m_bPainted; });
  }
  // And then until the panel shows the stop, so that the next step does not wait behind it.
  bool WaitView(int limitMs) {
    return Loop(limitMs, [this] { return m_bView; });
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Paint || !m_bArmed || object != m_pane.viewport()) return false;
    if (m_debug.IsStopped() && m_pane.DebugLine() != m_nLine && m_pane.DebugLine() > 0) {
      m_bPainted = true;
      m_bArmed = false;
      if (m_loop) m_loop->quit();
    }
    return false;
  }

 private:
  template <typename Done>
  bool Loop(int limitMs, Done done) {
    if (done()) return true;
    QEventLoop loop;
    m_loop = &loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    while (!done()) {
      loop.exec();
      if (!done()) break;  // the limit
    }
    m_loop = nullptr;
    return done();
  }

  editor::CScriptEdit& m_pane;
  shell::CDebugController& m_debug;
  int m_nLine = 0;
  bool m_bPainted = false, m_bView = false, m_bArmed = false;
  QEventLoop* m_loop = nullptr;
};

struct Program {
  Program() : app(bench::StartProgram(ScriptPath())), frame(*app->MainFrame()) {
    watch = std::make_unique<MarkerPaint>(Ws().EditPane(), frame.Debugger());
    // The debug run, stopped at its first statement, untimed.
    watch->Arm();
    QTest::keyClick(frame.windowHandle(), Qt::Key_F5, Qt::ControlModifier);
    if (!watch->WaitPainted(20000) || !watch->WaitView(20000)) {
      std::fprintf(stderr, "the debug run did not stop\n");
      std::abort();
    }
  }
  workspace::CWorkspaceWnd& Ws() { return frame.Workspace(); }

  // F10 to the painted marker; milliseconds.
  double Step() {
    bench::Settle(20);
    watch->Arm();
    const auto t0 = Clock::now();
    bench::PressKey(frame, Qt::Key_F10);
    if (!watch->WaitPainted(20000)) {
      std::fprintf(stderr, "no new marker: line %d, stopped %d\n", Ws().EditPane().DebugLine(),
                   frame.Debugger().IsStopped());
      std::abort();
    }
    const double ms = bench::Millis(Clock::now() - t0);
    if (!watch->WaitView(20000)) {
      std::fprintf(stderr, "no view of the stop: the run %s\n",
                   frame.Debugger().IsActive() ? "goes on" : "ended");
      std::abort();
    }
    return ms;
  }

  std::unique_ptr<shell::CCgiApp> app;
  shell::CMainFrame& frame;
  std::unique_ptr<MarkerPaint> watch;
};

// perl's debugger on a bare loopback socket of its own, for the same script.
class BarePerl {
 public:
  BarePerl() {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(m_listener, 1) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      std::abort();
    const std::string opts =
        "PERLDB_OPTS=RemotePort=127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
        " ReadLine=0 inhibit_exit=0 warnLevel=0";
    char* argv[] = {const_cast<char*>("/usr/bin/perl"), const_cast<char*>("-d"),
                    const_cast<char*>(ScriptPath().c_str()), nullptr};
    char* envp[] = {const_cast<char*>(opts.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                    nullptr};
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv, envp) != 0) std::abort();
    m_fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_fd < 0) std::abort();
    ReadPrompt();
  }
  ~BarePerl() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    close(m_fd);
    close(m_listener);
  }

  // One "n" to its prompt; milliseconds.
  double Step() {
    const auto t0 = Clock::now();
    if (send(m_fd, "n\n", 2, MSG_NOSIGNAL) != 2) std::abort();
    ReadPrompt();
    return bench::Millis(Clock::now() - t0);
  }

 private:
  void ReadPrompt() {
    std::string got;
    char buffer[4096];
    // The prompt ends the answer: "  DB<N> ".
    while (got.size() < 2 || got.compare(got.size() - 2, 2, "> ") != 0 ||
           got.find("DB<") == std::string::npos) {
      // Acknowledged at once, as the program does: perl's prompt comes in a piece of its own.
      const int on = 1;
      setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
      const ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n <= 0) std::abort();
      got.append(buffer, static_cast<size_t>(n));
    }
  }

  int m_listener = -1, m_fd = -1;
  pid_t m_pid = -1;
};

std::unique_ptr<Program> g_program;
std::unique_ptr<BarePerl> g_bare;

void BM_Step_Frame(benchmark::State& state) {
  if (!g_program) g_program = std::make_unique<Program>();
  if (!g_bare) g_bare = std::make_unique<BarePerl>();
  bench::Paired paired(state);
  for (auto _ : state) {
    paired.Repetition([] { return g_program->Step(); }, [] { return g_bare->Step(); });
    // The goal's yardstick: 1.5 times perl's answer plus one 60 Hz frame, as a ratio of 1.5.
    state.counters["goal_ref_ms"] = state.counters["ref_ms"] + 1000.0 / 60.0 / 1.5;
  }
}
BENCHMARK(BM_Step_Frame)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(50);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  bench::ConfigHome home;
  g_folder = home.Path();
  QApplication app(argc, argv);
  platform::SetPrompts(std::make_shared<bench::NoPrompts>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_bare.reset();
  if (g_program) {
    g_program->watch.reset();
    g_program->app.reset();
  }
  return 0;
}
