#include "workspace/ThreadFile.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/WaitList.h"

namespace workspace {
namespace {

// Any of these in the folder may be a new last-write time of the watched file.
constexpr uint32_t kWatchMask =
    IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_TO | IN_CREATE | IN_DELETE;

bool ModTime(const std::string& nativePath, time_t& seconds) {
  struct stat st {};
  if (::stat(nativePath.c_str(), &st) != 0) return false;
  seconds = st.st_mtim.tv_sec;
  return true;
}

// The change notification on a folder; released when it goes out of scope.
class CNotification {
 public:
  CNotification() = default;
  ~CNotification() { Release(); }
  CNotification(const CNotification&) = delete;
  CNotification& operator=(const CNotification&) = delete;
  bool Create(const std::string& folder) {
    m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_fd < 0) return false;
    if (::inotify_add_watch(m_fd, folder.c_str(), kWatchMask) < 0) {
      Release();
      return false;
    }
    return true;
  }
  void Release() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }
  int Fd() const { return m_fd; }
  void Swap(CNotification& other) { std::swap(m_fd, other.m_fd); }

 private:
  int m_fd = -1;
};

}  // namespace

CThreadFile::CThreadFile() = default;

CThreadFile::~CThreadFile() {
  if (m_thread.joinable()) {
    QuitWatcher();
    m_thread.join();
  }
}

void CThreadFile::SetWorkspace(std::shared_ptr<platform::CWindowGate> gate,
                               std::function<void()> promptReload,
                               std::function<void()> showError) {
  m_gate = std::move(gate);
  m_fnPromptReload = std::move(promptReload);
  m_fnShowError = std::move(showError);
}

void CThreadFile::SetObserver(std::function<void(WatchState)> observer) {
  m_fnObserver = std::move(observer);
}

bool CThreadFile::CreateThread() {
  if (m_thread.joinable()) return false;
  if (!m_evtStartWatch.IsValid() || !m_evtQuitWatch.IsValid() || !m_evtStopWatch.IsValid() ||
      !m_evtActive.IsValid())
    return false;
  // The events are created clear and are not cleared again by the thread, so a request made
  // right after this call is never lost.
  try {
    m_thread = std::thread([this] { InitInstance(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CThreadFile::StartWatch(const codec::FsPath& path) {
  {
    std::lock_guard<std::mutex> lock(m_pathMutex);
    m_strWatchPath = path.Bytes();
  }
  m_evtStartWatch.Set();
}

void CThreadFile::StopWatch() { m_evtStopWatch.Set(); }

void CThreadFile::QuitWatcher() { m_evtQuitWatch.Set(); }

void CThreadFile::SetActive(bool active) {
  std::lock_guard<std::mutex> lock(m_activeMutex);
  m_bActive = active;
  if (active)
    m_evtActive.Set();
  else
    m_evtActive.Reset();
}

void CThreadFile::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void CThreadFile::Enter(WatchState state) {
  if (m_fnObserver) m_fnObserver(state);
}

void CThreadFile::Deliver(const std::function<void()>& fn) {
  if (m_gate && fn) m_gate->Invoke(fn);
}

void CThreadFile::ErrorStep() {
  Enter(WatchState::Error);
  Deliver(m_fnShowError);
}

void CThreadFile::InitInstance() {
  enum { kQuit = 0, kStart = 1, kStop = 2, kNotified = 3 };
  // Quit first, then start, stop and the notification, when several are ready at once.
  auto watchWait = [this](int notifyFd) {
    platform::CWaitList list;
    list.AddEvent(m_evtQuitWatch);
    list.AddEvent(m_evtStartWatch);
    list.AddEvent(m_evtStopWatch);
    list.AddReadable(notifyFd);
    int woken = list.Wait(-1);
    return woken == platform::kWaitFailed ? kQuit : woken;
  };
  for (;;) {
    Enter(WatchState::Idle);
    // A wait that fails could only fail again: the thread ends rather than spin.
    if (platform::WaitForAny({&m_evtQuitWatch, &m_evtStartWatch}, -1, -1) != kStart) break;
    m_evtStopWatch.Reset();

    std::string path;
    {
      std::lock_guard<std::mutex> lock(m_pathMutex);
      path = m_strWatchPath;
    }
    const std::string& native = path;
    time_t t1 = 0;
    if (!ModTime(native, t1)) {
      ErrorStep();
      continue;
    }
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) {
      ErrorStep();
      continue;
    }
    std::string folder = slash == 0 ? std::string("/") : native.substr(0, slash);
    CNotification notification;
    if (!notification.Create(folder)) {
      ErrorStep();
      continue;
    }

    Enter(WatchState::Watching);
    int woken = watchWait(notification.Fd());
    time_t t2 = 0;
    bool failed = false;
    while (woken == kNotified) {
      if (!ModTime(native, t2)) {
        failed = true;
        break;
      }
      if (t2 != t1) break;
      // Something else in the folder changed. Watch on without a gap: the new notification
      // is made before the time is read again, so a change in between is still found.
      CNotification next;
      time_t t3 = 0;
      if (!next.Create(folder) || !ModTime(native, t3)) {
        failed = true;
        break;
      }
      notification.Swap(next);
      if (t3 != t1) {
        t2 = t3;
        break;
      }
      Enter(WatchState::Watching);
      woken = watchWait(notification.Fd());
    }
    if (woken == kQuit) break;
    if (woken == kStart) {
      m_evtStartWatch.Set();  // start over with the new path
      continue;
    }
    if (woken == kStop) continue;
    if (failed) {
      // Watching stays off until the next start: no restart is queued, so the box shows once.
      notification.Release();
      ErrorStep();
      continue;
    }

    // Watch again afterwards with a fresh time, so that one change is reported once.
    m_evtStartWatch.Set();
    Enter(WatchState::WaitingActive);
    if (platform::WaitForAny({&m_evtQuitWatch, &m_evtActive}, -1, -1) != 1) break;
    Enter(WatchState::Asking);
    Deliver(m_fnPromptReload);
    {
      // Taking the event cleared it; the program is still active unless told otherwise since.
      std::lock_guard<std::mutex> lock(m_activeMutex);
      if (m_bActive) m_evtActive.Set();
    }
  }
  Enter(WatchState::Ended);
}

}  // namespace workspace
