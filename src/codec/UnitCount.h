// The text widget's UTF-8 text counted as the panes count positions: UTF-16 units, a byte that
// belongs to no character one.
#pragma once

#include <cstddef>
#include <string_view>

namespace codec {

// The units of `utf8` as above: many bytes at a time where the text is valid UTF-8, character
// by character where it is not.
size_t CountUnits(std::string_view utf8);

}  // namespace codec
