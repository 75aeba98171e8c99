// File names and the other bytes the file system and the user's own files speak, as widgets
// show them and back, without loss. UTF-8 decodes as UTF-8; every byte that belongs to no
// UTF-8 character becomes the lone surrogate U+DC80..U+DCFF (0xDC00 plus the byte), which
// turns back into that byte, as Python's "surrogateescape" does. A widget shows such a byte
// as a replacement glyph while the bytes stay exact.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string FsToUtf16(std::string_view bytes);
// The other way. A lone surrogate outside U+DC80..U+DCFF (no byte made it) becomes U+FFFD.
std::string Utf16ToFs(std::u16string_view text);

// The bytes of a URL path with its %XX escapes decoded, whatever they give.
std::string PercentDecode(std::string_view text);

}  // namespace platform
