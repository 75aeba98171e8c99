// The leading decimal number of a text, the way the C library reads one (0 when none).
#pragma once

#include <string_view>

namespace editor {

int LineNumberFromText(std::string_view text);

}  // namespace editor
