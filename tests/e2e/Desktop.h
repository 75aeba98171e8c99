// A private X desktop for the end-to-end tests: Xvfb with the openbox window manager, and
// helpers that drive the real program only with X input events (xdotool).
//
// Every process started here dies with the test process, starts with default signal
// handling, and writes into log files under $TMPDIR, never into the test's own standard
// output or error (which ctest waits on).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// Runs a command to completion with the desktop's DISPLAY; returns its standard output.
std::string Run(const std::vector<std::string>& argv, int* exitCode = nullptr);

class Desktop {
 public:
  // Starts Xvfb, waits until a client can connect to it, then starts openbox and waits until
  // it manages the screen; a failed start is stopped and tried once more. Throws when the
  // second start fails too, with everything it started stopped. `screen` is Xvfb's
  // WIDTHxHEIGHTxDEPTH.
  explicit Desktop(const std::string& screen = "1280x900x24");
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  const std::string& Display() const { return m_display; }

 private:
  void Start();
  void Stop();

  std::string m_screen;
  pid_t m_xvfb = -1;
  pid_t m_wm = -1;
  std::string m_display;
  std::string m_log;
};

// The program under test, started with a fresh environment of the test's choosing (the
// suite's private TMPDIR is added when the environment names none).
class Program {
 public:
  // `fileSizeLimit`: the program's soft RLIMIT_FSIZE in bytes (ulimit -S -f), or -1 for none;
  // `directory`: its working directory, as the shell's it was started from (empty: ours).
  Program(const std::string& binary, const std::vector<std::string>& args,
          const std::vector<std::string>& env, long long fileSizeLimit = -1,
          const std::string& directory = std::string());
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits (bounded) for the main window and returns its X window id.
  std::string WaitWindow(const std::string& namePattern = "Morvane");
  // The main window as it is now (its X window may be recreated while the program runs).
  std::string Current();
  std::string WindowName();
  // The program's visible windows whose name matches `namePattern`.
  std::vector<std::string> Windows(const std::string& namePattern = "Morvane");
  void Key(const std::string& keys) const;   // to the window with the focus
  void Type(const std::string& text) const;  // xdotool type
  void Click(int x, int y, int button = 1);  // relative to the main window
  // Asks the window manager to close the main window, as its close button does. (A key it
  // binds, Alt+F4, is lost now and then: at each keyboard mapping change, such as the first
  // XTEST key of a server, it drops all its key grabs and takes them again, and a key the
  // server handles in between goes to the program instead.)
  void Close();
  void Activate();
  void Screenshot(const std::string& pngPath);
  // Waits (bounded) for the process to end; returns its exit status, 128 + the signal that
  // ended it (as a shell reports it), or -1 on time-out.
  int WaitExit(int timeoutMs);
  bool Running();
  pid_t Pid() const { return m_pid; }
  // Raises the program's file-size limit to its hard limit; false when that failed.
  bool LiftFileSizeLimit();
  // What the program wrote to its standard output and error.
  std::string Log() const;

 private:
  pid_t m_pid = -1;
  int m_nExit = -1;  // once the process has ended
  std::string m_window;
  std::string m_pattern = "Morvane";
  std::string m_log;
};

// Waits (bounded) until `predicate` holds, checking every 20 ms; false on time-out.
template <typename F>
bool WaitFor(F predicate, int timeoutMs = 15000);

// The environment a test starts the program in: its desktop, a private configuration (and,
// when given, data) folder and home, a plain PATH and UTF-8, plus the suite's sanitizer
// settings, which a sanitizer build of the program keeps.
std::vector<std::string> ProgramEnvironment(const std::string& display, const std::string& config,
                                            const std::string& home,
                                            const std::string& data = std::string());

}  // namespace e2e

#include "e2e/DesktopWait.inl"
