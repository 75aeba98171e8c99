// The syntax check while typing, on a worker thread of its own: one perl -c at a time over the
// Edit pane's text given on standard input, kept to a time and a memory limit and, where the
// kernel allows, to no network. A newer request ends the check in flight (its whole process
// group); that check reports nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "codec/CharSet.h"
#include "platform/Event.h"

namespace exec {

struct CheckRequest {
  std::string strCommandLine;  // see CheckCommandLine
  std::string strDirectory;    // the script's folder (bytes); empty: ours
  std::string strEnvironment;  // NAME=value NUL ... NUL, as a run's
  // The pane's text as the widget holds it (UTF-8, LF), shared rather than copied again; it
  // becomes the script's bytes on the worker.
  std::shared_ptr<const std::string> text;
  codec::TextCode nTextCode = codec::TextCode::Cp932;
  codec::CharSet nCharSet = codec::CharSet::Sjis;
  bool bCrLf = false;        // the script is written with CR LF line ends
  uint64_t nGeneration = 0;  // handed back with the outcome, to tell a stale one
  int64_t nTimeLimitMs = 5000;
  uint64_t nMemoryLimit = uint64_t{512} << 20;  // bytes of address space
};

struct CheckOutcome {
  enum class End { Checked, TimedOut, OutOfMemory, NotStarted };
  End end = End::Checked;
  uint64_t nGeneration = 0;
  std::string strOutput;   // perl's standard error, at most kOutputMax bytes
  bool bIsolated = false;  // it ran without network
};

class CThreadCheck {
 public:
  static constexpr size_t kOutputMax = 1 << 20;

  CThreadCheck() = default;
  ~CThreadCheck();  // quits and joins
  CThreadCheck(const CThreadCheck&) = delete;
  CThreadCheck& operator=(const CThreadCheck&) = delete;

  // Called on the worker with each finished check (before CreateThread).
  void SetDelivery(std::function<void(CheckOutcome)> deliver) { m_deliver = std::move(deliver); }
  bool CreateThread();
  // Any thread: the request replaces one waiting and ends the one in flight.
  void Submit(CheckRequest request);
  // Any thread: ends the check in flight and drops the one waiting; nothing is reported.
  void Cancel();
  void Quit();
  void Join();
  // Whether a check is waiting or in flight.
  bool IsBusy() const { return m_bBusy.load(); }

 private:
  void RunLoop();
  // One check; false when it was cancelled or the thread is quitting.
  bool Check(const CheckRequest& request, CheckOutcome& outcome);

  std::function<void(CheckOutcome)> m_deliver;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::unique_ptr<CheckRequest> m_pending;  // under m_mutex
  bool m_bQuit = false;                     // under m_mutex
  platform::CEvent m_cancel;                // wakes the check in flight
  std::atomic<bool> m_bBusy{false};
  std::thread m_thread;
};

}  // namespace exec
