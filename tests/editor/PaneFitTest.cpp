// The pane's character count and the fitting rules, checked against the real Run and Server panes.
#include "editor/PaneFit.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "editor/ScriptEdit.h"
#include "res/Ids.h"
#include "res/Texts.h"
#include "support/ScriptedPrompts.h"

namespace {

using Blocks = std::vector<std::string>;

std::vector<std::string_view> Views(const Blocks& blocks) { return {blocks.begin(), blocks.end()}; }

TEST(PaneFit, CountsAsTheRunPaneTakesTextIn) {
  const Blocks cases[] = {
      {""},
      {"abc"},
      {"\x82\xA0\x95\x5C"},  // two double-byte characters, one with a 0x5C second byte
      {"a\r\nb\nc\rd"},      // CR LF, LF and CR: one line break each
      {"\n\r"},
      {"\xB1\xDF"},          // half-width katakana: single bytes
      {"\x81", "\x82\xA0"},  // a lead byte alone at the end of an append
      {"\x85\x5C\x81\r\n"},  // lead bytes the conversion takes alone
      {"ab\r", "\ncd"},      // a CR LF split between two appends makes two breaks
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

// Appends of a UTF-8 pane never cut a character (the run's output holds a cut one back).
TEST(PaneFit, CountsAsAUtf8PaneTakesTextIn) {
  const Blocks cases[] = {
      {"かな漢字 é 한글"}, {"\xF0\xA0\x80\x8B\xF0\x9F\x98\x80"},  // beyond U+FFFF: two each
      {"e\xCC\x81"},  // a combining mark is a character of its own
      {"a\r\nb\nc\rd"},    {"\x80\xC3 \xFF\xED\xA0\x80"},  // bytes that are no UTF-8: one each
      {"ab\r", "\ncd"},
  };
  editor::CScriptEdit pane;
  ASSERT_TRUE(pane.Create(ids::IDC_COMMAND, nullptr, nullptr));
  pane.SetTextCode(codec::TextCode::Utf8);
  for (const Blocks& blocks : cases) {
    pane.SetTextBytes("", 0);
    size_t chars = 0;
    for (const std::string& b : blocks) {
      pane.AppendBytes(b.data(), static_cast<int>(b.size()));
      chars += editor::PaneChars(b, codec::TextCode::Utf8);
    }
    EXPECT_EQ(chars, static_cast<size_t>(pane.GetTextLength())) << blocks[0];
  }
  // A cut never splits a character, nor counts half of one beyond U+FFFF.
  EXPECT_EQ(editor::PaneFitLength("a\xF0\x9F\x98\x80"
                                  "b",
                                  2, codec::TextCode::Utf8),
            1u);
  EXPECT_EQ(editor::PaneFitLength("a\xF0\x9F\x98\x80"
                                  "b",
                                  3, codec::TextCode::Utf8),
            5u);
  EXPECT_EQ(editor::PaneFitLength("\xC3\xA9\xC3\xA9", 1, codec::TextCode::Utf8), 2u);
  EXPECT_EQ(editor::FitPaneText({"ab\xC3\xA9"}, {"\r\n"}, 3, codec::TextCode::Utf8), 2u);
}

TEST(PaneFit, CutsEarlyEnoughForWhatFollowsAndNeverInsideACharacter) {
  struct Case {
    Blocks blocks, after;
    size_t capacity, bytes;
  } cases[] = {
      {{"abc"}, {}, 5, 3},
      {{"abc"}, {}, 3, 3},
      {{"abc"}, {}, 2, 2},
      {{"abc"}, {"\r\n", "Msg: x\r\n"}, 11, 3},  // what follows counts 1 + 7
      {{"abc"}, {"\r\n", "Msg: x\r\n"}, 10, 2},
      {{"abc"}, {"Msg: too long\r\n"}, 5, 0},
      {{"a\x82\xA0"
        "b"},
       {},
       2,
       3},
      {{"a\x82\xA0"
        "b"},
       {},
       1,
       1},
      {{"a\r\nb"}, {}, 2, 3},
      {{"a\r\nb"}, {}, 1, 1},
      {{"ab", "cd"}, {}, 3, 3},
      {{"ab", "cd"}, {}, 2, 2},
      {{"ab\r", "\nc"}, {}, 3, 3},  // the LF of the next append is a character of its own
      {{"ab\r", "\nc"}, {}, 4, 4},
      {{"\x85\x5C"}, {}, 1, 1},  // no character: the lead byte is one, the 0x5C another
      {{}, {}, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor::FitPaneText(Views(c.blocks), Views(c.after), c.capacity), c.bytes)
        << (c.blocks.empty() ? "" : c.blocks[0]) << " capacity " << c.capacity;
  }
}

using test::Sj;

struct Host : editor::IScriptEditHost {
  void OnPaneDoubleClick(editor::CScriptEdit&) override {}
  void OnPaneContextMenu(editor::CScriptEdit&) override {}
  void OnPaneDropFiles(const std::vector<std::string>&) override {}
};

struct ServerPaneFit : ::testing::Test {
  QWidget window;
  Host host;
  editor::CScriptEdit server;
  void SetUp() override { ASSERT_TRUE(server.Create(ids::IDC_SERVER, &window, &host)); }
};

// Pieces of text that the pane counts in different ways.
const std::vector<std::string>& Pieces() {
  static const std::vector<std::string> pieces = {
      "plain ASCII\r\n",
      Sj("日本語の行") + "\r\n",
      Sj("ｱｲｳｴｵ") + "\r\n",     // half-width katakana: one byte, one character
      "lone\rcr and lone\nlf",  // each a line break of its own
      "cr cr lf\r\r\n",
      "\x81\r\n",  // a lead byte before a line break is a character of its own
      "\x85\x40 unassigned pair, ",
      "\x82",  // a lead byte at the very end
  };
  return pieces;
}

TEST_F(ServerPaneFit, CountsCharactersAsThePaneDoes) {
  EXPECT_EQ(static_cast<size_t>(server.GetLimitText()), editor::kPaneCapacity);
  std::string all;
  for (const std::string& piece : Pieces()) {
    server.SetTextBytes(piece.data(), static_cast<int>(piece.size()));
    EXPECT_EQ(static_cast<size_t>(server.GetTextLength()), editor::PaneChars(piece)) << piece;
    all += piece;
  }
  server.SetTextBytes(all.data(), static_cast<int>(all.size()));
  EXPECT_EQ(static_cast<size_t>(server.GetTextLength()), editor::PaneChars(all));
}

TEST_F(ServerPaneFit, TheClosingLineAlwaysStaysVisible) {
  const std::string line = res::Format(res::Text(res::TextId::MsgBodyCut), "1234567");
  std::vector<std::string> texts;
  for (const std::string& piece : Pieces()) {
    std::string long_;
    while (long_.size() < 80000) long_ += piece;
    texts.push_back(long_);
  }
  texts.push_back("short, no line break");
  texts.push_back("short\r\n");
  texts.push_back(std::string(editor::kPaneCapacity, 'x'));
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 24));
    const std::string fitted = editor::FitWithLastLine(text, line);
    server.SetTextBytes(fitted.data(), static_cast<int>(fitted.size()));
    const std::string shown = server.GetWholeText();
    ASSERT_GE(shown.size(), line.size());
    EXPECT_EQ(shown.substr(shown.size() - line.size()), line);
    // What is above the line is a start of the text, ended by a line break where it had none,
    // and as long as the room allows.
    ASSERT_EQ(fitted.substr(fitted.size() - line.size()), line);
    std::string kept = fitted.substr(0, fitted.size() - line.size());
    if (text.compare(0, kept.size(), kept) != 0) {
      ASSERT_EQ(kept.substr(kept.size() - 2), "\r\n");
      kept.resize(kept.size() - 2);
    }
    EXPECT_EQ(text.compare(0, kept.size(), kept), 0);
    const size_t chars = static_cast<size_t>(server.GetTextLength());
    EXPECT_LE(chars, editor::kPaneCapacity);
    if (editor::PaneChars(text) + editor::PaneChars(line) + 1 <= editor::kPaneCapacity)
      EXPECT_EQ(kept, text);  // nothing is cut when all fits
    else
      EXPECT_GE(chars, editor::kPaneCapacity - 2);
  }
}

}  // namespace
