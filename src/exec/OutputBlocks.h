// How a run's output reaches the Run pane in pieces: one append per block read, converted to
// CP932 for an EUC-JP script, each piece ending on a whole character and never between the CR
// and LF of a line break, which the pane would take as two characters. Standard output and
// standard error are two streams: each is converted and held back on its own, and a piece
// holds bytes of one of them only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/CharSet.h"
#include "exec/RunOutcome.h"

namespace exec {

// A piece of the output as the pane takes it in.
struct OutputPiece {
  std::string text;
  bool bError = false;  // standard error
};

// A stretch of the output's bytes that belong to one stream.
struct OutputSegment {
  size_t nFrom = 0;
  size_t nTo = 0;
  bool bError = false;
};

// The stretches of `output.bytes` from `from` to its end, in order.
std::vector<OutputSegment> Segments(const RunOutput& output, size_t from = 0);

// The last bytes of a piece of output (CP932 for code 2 once converted, as it is otherwise)
// that wait for the next piece: a CR whose LF may follow, a lead byte of code 3 or 4, a UTF-8
// character the piece's end cut (the EUC-JP converter holds a cut character itself).
size_t HeldBack(const std::string& text, codec::CharSet charSet);

// The output as the pane takes it in, one piece per append: blocks of `block` bytes with what
// was held back in front, converted for code 2. What a block's end would cut waits for the
// stream's next block; a lone lead byte at the very end of a stream is not shown.
std::vector<OutputPiece> OutputBlocks(const RunOutput& output, codec::CharSet charSet,
                                      size_t block);

// Bytes of the process's output that make the first `shown` bytes of its pane form.
uint64_t SourceBytes(const RunOutput& output, codec::CharSet charSet, size_t shown);

}  // namespace exec
