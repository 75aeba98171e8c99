#include "editor/CapacityRule.h"

#include "codec/TextCodec.h"

namespace editor {
namespace {

// The widget's measure of the text at `utf8[i]`: a character takes the UTF-16 units it has
// (two beyond U+FFFF), a byte that belongs to no character one. Returns its bytes.
size_t CharAt(std::string_view utf8, size_t i, size_t& units) {
  if (static_cast<unsigned char>(utf8[i]) < 0x80) {
    units = 1;
    return 1;
  }
  char32_t cp = 0;
  const size_t width = codec::Utf8CharAt(utf8, i, cp);
  units = width == 4 ? 2 : 1;
  return width == 0 ? 1 : width;
}

}  // namespace

size_t CCapacityRule::FitUnits(std::string_view utf8, size_t units) {
  if (utf8.size() <= units) return utf8.size();  // never more units than bytes
  size_t taken = 0;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t u = 0;
    const size_t bytes = CharAt(utf8, i, u);
    if (taken + u > units) break;
    taken += u;
    i += bytes;
  }
  return i;
}

size_t CCapacityRule::SureRoom(size_t outsideBytes) const {
  const size_t capacity = static_cast<size_t>(m_nCapacity);
  return outsideBytes < capacity ? capacity - outsideBytes : 0;
}

size_t CCapacityRule::Room(const Outside& outside) const {
  const size_t capacity = static_cast<size_t>(m_nCapacity);
  const size_t units = outside.units ? outside.units() : outside.bytes;
  return units < capacity ? capacity - units : 0;
}

size_t CCapacityRule::Fit(std::string_view text, const Outside& outside, size_t spare) const {
  if (text.size() <= SureRoom(outside.bytes) + spare) return text.size();
  return FitUnits(text, Room(outside) + spare);
}

bool CCapacityRule::Admits(size_t length, const Outside& outside) const {
  return length <= SureRoom(outside.bytes) || length <= Room(outside);
}

}  // namespace editor
