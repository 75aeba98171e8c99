#include "editor/StreamLoad.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "codec/UnitCount.h"

namespace editor {

CStreamLoad::CStreamLoad(const CCapacityRule& capacity, codec::TextCode code,
                         CCapacityRule::Outside outside, bool keepCr, CPositionIndex* index)
    : m_capacity(capacity),
      m_code(code),
      m_outside(std::move(outside)),
      m_pIndex(index),
      m_pieces(1) {
  m_carry.keepCr = keepCr;
}

bool CStreamLoad::Pull(const StreamInCallback& in) {
  // Not cleared: the source writes what is read from it.
  const std::unique_ptr<char[]> block(new char[kBlock]);
  bool full = false;
  for (;;) {
    const int n = in ? in(block.get(), kBlock) : 0;
    if (n < 0) return false;
    if (!full) full = Take({block.get(), static_cast<size_t>(std::clamp(n, 0, kBlock))}, n == 0);
    if (n == 0) return true;
  }
}

bool CStreamLoad::Take(std::string_view block, bool last) {
  if (m_pieces.back().size() >= kChunk) m_pieces.emplace_back();
  std::string& piece = m_pieces.back();
  // Room for this block (three bytes a byte at most), grown by doubling up to the whole piece:
  // a short text, such as a pane's few lines, takes a little memory, not a piece's worth that
  // is mapped, touched and given back each time.
  const size_t need = piece.size() + 3 * block.size() + 16;
  if (piece.capacity() < need)
    piece.reserve(std::max(need, std::min(2 * piece.capacity(), kChunk + 3 * kBlock + 16)));
  const size_t before = piece.size();
  codec::ToWidget(block, piece, m_carry, last, m_code);
  std::string_view added(piece.data() + before, piece.size() - before);
  const size_t fits =
      m_capacity.Fit(added, {m_outside.bytes + m_nBytes, [&] { return UnitsBefore(before); }});
  const bool full = fits < added.size();
  if (full) {
    piece.resize(before + fits);
    added = std::string_view(piece).substr(before);
  }
  m_nBytes += added.size();
  if (m_bCounted) m_nUnits += codec::CountUnits(added);
  if (m_pIndex) m_pIndex->Append(added);
  return full;
}

size_t CStreamLoad::UnitsBefore(size_t before) {
  if (!m_bCounted) {
    // Near the capacity: from here on counted exactly, what came before first.
    for (size_t i = 0; i + 1 < m_pieces.size(); ++i) m_nUnits += codec::CountUnits(m_pieces[i]);
    m_nUnits += codec::CountUnits(std::string_view(m_pieces.back()).substr(0, before));
    m_bCounted = true;
  }
  return (m_outside.units ? m_outside.units() : 0) + m_nUnits;
}

size_t CStreamLoad::Units() const {
  if (m_bCounted) return m_nUnits;
  if (m_pIndex) return m_pIndex->Units();
  size_t units = 0;
  for (const std::string& p : m_pieces) units += codec::CountUnits(p);
  return units;
}

}  // namespace editor
