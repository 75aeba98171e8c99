// Writing a text pane's content to a script file in blocks, converting to EUC-JP on the way.
#pragma once

#include <functional>
#include <string>

#include "codec/CharSet.h"
#include "codec/EucConverter.h"
#include "editor/TextStream.h"

namespace workspace {

// Where the written bytes go: takes all `count` bytes and returns count, or -1 on failure.
using ByteSink = std::function<int(const char* bytes, int count)>;

// The block writer of a stream-out: the pane offers blocks through Callback() (or Write).
// EUC-JP converts each block to EUC-JP and leaves out the CR of every CR LF. Other sets pass
// the bytes unchanged, or, when `crLf` is false, leave out the CR of every CR LF so that the
// pane's CR LF become LF (any other CR is the text's own).
// After the pane's last block, Finish() writes a lead byte still held back.
class CBlockWriter {
 public:
  static constexpr int kScratchSize = 4096;

  CBlockWriter(codec::CharSet code, ByteSink sink, bool crLf = true)
      : m_nCode(code), m_bCrLf(crLf), m_sink(std::move(sink)) {}
  CBlockWriter(const CBlockWriter&) = delete;
  CBlockWriter& operator=(const CBlockWriter&) = delete;

  // Takes up to `count` of the offered bytes and returns how many it took, or -1 when the
  // sink failed.
  int Write(const char* bytes, int count);
  // The writer as the pane's stream-out callback; the writer must outlive the transfer.
  editor::StreamOutCallback Callback();
  // Writes what is held back; false when the sink failed (now or earlier).
  bool Finish();
  bool Failed() const { return m_bFailed; }

 private:
  bool Emit(const char* bytes, int count);
  void DropPaneCrs();  // in m_scratch

  codec::CharSet m_nCode;
  bool m_bCrLf;
  ByteSink m_sink;
  codec::CEucConverter m_converter{codec::CEucConverter::ToEuc};
  bool m_bFailed = false;
  std::string m_scratch;   // the bytes of one call as they go to the sink
  bool m_bHeldCr = false;  // the last offer ended with CR
};

}  // namespace workspace
