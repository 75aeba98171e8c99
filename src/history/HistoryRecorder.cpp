#include "history/HistoryRecorder.h"

#include <sys/resource.h>
#include <unistd.h>

#include "platform/ExitGuard.h"

namespace history {
namespace {

// Entries waiting beyond this many body bytes are given up: a disk that cannot keep up must
// not fill the memory.
constexpr uint64_t kQueueBytes = 4 * kBodyLimit;
constexpr int kWriterNice = 10;

}  // namespace

CHistoryRecorder::CHistoryRecorder(std::string path, HistoryLimits limits)
    : m_strPath(std::move(path)), m_db(limits) {
  m_thread = std::thread([this] { WriterLoop(); });
}

CHistoryRecorder::~CHistoryRecorder() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bQuit = true;
  }
  m_cvWork.notify_all();
  m_thread.join();
}

void CHistoryRecorder::Record(Entry entry) {
  if (!m_bKeeping) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nQueuedBytes + entry.body.size() > kQueueBytes) {
      ++m_nDropped;
      return;
    }
    m_nQueuedBytes += entry.body.size();
    m_queue.push_back(std::move(entry));
  }
  m_cvWork.notify_one();
}

int64_t CHistoryRecorder::LastId(Kind kind) const {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < 4 ? m_lastIds[k].load() : 0;
}

void CHistoryRecorder::Flush() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_cvIdle.wait(lock, [this] { return m_queue.empty() && !m_bBusy; });
}

void CHistoryRecorder::WriterLoop() {
  // Behind the window thread on a busy machine: an entry is written while the pane paints.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWriterNice);
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_cvWork.wait(lock, [this] { return m_bQuit || !m_queue.empty(); });
    if (m_queue.empty()) break;  // quit, and everything written
    Entry entry = std::move(m_queue.front());
    m_queue.pop_front();
    m_nQueuedBytes -= entry.body.size();
    m_bBusy = true;
    lock.unlock();
    Write(entry);
    lock.lock();
    m_bBusy = false;
    if (m_queue.empty()) m_cvIdle.notify_all();
  }
  m_db.Close();
}

bool CHistoryRecorder::EnsureOpen() {
  if (m_db.IsOpen()) return true;
  const CHistoryDatabase::OpenResult r = m_db.Open(m_strPath);
  if (r.opened == CHistoryDatabase::Opened::MovedAside) Tell(Notice::MovedAside, r.strMovedTo);
  if (r.opened == CHistoryDatabase::Opened::Failed) Tell(Notice::WriteFailed, r.strError);
  return m_db.IsOpen();
}

void CHistoryRecorder::Write(Entry& entry) {
  // The process's end waits for a transaction under way; once it has begun, nothing starts.
  platform::CExitGuard::CScope guarded(platform::CExitGuard::Shared());
  if (!guarded.Entered() || !EnsureOpen()) {
    ++m_nDropped;
    return;
  }
  bool written = m_db.Insert(entry);
  if (!written && m_db.LastWasDamage()) {
    // Damaged while open: the file goes aside and the entry into a new one.
    m_db.Close();
    const std::string aside = CHistoryDatabase::MoveAside(m_strPath);
    if (!aside.empty()) Tell(Notice::MovedAside, aside);
    written = EnsureOpen() && m_db.Insert(entry);
  }
  if (written) {
    const int kind = static_cast<int>(entry.kind);
    if (kind >= 0 && kind < 4) m_lastIds[kind] = entry.nId;
    ++m_nWritten;
    m_bFailureTold = false;
    return;
  }
  ++m_nDropped;
  // A full disk or a lost folder may pass: the next entry opens afresh.
  const std::string error = m_db.LastError();
  m_db.Close();
  Tell(Notice::WriteFailed, error);
}

void CHistoryRecorder::Tell(Notice notice, const std::string& detail) {
  if (notice == Notice::WriteFailed) {
    if (m_bFailureTold) return;
    m_bFailureTold = true;
  }
  if (m_fnNotice) m_fnNotice(notice, detail);
}

}  // namespace history
