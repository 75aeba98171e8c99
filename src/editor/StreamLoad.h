// A text streamed into the text widget, before the widget is touched: the source's blocks in
// the pane's code converted to the widget's UTF-8 with LF, cut at the capacity, held in pieces
// of about kChunk bytes and counted in units (codec/UnitCount.h). A text goes into the widget
// only once all of it came in well, so a source that fails changes nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "codec/CharSet.h"
#include "codec/WidgetText.h"
#include "editor/CapacityRule.h"
#include "editor/PositionIndex.h"
#include "editor/TextStream.h"

namespace editor {

class CStreamLoad {
 public:
  static constexpr int kBlock = 64 * 1024;  // asked of the source at a time
  static constexpr size_t kChunk = 1 << 20;

  // `outside`: the text the loaded one goes in beside (nothing for a whole text). `index`, when
  // given, counts the positions of the loaded text while each block is at hand; `keepCr` keeps
  // each CR as a byte of the text (codec::WidgetCarry).
  CStreamLoad(const CCapacityRule& capacity, codec::TextCode code, CCapacityRule::Outside outside,
              bool keepCr, CPositionIndex* index = nullptr);

  // Pulls blocks from `in` until it hands over 0 bytes. What goes past the capacity is dropped,
  // the rest of the source is read all the same. False when `in` reported an error.
  bool Pull(const StreamInCallback& in);

  // At least one piece; the caller may take their bytes.
  std::vector<std::string>& Pieces() { return m_pieces; }
  size_t Bytes() const { return m_nBytes; }
  // The units taken in.
  size_t Units() const;

 private:
  // Converts one block (`last`: the source's end) onto the last piece and cuts it at the
  // capacity; true when the capacity is reached.
  bool Take(std::string_view block, bool last);
  // Units of the outside and of what came in before the last piece's `before` bytes. The first
  // call counts what came before; until then the bytes alone tell whether a block fits.
  size_t UnitsBefore(size_t before);

  const CCapacityRule& m_capacity;
  codec::TextCode m_code;
  CCapacityRule::Outside m_outside;
  CPositionIndex* m_pIndex;
  codec::WidgetCarry m_carry;
  std::vector<std::string> m_pieces;
  size_t m_nBytes = 0;
  size_t m_nUnits = 0;  // once counted
  bool m_bCounted = false;
};

}  // namespace editor
