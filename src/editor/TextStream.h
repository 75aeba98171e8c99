// Streaming contract between a text pane and a file or buffer. The pane pulls blocks on the
// way in and offers blocks on the way out; the bytes are in the pane's code with CR LF line
// ends.
#pragma once

#include <functional>

#include "codec/CharSet.h"

namespace editor {

// Stream in: fill `buffer` with at most `capacity` bytes; return the count, 0 to end, or -1 on
// a read error (the transfer stops and the pane reports failure).
using StreamInCallback = std::function<int(char* buffer, int capacity)>;

// Stream out: take up to `count` of the offered bytes; return how many were taken (the pane
// offers the rest again), or -1 on a write error (the transfer stops).
using StreamOutCallback = std::function<int(const char* bytes, int count)>;

}  // namespace editor
