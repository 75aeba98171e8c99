// Work of the program's own threads that the process's end must not cut short: a library being
// loaded or set up (libcurl's set-up starts OpenSSL's while the exit may already be running its
// clean-up: a crash), a transfer inside one, and what a request does around it. The main thread
// ends the process through End(): it stops what can be stopped, waits for the rest, and from
// then on no such work starts.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class CExitGuard {
 public:
  // One stretch of guarded work on one thread, for the scope's life. Scopes may nest.
  class CScope {
   public:
    // `stop` (may be empty) makes the work end soon when the process ends: called once, on the
    // ending thread, with the guard locked; it must neither block nor enter the guard.
    explicit CScope(CExitGuard& guard, std::function<void()> stop = {});
    ~CScope();
    CScope(const CScope&) = delete;
    CScope& operator=(const CScope&) = delete;

    // False when the end had begun: the work is not to be started.
    bool Entered() const { return m_bEntered; }

   private:
    friend class CExitGuard;
    CExitGuard& m_guard;
    std::function<void()> m_stop;
    bool m_bEntered = false;
    CScope* m_pPrev = nullptr;
    CScope* m_pNext = nullptr;
  };

  CExitGuard() = default;
  ~CExitGuard() { JoinAdopted(); }
  CExitGuard(const CExitGuard&) = delete;
  CExitGuard& operator=(const CExitGuard&) = delete;

  // Once the windows are gone and before the process exits: stops every scope under way, waits
  // until each has ended and refuses every later one.
  void End();

  // A thread about to end, handed over by itself from inside a scope: joined by the next call
  // or by End(), so that no thread is still running its libraries' clean-up of a thread (their
  // thread-local data) as the process exits.
  void Adopt(std::thread thread);

  // The program's guard: never destroyed, so that a thread still leaving a scope at exit
  // finds it.
  static CExitGuard& Shared();

 private:
  void JoinAdopted();

  std::mutex m_mutex;
  std::condition_variable m_cv;
  CScope* m_pFirst = nullptr;  // the scopes under way
  std::thread m_adopted;
  bool m_bEnding = false;
};

}  // namespace platform
