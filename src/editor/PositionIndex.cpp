#include "editor/PositionIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codec/TextCodec.h"
#include "codec/UnitCount.h"

namespace editor {
namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

CPositionIndex::CPositionIndex(Reader reader) : m_reader(std::move(reader)) { Reset(0); }

void CPositionIndex::Reset(size_t bytes) {
  m_nBytes = bytes;
  m_chunks.assign(1, Chunk{bytes, 0, bytes == 0});
  m_byteAt.assign({0, bytes});
  m_unitAt.assign({0, 0});
  m_nKnownBytes = 1;
  m_nKnownUnits = bytes == 0 ? 1 : 0;
  m_nPoints = 0;
}

void CPositionIndex::Append(std::string_view text) {
  if (text.empty()) return;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t from = 0;
  if (m_nBytes == 0) {
    m_chunks.clear();
    m_byteAt.assign(1, 0);
    m_unitAt.assign(1, 0);
    m_nKnownBytes = m_nKnownUnits = 0;
  } else if (IsContinuation(p[0])) {
    // Bytes that continue no character cannot start a chunk: they join the last one.
    while (from < n && IsContinuation(p[from])) ++from;
    const size_t last = m_chunks.size() - 1;
    m_chunks[last].bytes += from;
    m_chunks[last].counted = false;
    Forget(last);
  }
  while (from < n) {
    size_t to = n;
    if (n - from > 2 * kChunkBytes) {
      to = from + kChunkBytes;
      while (to < n && IsContinuation(p[to])) ++to;
    }
    m_chunks.push_back(Chunk{to - from, codec::CountUnits(text.substr(from, to - from)), true});
    from = to;
  }
  m_nBytes += n;
  // Their starts are worked out when asked for.
  m_byteAt.resize(m_chunks.size() + 1);
  m_unitAt.resize(m_chunks.size() + 1);
}

void CPositionIndex::Forget(size_t k) {
  m_nKnownBytes = std::min(m_nKnownBytes, k);
  m_nKnownUnits = std::min(m_nKnownUnits, k);
  m_nPoints = 0;
}

void CPositionIndex::KnowBytes(size_t count) const {
  for (; m_nKnownBytes < count; ++m_nKnownBytes)
    m_byteAt[m_nKnownBytes + 1] = m_byteAt[m_nKnownBytes] + m_chunks[m_nKnownBytes].bytes;
}

void CPositionIndex::KnowUnits(size_t count) const {
  while (m_nKnownUnits < count) {
    const size_t k = m_nKnownUnits;
    if (!m_chunks[k].counted) {
      const size_t before = m_chunks.size();
      Count(k);
      if (count > k + 1) count += m_chunks.size() - before;  // the new chunks are wanted too
    }
    m_unitAt[k + 1] = m_unitAt[k] + m_chunks[k].units;
    KnowBytes(k + 1);
    ++m_nKnownUnits;
  }
}

void CPositionIndex::Count(size_t k) const {
  const size_t start = m_byteAt[k];
  const size_t bytes = m_chunks[k].bytes;
  if (bytes > 2 * kChunkBytes) {
    // Cut into chunks of about the usual size, each starting on a character's first byte; a
    // long one (a paste, a replace-all) only as far as kSplitBytes for now.
    const size_t seen = std::min(bytes, kSplitBytes + 4);
    const auto* p = reinterpret_cast<const unsigned char*>(m_reader(start, seen));
    std::vector<Chunk> pieces;
    size_t from = 0;
    while (bytes - from > 2 * kChunkBytes && from + kChunkBytes < kSplitBytes) {
      size_t to = from + kChunkBytes;
      while (to < seen && IsContinuation(p[to])) ++to;
      if (to == seen) break;
      pieces.push_back(Chunk{to - from, 0, false});
      from = to;
    }
    pieces.push_back(Chunk{bytes - from, 0, false});
    const size_t more = pieces.size() - 1;
    m_chunks[k] = pieces[0];
    m_chunks.insert(m_chunks.begin() + static_cast<ptrdiff_t>(k) + 1, pieces.begin() + 1,
                    pieces.end());
    m_byteAt.insert(m_byteAt.begin() + static_cast<ptrdiff_t>(k) + 1, more, 0);
    m_unitAt.insert(m_unitAt.begin() + static_cast<ptrdiff_t>(k) + 1, more, 0);
    if (m_nKnownBytes > k) {
      for (size_t i = 1; i <= more; ++i)
        m_byteAt[k + i] = m_byteAt[k + i - 1] + m_chunks[k + i - 1].bytes;
      m_nKnownBytes += more;
    }
    m_nPoints = 0;
  }
  Chunk& c = m_chunks[k];
  c.units = codec::CountUnits({m_reader(start, c.bytes), c.bytes});
  c.counted = true;
}

size_t CPositionIndex::ChunkEnding(size_t at) const {
  if (at == 0) return 0;
  at = std::min(at, m_nBytes);
  while (m_byteAt[m_nKnownBytes] < at && m_nKnownBytes < m_chunks.size())
    KnowBytes(m_nKnownBytes + 1);
  const auto first = m_byteAt.begin();
  const auto it = std::lower_bound(first, first + static_cast<ptrdiff_t>(m_nKnownBytes) + 1, at);
  return static_cast<size_t>(it - first) - 1;
}

void CPositionIndex::Inserted(size_t at, size_t bytes) {
  if (bytes == 0) return;
  const size_t k = ChunkEnding(at);
  m_chunks[k].bytes += bytes;
  m_chunks[k].counted = false;
  m_nBytes += bytes;
  Forget(k);
}

void CPositionIndex::Deleted(size_t at, size_t bytes) {
  at = std::min(at, m_nBytes);
  bytes = std::min(bytes, m_nBytes - at);
  if (bytes == 0) return;
  // Everything from the chunk before the deletion to the one it ends in becomes one chunk.
  const size_t first = ChunkEnding(at);
  const size_t last = ChunkEnding(at + bytes);
  const size_t merged = m_byteAt[last + 1] - m_byteAt[first] - bytes;
  m_chunks[first] = Chunk{merged, 0, merged == 0};
  // The chunks after the first and their starts go; the end of the last stays, as the end of
  // the merged one.
  const auto drop = [first, last](auto& v) {
    v.erase(v.begin() + static_cast<ptrdiff_t>(first + 1),
            v.begin() + static_cast<ptrdiff_t>(last + 1));
  };
  drop(m_chunks);
  drop(m_byteAt);
  drop(m_unitAt);
  m_nBytes -= bytes;
  Forget(first);
  if (merged == 0 && m_chunks.size() > 1) {
    // Only the first chunk can empty (the others keep the byte they start with); the next one
    // then starts the text.
    m_chunks.erase(m_chunks.begin());
    m_byteAt.erase(m_byteAt.begin() + 1);
    m_unitAt.erase(m_unitAt.begin() + 1);
  }
}

size_t CPositionIndex::Units() const {
  // Counting the last chunk can cut it into several, each still to be counted.
  while (m_nKnownUnits < m_chunks.size()) KnowUnits(m_chunks.size());
  return m_unitAt[m_chunks.size()];
}

size_t CPositionIndex::ChunkOfByte(size_t byte) const {
  while (m_byteAt[m_nKnownUnits] <= byte && m_nKnownUnits < m_chunks.size())
    KnowUnits(m_nKnownUnits + 1);
  const auto first = m_byteAt.begin();
  const auto it = std::upper_bound(first, first + static_cast<ptrdiff_t>(m_nKnownUnits) + 1, byte);
  return static_cast<size_t>(it - first) - 1;
}

size_t CPositionIndex::ChunkOfUnits(size_t units) const {
  while (m_unitAt[m_nKnownUnits] <= units && m_nKnownUnits < m_chunks.size())
    KnowUnits(m_nKnownUnits + 1);
  if (m_unitAt[m_nKnownUnits] <= units) return m_chunks.size();  // past the end
  const auto first = m_unitAt.begin();
  const auto it = std::upper_bound(first, first + static_cast<ptrdiff_t>(m_nKnownUnits) + 1, units);
  return static_cast<size_t>(it - first) - 1;
}

const CPositionIndex::Point* CPositionIndex::NearestPoint(size_t chunk, size_t byte,
                                                          size_t units) const {
  const Point* best = nullptr;
  for (size_t i = 0; i < m_nPoints; ++i) {
    const Point& p = m_points[i];
    if (p.chunk == chunk && p.byte <= byte && p.units <= units && (!best || p.byte > best->byte))
      best = &p;
  }
  return best;
}

void CPositionIndex::Remember(const Point& point) const {
  // The first ones fill the slots; then each takes the place of the oldest.
  if (m_nPoints < kPoints) {
    m_points[m_nPoints++] = point;
  } else {
    m_points[m_nNextPoint] = point;
    m_nNextPoint = (m_nNextPoint + 1) % kPoints;
  }
}

size_t CPositionIndex::UnitsBefore(size_t byte) const {
  if (byte >= m_nBytes) return Units();
  const size_t k = ChunkOfByte(byte);
  const size_t start = m_byteAt[k];
  const size_t bytes = m_chunks[k].bytes;
  size_t off = byte - start;
  if (off == 0) return m_unitAt[k];
  const size_t seen = std::min(bytes, off + 4);
  const char* p = m_reader(start, seen);
  if (IsContinuation(static_cast<unsigned char>(p[off]))) {
    // Inside a character: from its first byte, when these bytes are one.
    for (size_t back = 1; back <= 3 && back <= off; ++back) {
      if (IsContinuation(static_cast<unsigned char>(p[off - back]))) continue;
      char32_t cp = 0;
      if (codec::Utf8CharAt({p + off - back, seen - (off - back)}, 0, cp) > back) off -= back;
      break;
    }
  }
  const Point* from = NearestPoint(k, off, SIZE_MAX);
  const size_t fromByte = from ? from->byte : 0;
  const size_t units = (from ? from->units : 0) + codec::CountUnits({p + fromByte, off - fromByte});
  Remember(Point{k, off, units});
  return m_unitAt[k] + units;
}

size_t CPositionIndex::ByteOf(size_t units) const {
  const size_t k = ChunkOfUnits(units);
  if (k >= m_chunks.size()) return m_nBytes;
  const size_t start = m_byteAt[k];
  const size_t want = units - m_unitAt[k];
  if (want == 0) return start;
  const size_t bytes = m_chunks[k].bytes;
  const char* text = m_reader(start, bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const Point* from = NearestPoint(k, SIZE_MAX, want);
  size_t i = from ? from->byte : 0;
  size_t u = from ? from->units : 0;
  while (u < want && i < bytes) {
    if (i + 8 <= bytes && u + 8 <= want) {
      uint64_t word = 0;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        u += 8;
        continue;
      }
    }
    size_t width = 1;
    size_t n = 1;
    if (p[i] >= 0x80) {
      char32_t cp = 0;
      width = codec::Utf8CharAt({text, bytes}, i, cp);
      n = width == 4 ? 2 : 1;
      if (width == 0) width = 1;
    }
    if (u + n > want) break;  // the position lies between the two units of a pair
    u += n;
    i += width;
  }
  Remember(Point{k, i, u});
  return start + i;
}

}  // namespace editor
