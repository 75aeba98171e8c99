// A run's output as it comes, while its process runs: converted as the pane shows it and
// handed to the Run pane's live delivery, which paces it and posts it without the worker ever
// waiting for the window thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/EucConverter.h"
#include "editor/LiveDelivery.h"
#include "editor/PaneWriter.h"
#include "exec/RunOutcome.h"

namespace exec {

class CLiveOutput {
 public:
  using Clock = editor::CLiveDelivery::Clock;

  // `pane` is the command thread's, set before its worker starts.
  explicit CLiveOutput(editor::CPaneWriter& pane);

  // A run's process has started at `from`; with `on` clear nothing is shown while it runs.
  void Begin(bool on, codec::CharSet charSet, Clock::time_point from);
  // Milliseconds until the part of `kept` not yet handed on is due for the pane; -1 when
  // nothing waits.
  int64_t DueIn(const RunOutput& kept) const;
  // Hands on what is new in `kept` (the output kept so far) once enough of it has come or its
  // time has come, or with `now` at once (a debug run that stopped shows all it wrote).
  void Offer(const RunOutput& kept, bool now = false);
  // From here the run's own text takes the place of whatever came as it ran.
  void End();

 private:
  // Each stream's conversion, and what the end of its last piece held back for the next.
  struct Stream {
    codec::CEucConverter converter{codec::CEucConverter::FromEuc};
    std::string held;
  };

  // What is new of one stream, as the pane shows it: a character or a CR LF cut by its end is
  // held back for the stream's next piece.
  std::string Take(Stream& stream, const char* bytes, size_t length);

  editor::CLiveDelivery m_delivery;
  bool m_bOn = false;
  codec::CharSet m_nCharSet = codec::CharSet::Ascii;
  Stream m_streams[2];  // standard output, standard error
  size_t m_nFrom = 0;   // kept bytes already on their way to the pane
};

}  // namespace exec
