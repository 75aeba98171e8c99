// The history's writer: entries handed over from any thread are written on a thread of its
// own, one transaction each, so that neither the window nor a run waits for the disk. The
// database is opened at the first entry. A write under way is a stretch of work the process's
// end waits for (platform::CExitGuard); entries still queued when the recorder goes are
// written before it does.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "history/HistoryDatabase.h"
#include "history/IRecorder.h"

namespace history {

class CHistoryRecorder : public IRecorder {
 public:
  // What the user is to be told, once per kind until the next good write.
  enum class Notice { MovedAside, WriteFailed };
  // Called on the writer thread: `detail` is the damaged file's new name or the failure.
  using NoticeFn = std::function<void(Notice, const std::string& detail)>;

  explicit CHistoryRecorder(std::string path, HistoryLimits limits = {});
  ~CHistoryRecorder() override;
  CHistoryRecorder(const CHistoryRecorder&) = delete;
  CHistoryRecorder& operator=(const CHistoryRecorder&) = delete;

  void Record(Entry entry) override;
  bool IsKeeping() const override { return m_bKeeping.load(); }
  void SetKeeping(bool keep) { m_bKeeping = keep; }
  // Before the first Record.
  void SetNotice(NoticeFn notice) { m_fnNotice = std::move(notice); }

  // Waits until every entry handed over so far is written or given up.
  void Flush();
  const std::string& Path() const { return m_strPath; }
  // Entries written and entries given up since the start.
  uint64_t Written() const { return m_nWritten.load(); }
  uint64_t Dropped() const { return m_nDropped.load(); }
  // The id of the newest entry of `kind` this recorder wrote; 0 for none. Flush first to have
  // the one handed over last.
  int64_t LastId(Kind kind) const;

 private:
  void WriterLoop();
  void Write(Entry& entry);
  bool EnsureOpen();
  void Tell(Notice notice, const std::string& detail);

  const std::string m_strPath;
  CHistoryDatabase m_db;
  std::atomic<bool> m_bKeeping{true};
  NoticeFn m_fnNotice;
  bool m_bFailureTold = false;

  std::mutex m_mutex;
  std::condition_variable m_cvWork, m_cvIdle;
  std::deque<Entry> m_queue;
  uint64_t m_nQueuedBytes = 0;
  bool m_bBusy = false;
  bool m_bQuit = false;
  std::atomic<uint64_t> m_nWritten{0}, m_nDropped{0};
  std::atomic<int64_t> m_lastIds[4] = {0, 0, 0, 0};  // by Kind
  std::thread m_thread;
};

}  // namespace history
