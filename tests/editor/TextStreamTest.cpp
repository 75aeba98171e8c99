/*
 * Checks that OfferWidgetText converts the widget's text to a code and hands it to a taker until
 * everything is taken. The taker answers how many bytes it took, and the call returns their total,
 * or -1 when the transfer breaks off. Takers here record what they are offered, so that block
 * limits can be checked too.
 */
#include "editor/TextStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/WidgetText.h"

namespace {

using editor::kStreamOutBlock;
using editor::OfferWidgetText;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Blocks are at most kStreamOutBlock bytes, never cut inside a character, and a taker that
// takes a little at a time is offered the rest again.
TEST(TextStream, OffersWholeCharactersInBlocksUntilAllIsTaken) {
  std::string widget;
  while (widget.size() < 5 * static_cast<size_t>(kStreamOutBlock)) widget += "かな\n😀a";
  for (const codec::TextCode code : {codec::TextCode::Utf8, codec::TextCode::Cp932}) {
    // The first taker accepts whole blocks; the second takes at most 7 bytes, which may end inside
    // a character.
    for (const int take : {1 << 30, 7}) {
      SCOPED_TRACE(take);
      std::vector<std::string> offers;
      std::string taken;
      const int64_t n = OfferWidgetText(widget, code, [&](const char* b, int count) {
        offers.emplace_back(b, static_cast<size_t>(count));
        const int t = std::min(count, take);
        taken.append(b, static_cast<size_t>(t));
        return t;
      });
      std::string expected;
      codec::FromWidget(widget, expected, code);
      EXPECT_EQ(taken, expected);
      EXPECT_EQ(n, static_cast<int64_t>(expected.size()));
      for (const std::string& offer : offers) {
        EXPECT_LE(offer.size(), static_cast<size_t>(kStreamOutBlock));
        // After a partial take the rest may rightly begin inside a character, and the bit test
        // recognises only UTF-8 continuation bytes, so other combinations are left out.
        if (code == codec::TextCode::Utf8 && take > kStreamOutBlock) {
          EXPECT_FALSE(IsContinuation(offer.front()));
        }
      }
    }
  }
}

TEST(TextStream, ATakerThatFailsOrStopsEndsTheTransfer) {
  for (const int answer : {-1, 0}) {
    int calls = 0;
    EXPECT_EQ(OfferWidgetText("abc\ndef", codec::TextCode::Cp932,
                              [&](const char*, int) {
                                ++calls;
                                return answer;
                              }),
              -1);
    // An answer of 0 is not retried, which would otherwise loop forever.
    EXPECT_EQ(calls, 1);
  }
  // Empty text needs no taker, so a null one matters only when there is something to hand over.
  EXPECT_EQ(OfferWidgetText("", codec::TextCode::Cp932, nullptr), 0);
  EXPECT_EQ(OfferWidgetText("a", codec::TextCode::Cp932, nullptr), -1);
}

}  // namespace
