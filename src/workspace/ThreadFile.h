// The watcher thread: notices when another program changes the script file and has the
// workspace window ask whether to read it again.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/WindowGate.h"

namespace workspace {

// Where the watcher thread is; reported to the observer as each state is entered.
enum class WatchState { Idle, Watching, WaitingActive, Asking, Error, Ended };

class CThreadFile {
 public:
  CThreadFile();
  ~CThreadFile();  // quits and joins a thread still running; close the gate first
  CThreadFile(const CThreadFile&) = delete;
  CThreadFile& operator=(const CThreadFile&) = delete;

  // promptReload and showError run on the window thread through the gate while the watcher
  // waits (showError shows the "エラー" box). Call before CreateThread.
  void SetWorkspace(std::shared_ptr<platform::CWindowGate> gate,
                    std::function<void()> promptReload, std::function<void()> showError);
  // Called on the watcher thread as it enters each state. Call before CreateThread.
  void SetObserver(std::function<void(WatchState)> observer);

  // Starts the thread once; false when it cannot be started.
  bool CreateThread();

  // Window thread; each only sets or clears an event. `path` is CP932.
  void StartWatch(const std::string& path);
  void StopWatch();
  void QuitWatcher();
  void SetActive(bool active);

  // Waits for the thread's end: after QuitWatcher and after the gate was closed.
  void Join();

 private:
  // An auto-reset event on an eventfd: a successful wait clears it.
  class CAutoEvent {
   public:
    CAutoEvent();
    ~CAutoEvent();
    CAutoEvent(const CAutoEvent&) = delete;
    CAutoEvent& operator=(const CAutoEvent&) = delete;
    bool IsValid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    void Set();
    void Reset() { TryTake(); }
    bool TryTake();  // true when it was set, and clears it

   private:
    int m_fd;
  };

  void InitInstance();  // the thread body
  // Waits until one of the events (or `notifyFd` when >= 0) is set; returns the index of the
  // first set in the given order, the notification counting as the last.
  int WaitAny(std::initializer_list<CAutoEvent*> events, int notifyFd);
  void Enter(WatchState state);
  void Deliver(const std::function<void()>& fn);
  void ErrorStep();

  std::shared_ptr<platform::CWindowGate> m_gate;
  std::function<void()> m_fnPromptReload;
  std::function<void()> m_fnShowError;
  std::function<void(WatchState)> m_fnObserver;

  CAutoEvent m_evtStartWatch;
  CAutoEvent m_evtQuitWatch;
  CAutoEvent m_evtStopWatch;
  CAutoEvent m_evtActive;

  std::mutex m_pathMutex;
  std::string m_strWatchPath;  // guarded by m_pathMutex

  std::mutex m_activeMutex;
  bool m_bActive = false;  // guarded by m_activeMutex

  std::thread m_thread;
};

}  // namespace workspace
