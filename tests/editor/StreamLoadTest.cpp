/*
 * Runs CStreamLoad over scripted sources and checks the text it keeps, where it cuts at a capacity
 * and when it fails. A test builds a load on a capacity rule, lets Pull drain the source, and then
 * reads the pieces and counts from the load. One test also gives the load a position index and
 * compares its counts with those of an index that counts the finished text afresh.
 */
#include "editor/StreamLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codec/TextCodec.h"
#include "codec/WidgetText.h"

namespace {

using editor::CCapacityRule;
using editor::CPositionIndex;
using editor::CStreamLoad;

// A source handing over at most `block` bytes per pull; `ended` tells that it handed over 0.
struct Source {
  std::string bytes;
  size_t block;
  size_t offset = 0;
  bool ended = false;
  // `ended` reflects the last call alone, so it is true only if the puller asks again once the
  // bytes have run out.
  int operator()(char* buffer, int capacity) {
    const size_t n = std::min({static_cast<size_t>(capacity), block, bytes.size() - offset});
    std::copy_n(bytes.data() + offset, n, buffer);
    offset += n;
    ended = n == 0;
    return static_cast<int>(n);
  }
};

std::string Joined(CStreamLoad& load) {
  std::string all;
  for (const std::string& p : load.Pieces()) all += p;
  return all;
}

std::string Sj(const char* utf8) { return codec::Utf8ToCp932(utf8); }

struct LoadCase {
  const char* what;
  std::string text;  // CP932
  size_t block;
  int capacity;
  size_t outsideBytes;
  // With capacity 5, an outside of 6 bytes but 2 units leaves room for 3 units, so "abcdef" loads
  // as "abc".
  size_t outsideUnits;
  std::string loaded;  // the widget's UTF-8
  size_t units;
  // False in the first case: 50 bytes outside and 6 coming in stay below 100, so the units need no
  // counting.
  bool asksOutside;
};

TEST(StreamLoad, CutsAtTheCapacityCountingTheOutsideOnlyWhenItsBytesCannotTell) {
  const LoadCase cases[] = {
      {"far from the capacity nothing is counted", "abc\r\nd", 2, 100, 50, 50, "abc\nd", 5, false},
      {"cut at the capacity, the rest of the source still read", "abcdefgh", 3, 5, 0, 0, "abcde", 5,
       true},
      {"the outside's units, not its bytes, take room", "abcdef", 4, 5, 6, 2, "abc", 3, true},
      {"a character split between pulls is cut whole", Sj("あいう"), 1, 2, 0, 0, "あい", 2, true},
      {"a line break counts one", "ab\r\ncd", 1, 3, 0, 0, "ab\n", 3, true},
      {"no room at all", "xyz", 8, 4, 4, 4, "", 0, true},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CCapacityRule rule(c.capacity);
    bool asked = false;
    CStreamLoad load(rule, codec::TextCode::Cp932,
                     {c.outsideBytes,
                      [&] {
                        asked = true;
                        return c.outsideUnits;
                      }},
                     false);
    Source source{c.text, c.block};
    // Passed by reference, because `ended` is read from this very object afterwards; a copy would
    // keep its own.
    ASSERT_TRUE(load.Pull(std::ref(source)));
    EXPECT_TRUE(source.ended);
    EXPECT_EQ(Joined(load), c.loaded);
    EXPECT_EQ(load.Bytes(), c.loaded.size());
    EXPECT_EQ(load.Units(), c.units);
    EXPECT_EQ(asked, c.asksOutside);
  }
}

// A long text is held in pieces of about kChunk bytes that join to its whole conversion, and
// the index counts it as it comes.
TEST(StreamLoad, LongTextInPiecesCountedByTheIndex) {
  // The emoji is appended as raw UTF-8 bytes, not through Sj, so the CP932 reading also meets
  // bytes that were never encoded as CP932.
  std::string text;
  while (text.size() < 3 * CStreamLoad::kChunk) text += Sj("日本語のテキスト\r\n") + "ascii 😀?\r\n";
  std::string widget;
  // `widget` stays empty until the load is done, so counts made during the pull cannot come from
  // this reader.
  const CPositionIndex::Reader reader = [&](size_t from, size_t) { return widget.data() + from; };
  CPositionIndex index(reader);
  const CCapacityRule rule(1 << 30);
  CStreamLoad load(rule, codec::TextCode::Cp932, {}, false, &index);
  Source source{text, 5000};
  ASSERT_TRUE(load.Pull(std::ref(source)));
  EXPECT_GT(load.Pieces().size(), 2u);
  // The bound allows one block beyond kChunk at three UTF-8 bytes for each CP932 byte, which is
  // the growth of half-width kana.
  for (const std::string& p : load.Pieces())
    EXPECT_LE(p.size(), CStreamLoad::kChunk + 3 * CStreamLoad::kBlock + 16);
  widget = Joined(load);
  EXPECT_EQ(widget, codec::ToWidget(text));
  EXPECT_EQ(index.Bytes(), widget.size());
  EXPECT_EQ(load.Units(), index.Units());
  CPositionIndex fresh(reader);
  fresh.Reset(widget.size());
  EXPECT_EQ(index.Units(), fresh.Units());
}

TEST(StreamLoad, ASourceThatFailsFailsTheLoad) {
  const CCapacityRule rule(100);
  CStreamLoad load(rule, codec::TextCode::Cp932, {}, false);
  int calls = 0;
  // The first pull delivers a byte and the second fails, so a partial success must not hide the
  // error.
  EXPECT_FALSE(load.Pull([&](char* b, int) {
    b[0] = 'x';
    return ++calls == 1 ? 1 : -1;
  }));
  // An empty source is an empty text, not a failure.
  CStreamLoad empty(rule, codec::TextCode::Utf8, {}, false);
  EXPECT_TRUE(empty.Pull(nullptr));
  EXPECT_EQ(empty.Units(), 0u);
  EXPECT_EQ(Joined(empty), "");
}

}  // namespace
