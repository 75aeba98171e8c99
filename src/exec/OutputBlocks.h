// How a run's output reaches the Run pane in pieces: one append per block read, converted to
// CP932 for an EUC-JP script, each piece ending on a whole character and never between the CR
// and LF of a line break, which the pane would take as two characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace exec {

// The last bytes of a piece of output (CP932 for code 2 once converted, as it is otherwise)
// that wait for the next piece: a CR whose LF may follow, a lead byte of code 3 or 4, a UTF-8
// character the piece's end cut (the EUC-JP converter holds a cut character itself).
size_t HeldBack(const std::string& text, int charSet);

// `bytes` as the pane takes them in, one string per append: blocks of `block` bytes with what
// was held back in front, converted for code 2. What a block's end would cut waits for the
// next block; a lone lead byte at the very end is not shown.
std::vector<std::string> OutputBlocks(const std::string& bytes, int charSet, size_t block);

// Bytes of the process's output that make the first `shown` bytes of its pane form.
uint64_t SourceBytes(const std::string& bytes, int charSet, size_t shown);

}  // namespace exec
