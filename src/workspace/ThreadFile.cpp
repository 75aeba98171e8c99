#include "workspace/ThreadFile.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <vector>

#include "platform/TextCodec.h"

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
  ~CNotification() { Release(); }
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

 private:
  int m_fd = -1;
};

}  // namespace

CThreadFile::CAutoEvent::CAutoEvent() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CThreadFile::CAutoEvent::~CAutoEvent() {
  if (m_fd >= 0) ::close(m_fd);
}

void CThreadFile::CAutoEvent::Set() {
  uint64_t one = 1;
  while (::write(m_fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool CThreadFile::CAutoEvent::TryTake() {
  uint64_t value = 0;
  for (;;) {
    if (::read(m_fd, &value, sizeof value) == sizeof value) return true;
    if (errno != EINTR) return false;
  }
}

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

void CThreadFile::StartWatch(const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(m_pathMutex);
    m_strWatchPath = path;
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

int CThreadFile::WaitAny(std::initializer_list<CAutoEvent*> events, int notifyFd) {
  std::vector<pollfd> fds;
  for (CAutoEvent* e : events) fds.push_back({e->Fd(), POLLIN, 0});
  if (notifyFd >= 0) fds.push_back({notifyFd, POLLIN, 0});
  for (;;) {
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;  // EINTR
    int i = 0;
    for (CAutoEvent* e : events) {
      // Another thread may have cleared the event since poll saw it: then wait again.
      if (fds[i].revents && e->TryTake()) return i;
      ++i;
    }
    if (notifyFd >= 0 && fds[i].revents) return i;
  }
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
  for (;;) {
    Enter(WatchState::Idle);
    if (WaitAny({&m_evtQuitWatch, &m_evtStartWatch}, -1) == kQuit) break;
    m_evtStopWatch.Reset();

    std::string path;
    {
      std::lock_guard<std::mutex> lock(m_pathMutex);
      path = m_strWatchPath;
    }
    std::string native = platform::Cp932ToUtf8(path);
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) {
      ErrorStep();
      continue;
    }
    std::string folder = slash == 0 ? std::string("/") : native.substr(0, slash);

    // The notification is made before the time is noted, so that a change between the two
    // cannot go unseen.
    CNotification notification;
    time_t t1 = 0;
    if (!notification.Create(folder) || !ModTime(native, t1)) {
      notification.Release();
      ErrorStep();
      continue;
    }

    Enter(WatchState::Watching);
    int woken = WaitAny({&m_evtQuitWatch, &m_evtStartWatch, &m_evtStopWatch},
                        notification.Fd());
    if (woken == kQuit) break;
    if (woken == kStart) {
      m_evtStartWatch.Set();  // start over with the new path
      continue;
    }
    if (woken == kStop) continue;

    time_t t2 = 0;
    if (!ModTime(native, t2)) {
      // Watching stays off until the next start: no restart is queued, so the box shows once.
      notification.Release();
      ErrorStep();
      continue;
    }
    // Watch again afterwards with a fresh time, so that one change is reported once.
    m_evtStartWatch.Set();
    if (t2 == t1) continue;

    Enter(WatchState::WaitingActive);
    if (WaitAny({&m_evtQuitWatch, &m_evtActive}, -1) == kQuit) break;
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
