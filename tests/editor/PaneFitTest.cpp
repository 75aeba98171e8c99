// The pane's character count and the fitting rule, checked against the real Run pane.
#include "editor/PaneFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/ScriptEdit.h"
#include "res/Ids.h"

namespace {

using Blocks = std::vector<std::string>;

std::vector<std::string_view> Views(const Blocks& blocks) { return {blocks.begin(), blocks.end()}; }

TEST(PaneFit, CountsAsTheRunPaneTakesTextIn) {
  const Blocks cases[] = {
      {""},
      {"abc"},
      {"\x82\xA0\x95\x5C"},             // two double-byte characters, one with a 0x5C second byte
      {"a\r\nb\nc\rd"},                  // CR LF, LF and CR: one line break each
      {"\n\r"},
      {"\xB1\xDF"},                      // half-width katakana: single bytes
      {"\x81", "\x82\xA0"},              // a lead byte alone at the end of an append
      {"\x85\x5C\x81\r\n"},              // lead bytes the conversion takes alone
      {"ab\r", "\ncd"},                  // a CR LF split between two appends makes two breaks
      {"\x82", "\xA0"},
  };
  editor::CScriptEdit pane;
  ASSERT_TRUE(pane.Create(ids::IDC_COMMAND, nullptr, nullptr));
  for (const Blocks& blocks : cases) {
    pane.SetTextBytes("", 0);
    size_t chars = 0;
    for (const std::string& b : blocks) {
      pane.AppendBytes(b.data(), static_cast<int>(b.size()));
      chars += editor::PaneChars(b);
    }
    EXPECT_EQ(chars, static_cast<size_t>(pane.GetTextLength())) << blocks[0];
  }
  EXPECT_EQ(pane.GetLimitText(), static_cast<int>(editor::kPaneCapacity));
}

TEST(PaneFit, CutsEarlyEnoughForWhatFollowsAndNeverInsideACharacter) {
  struct Case {
    Blocks blocks, after;
    size_t capacity, bytes;
  } cases[] = {
      {{"abc"}, {}, 5, 3},
      {{"abc"}, {}, 3, 3},
      {{"abc"}, {}, 2, 2},
      {{"abc"}, {"\r\n", "Msg: x\r\n"}, 11, 3},   // what follows counts 1 + 7
      {{"abc"}, {"\r\n", "Msg: x\r\n"}, 10, 2},
      {{"abc"}, {"Msg: too long\r\n"}, 5, 0},
      {{"a\x82\xA0" "b"}, {}, 2, 3},
      {{"a\x82\xA0" "b"}, {}, 1, 1},
      {{"a\r\nb"}, {}, 2, 3},
      {{"a\r\nb"}, {}, 1, 1},
      {{"ab", "cd"}, {}, 3, 3},
      {{"ab", "cd"}, {}, 2, 2},
      {{"ab\r", "\nc"}, {}, 3, 3},   // the LF of the next append is a character of its own
      {{"ab\r", "\nc"}, {}, 4, 4},
      {{"\x85\x5C"}, {}, 1, 1},      // no character: the lead byte is one, the 0x5C another
      {{}, {}, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor::FitPaneText(Views(c.blocks), Views(c.after), c.capacity), c.bytes)
        << (c.blocks.empty() ? "" : c.blocks[0]) << " capacity " << c.capacity;
  }
}

}  // namespace
