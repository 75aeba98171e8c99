// A private X desktop for the end-to-end tests: Xvfb with the openbox window manager, and
// helpers that drive the real program only with X input events (xdotool).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

// Runs a command to completion with the desktop's DISPLAY; returns its standard output.
std::string Run(const std::vector<std::string>& argv, int* exitCode = nullptr);

class Desktop {
 public:
  Desktop();   // starts Xvfb (waits for its display number) and openbox
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  const std::string& Display() const { return m_display; }

 private:
  pid_t m_xvfb = -1;
  pid_t m_wm = -1;
  std::string m_display;
};

// The program under test, started with a fresh environment of the test's choosing.
class Program {
 public:
  Program(const std::string& binary, const std::vector<std::string>& args,
          const std::vector<std::string>& env);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Waits (bounded) for the main window and returns its X window id.
  std::string WaitWindow(const std::string& namePattern = "Morvane");
  // The main window as it is now (its X window may be recreated while the program runs).
  std::string Current();
  std::string WindowName();
  void Key(const std::string& keys) const;   // to the window with the focus
  void Type(const std::string& text) const;  // xdotool type
  void Click(int x, int y, int button = 1);  // relative to the main window
  void Activate();
  void Screenshot(const std::string& pngPath);
  // Waits (bounded) for the process to end; returns its exit status or -1.
  int WaitExit(int timeoutMs);
  bool Running();
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  std::string m_window;
  std::string m_pattern = "Morvane";
};

// Waits (bounded) until `predicate` holds, checking every 20 ms; false on time-out.
template <typename F>
bool WaitFor(F predicate, int timeoutMs = 15000);

}  // namespace e2e

#include "e2e/DesktopWait.inl"
