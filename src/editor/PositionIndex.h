// Positions in the text widget's UTF-8 text as the panes count them (codec/UnitCount.h). The
// text is seen as chunks of about kChunkBytes, each with its count of units; an edit only marks
// the chunk it touches, which is counted again when a position beyond its start is next asked
// for. A chunk starts on a byte that continues no character, so that it counts the same
// whatever comes before it: no character crosses into it.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace editor {

class CPositionIndex {
 public:
  static constexpr size_t kChunkBytes = 16 * 1024;
  static constexpr size_t kSplitBytes = 64 * kChunkBytes;  // cut from a long chunk at a time

  // The text's bytes [from, from + length), contiguous until the next change of the text.
  using Reader = std::function<const char*(size_t from, size_t length)>;
  explicit CPositionIndex(Reader reader);

  // The whole text is now `bytes` bytes, not counted yet.
  void Reset(size_t bytes);
  // The text grew by `text` at its end, counted here (loading, while it is still at hand).
  void Append(std::string_view text);
  // The text changed (or is about to: nothing is read here) at byte `at`.
  void Inserted(size_t at, size_t bytes);
  void Deleted(size_t at, size_t bytes);

  size_t Bytes() const { return m_nBytes; }
  size_t Units() const;
  // Units in front of `byte`; a byte inside a character counts from the character's start.
  size_t UnitsBefore(size_t byte) const;
  // The byte where the position `units` lies: inside a pair of units the pair's start, past the
  // end the end.
  size_t ByteOf(size_t units) const;

 private:
  struct Chunk {
    size_t bytes = 0;
    size_t units = 0;
    bool counted = false;
  };
  // A position already worked out inside a chunk, where a later one near it can start from.
  struct Point {
    size_t chunk = 0;
    size_t byte = 0;   // from the chunk's start, at a character's start
    size_t units = 0;  // from the chunk's start
  };

  // The chunk holding `at` as changes see it: the one it ends, so that a chunk's first byte
  // never changes (the first chunk for 0).
  size_t ChunkEnding(size_t at) const;
  // Starts known in bytes (and in units) for the first `count` + 1 entries.
  void KnowBytes(size_t count) const;
  void KnowUnits(size_t count) const;
  // Counts chunk `k` (its start known in bytes), first cutting one too long into several.
  void Count(size_t k) const;
  void Forget(size_t k);  // everything from chunk k on is to be worked out again
  // The chunk holding `byte` (units known up to it), and the one holding the position `units`.
  size_t ChunkOfByte(size_t byte) const;
  size_t ChunkOfUnits(size_t units) const;
  const Point* NearestPoint(size_t chunk, size_t byte, size_t units) const;
  void Remember(const Point& point) const;

  Reader m_reader;
  size_t m_nBytes = 0;
  mutable std::vector<Chunk> m_chunks;
  // Chunk starts: entries [0, m_nKnownBytes] of m_byteAt and [0, m_nKnownUnits] of m_unitAt hold.
  mutable std::vector<size_t> m_byteAt;
  mutable std::vector<size_t> m_unitAt;
  mutable size_t m_nKnownBytes = 0;
  mutable size_t m_nKnownUnits = 0;
  static constexpr size_t kPoints = 4;
  mutable Point m_points[kPoints];
  mutable size_t m_nPoints = 0;
  mutable size_t m_nNextPoint = 0;
};

}  // namespace editor
