// A run's output as it comes, while its process runs: converted as the pane shows it, paced,
// and posted to the Run pane without the worker ever waiting for the window thread. The
// worker adds to it and posts one delivery at a time; the delivery takes all that has come by
// the time it runs, so deliveries never pile up.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "editor/PaneWriter.h"
#include "exec/EucConverter.h"
#include "exec/RunOutcome.h"

namespace exec {

class CLiveOutput {
 public:
  using Clock = std::chrono::steady_clock;
  // Output goes to the pane at most this often, or sooner once this much is waiting.
  static constexpr int kIntervalMs = 200;
  static constexpr size_t kBytes = 16 * 1024;

  // `pane` is the command thread's, set before its worker starts.
  explicit CLiveOutput(editor::CPaneWriter& pane);

  // A run's process has started at `from`; with `on` clear nothing is shown while it runs.
  void Begin(bool on, int charSet, Clock::time_point from);
  // Milliseconds until the part of `kept` not yet handed on is due for the pane; -1 when
  // nothing waits.
  int64_t DueIn(const RunOutput& kept) const;
  // Hands on what is new in `kept` (the output kept so far) once enough of it has come or its
  // time has come.
  void Offer(const RunOutput& kept);
  // From here the run's own text takes the place of whatever came as it ran.
  void End();

 private:
  struct Box;

  // Each stream's conversion, and what the end of its last piece held back for the next.
  struct Stream {
    CEucConverter converter{CEucConverter::FromEuc};
    std::string held;
  };

  // What is new of one stream, as the pane shows it: a character or a CR LF cut by its end is
  // held back for the stream's next piece.
  std::string Take(Stream& stream, const char* bytes, size_t length);
  void Post(std::string text, bool error);

  editor::CPaneWriter& m_pane;
  std::shared_ptr<Box> m_box;
  bool m_bOn = false;
  int m_nCharSet = 0;
  Stream m_streams[2];  // standard output, standard error
  size_t m_nFrom = 0;  // kept bytes already on their way to the pane
  Clock::time_point m_at;
};

}  // namespace exec
