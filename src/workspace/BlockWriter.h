// Writing a text pane's content to a script file in blocks, converting to EUC-JP on the way.
#pragma once

#include <functional>

#include "editor/TextStream.h"

namespace workspace {

// Where the written bytes go: takes all `count` bytes and returns count, or -1 on failure.
using ByteSink = std::function<int(const char* bytes, int count)>;

// The block writer of a stream-out: the pane offers blocks through Callback() (or Write).
// Code 2 converts each block to EUC-JP and leaves out every CR; other codes pass the bytes
// unchanged. After the pane's last block, Finish() writes a lead byte still held back.
class CBlockWriter {
 public:
  static constexpr int kScratchSize = 4096;

  CBlockWriter(int code, ByteSink sink) : m_nCode(code), m_sink(std::move(sink)) {}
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

  int m_nCode;
  ByteSink m_sink;
  unsigned char m_nCarry = 0;  // Shift-JIS lead byte whose second byte has not been offered yet
  bool m_bFailed = false;
  char m_scratch[kScratchSize];
};

}  // namespace workspace
