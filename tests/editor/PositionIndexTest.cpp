#include "editor/PositionIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support/MixedUtf8.h"

namespace {

using editor::CPositionIndex;
using test::Char;
using test::Decode;
using test::RandomText;
using test::UnitsOf;

// The index beside a plain string it follows, checked against a full decoding of the string.
class Follower {
 public:
  Follower()
      : index([this](size_t from, size_t length) {
          read = std::max(read, from + length);
          return text.data() + from;
        }) {}

  void Check(std::mt19937& rng, int probes) {
    const std::vector<Char> chars = Decode(text);
    std::vector<size_t> before(text.size() + 1, 0);  // units of the characters ending by a byte
    size_t units = 0;
    size_t next = 0;
    for (size_t b = 0; b <= text.size(); ++b) {
      while (next < chars.size() && chars[next].start + chars[next].width <= b)
        units += chars[next++].units;
      before[b] = units;
    }
    std::vector<size_t> after;  // units up to and with each character
    for (const Char& c : chars) after.push_back((after.empty() ? 0 : after.back()) + c.units);
    ASSERT_EQ(index.Bytes(), text.size());
    std::uniform_int_distribution<size_t> byte(0, text.size() + 2);
    std::uniform_int_distribution<size_t> unit(0, units + 2);
    for (int i = 0; i < probes; ++i) {
      const size_t b = byte(rng);
      ASSERT_EQ(index.UnitsBefore(b), before[std::min(b, text.size())]) << b;
      const size_t u = unit(rng);
      // The first character that takes the count past u holds the position.
      const auto it = std::upper_bound(after.begin(), after.end(), u);
      const size_t expected =
          it == after.end() ? text.size() : chars[static_cast<size_t>(it - after.begin())].start;
      ASSERT_EQ(index.ByteOf(u), expected) << u;
    }
    ASSERT_EQ(index.Units(), units);
  }

  std::string text;
  size_t read = 0;  // the end of the furthest bytes read
  CPositionIndex index;
};

TEST(PositionIndex, FollowsEditsAcrossChunks) {
  std::mt19937 rng(11);
  for (bool valid : {true, false}) {
    SCOPED_TRACE(valid);
    Follower f;
    // Loaded in blocks, some starting inside a character.
    for (int block = 0; block < 12; ++block) {
      std::string piece = RandomText(rng, 2500, valid);
      if (block % 4 == 3) piece.insert(0, "\x80\xBF");
      f.text += piece;
      f.index.Append(piece);
    }
    f.Check(rng, 300);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int edit = 0; edit < 400; ++edit) {
      std::uniform_int_distribution<size_t> at(0, f.text.size());
      const size_t where = at(rng);
      const int k = kind(rng);
      if (k < 5) {
        const std::string piece = RandomText(rng, k == 0 ? 3000 : 1 + edit % 5, valid);
        f.index.Inserted(where, piece.size());
        f.text.insert(where, piece);
      } else {
        // Small deletions, now and then one across many chunks.
        const size_t most = k == 9 ? 60000 : 12;
        const size_t n = std::min(f.text.size() - where, 1 + static_cast<size_t>(rng()) % most);
        f.index.Deleted(where, n);
        f.text.erase(where, n);
      }
      // Asked for now and then, so that changes pile up between counts too.
      if (edit % 7 == 0) f.Check(rng, 1 + edit % 5);
    }
    f.Check(rng, 300);
    // Emptied, refilled without counting, counted only as far as asked.
    f.index.Deleted(0, f.text.size());
    f.text.clear();
    f.Check(rng, 5);
    f.text = RandomText(rng, 800000, valid);
    f.index.Reset(f.text.size());
    f.read = 0;
    f.index.UnitsBefore(100);
    f.index.ByteOf(50);
    EXPECT_LT(f.read, f.text.size() / 2);
    f.Check(rng, 300);
  }
}

// An insertion makes its chunk longer than the index keeps one, and the first query after it is
// the length: the new characters are in it, however far the chunk then has to be cut. Each
// chunk starts as loading leaves it and grows to just below, at and just past every length
// where its cutting changes, at the start, in the middle and at the end of the text.
TEST(PositionIndex, TheLengthRightAfterAnInsertionCountsIt) {
  constexpr size_t C = CPositionIndex::kChunkBytes;
  constexpr size_t S = CPositionIndex::kSplitBytes;
  const size_t before[] = {1, C, 2 * C};
  const size_t grown[] = {2 * C - 1, 2 * C, 2 * C + 1, 3 * C, S - 1, S + 4, S + 5, 2 * S + 3 * C};
  enum Where { kFirst, kMiddle, kLast };
  std::string pattern;  // one, two, three and four bytes: the units are not the bytes
  while (pattern.size() < 3 * S) pattern += "ab\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80\n";
  for (const size_t from : before) {
    for (const size_t to : grown) {
      if (to <= from) continue;
      for (const Where where : {kFirst, kMiddle, kLast}) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to << " where " << where);
        Follower f;
        // Loading leaves whole chunks: the text before and after the chunk that grows is
        // loaded on its own.
        const auto load = [&f, &pattern](size_t bytes) {
          const std::string piece = pattern.substr(f.text.size() % 12, bytes);  // goes on
          f.text += piece;
          f.index.Append(piece);
        };
        if (where != kFirst) load(2 * C);
        const size_t start = f.text.size();
        load(from);
        if (where != kLast) load(C);
        const size_t at = start + (from + 1) / 2;
        const std::string piece = pattern.substr(3, to - from);
        f.index.Inserted(at, piece.size());
        f.text.insert(at, piece);
        const size_t units = UnitsOf(f.text);
        ASSERT_EQ(f.index.Units(), units);
        const size_t after = at + piece.size();
        EXPECT_EQ(f.index.UnitsBefore(after), UnitsOf(f.text, after));
        EXPECT_EQ(f.index.ByteOf(units), f.text.size());
        EXPECT_LT(f.index.ByteOf(units - 1), f.text.size());
      }
    }
  }
}

// Typing in one place and finding through the text ask again and again near the last answer.
TEST(PositionIndex, RepeatedNearbyQueriesStayExact) {
  Follower f;
  std::mt19937 rng(3);
  f.text = RandomText(rng, 20000, true);
  f.index.Reset(f.text.size());
  size_t at = f.text.size() / 2;
  for (int key = 0; key < 200; ++key) {
    const std::string typed = key % 10 == 9 ? "\xF0\x9F\x98\x80" : "\xE3\x81\x82";
    f.index.Inserted(at, typed.size());
    f.text.insert(at, typed);
    at += typed.size();
    EXPECT_EQ(f.index.UnitsBefore(at), UnitsOf(f.text.substr(0, at)));
    EXPECT_EQ(f.index.ByteOf(f.index.UnitsBefore(at)), at);
  }
  // Forward through the text, as find-next does.
  size_t units = 0;
  for (size_t b = 0; b < f.text.size(); b += 97) {
    const size_t u = f.index.UnitsBefore(b);
    EXPECT_GE(u, units);
    units = u;
    const size_t back = f.index.ByteOf(u);
    EXPECT_LE(back, b);
    EXPECT_EQ(f.index.UnitsBefore(back), u);
  }
  f.Check(rng, 100);
}

}  // namespace
