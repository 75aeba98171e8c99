// The watcher thread: notices when another program changes the script file and has the
// workspace window ask whether to read it again.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "codec/FsPath.h"
#include "platform/Event.h"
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
  void SetWorkspace(std::shared_ptr<platform::CWindowGate> gate, std::function<void()> promptReload,
                    std::function<void()> showError);
  // Called on the watcher thread as it enters each state. Call before CreateThread.
  void SetObserver(std::function<void(WatchState)> observer);

  // Starts the thread once; false when it cannot be started.
  bool CreateThread();

  // Window thread; each only sets or clears an event. `path` is the file system's bytes.
  void StartWatch(const codec::FsPath& path);
  void StopWatch();
  void QuitWatcher();
  void SetActive(bool active);

  // Waits for the thread's end: after QuitWatcher and after the gate was closed.
  void Join();

 private:
  void InitInstance();  // the thread body
  void Enter(WatchState state);
  void Deliver(const std::function<void()>& fn);
  void ErrorStep();

  std::shared_ptr<platform::CWindowGate> m_gate;
  std::function<void()> m_fnPromptReload;
  std::function<void()> m_fnShowError;
  std::function<void(WatchState)> m_fnObserver;

  // Auto-reset events: a wait that reports one clears it.
  platform::CEvent m_evtStartWatch{false};
  platform::CEvent m_evtQuitWatch{false};
  platform::CEvent m_evtStopWatch{false};
  platform::CEvent m_evtActive{false};

  std::mutex m_pathMutex;
  std::string m_strWatchPath;  // guarded by m_pathMutex

  std::mutex m_activeMutex;
  bool m_bActive = false;  // guarded by m_activeMutex

  std::thread m_thread;
};

}  // namespace workspace
