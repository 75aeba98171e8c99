// Streaming contract between a text pane and a file or buffer. The pane pulls blocks on the
// way in and offers blocks on the way out; the bytes are in the pane's code with CR LF line
// ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "codec/CharSet.h"

namespace editor {

// Stream in: fill `buffer` with at most `capacity` bytes; return the count, 0 to end, or -1 on
// a read error (the transfer stops and the pane reports failure).
using StreamInCallback = std::function<int(char* buffer, int capacity)>;

// Stream out: take up to `count` of the offered bytes; return how many were taken (the pane
// offers the rest again), or -1 on a write error (the transfer stops).
using StreamOutCallback = std::function<int(const char* bytes, int count)>;

// Offers the widget's UTF-8 with LF to `out` in `code` with CR LF, in blocks of at most
// kStreamOutBlock bytes, until `out` has taken all of it. Returns the number of bytes taken, or
// -1 when `out` reported an error or stopped taking.
constexpr int kStreamOutBlock = 64 * 1024;
int64_t OfferWidgetText(std::string_view widgetText, codec::TextCode code,
                        const StreamOutCallback& out);

}  // namespace editor
