// Fitting a text and a closing line into the real Server pane.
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

using test::Sj;

struct Host : editor::IScriptEditHost {
  void OnPaneDoubleClick(editor::CScriptEdit&) override {}
  void OnPaneContextMenu(editor::CScriptEdit&) override {}
  void OnPaneDropFiles(const std::vector<std::string>&) override {}
};

struct PaneFit : ::testing::Test {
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
      Sj("ｱｲｳｴｵ") + "\r\n",      // half-width katakana: one byte, one character
      "lone\rcr and lone\nlf",   // each a line break of its own
      "cr cr lf\r\r\n",
      "\x81\r\n",                // a lead byte before a line break is a character of its own
      "\x85\x40 unassigned pair, ",
      "\x82",                    // a lead byte at the very end
  };
  return pieces;
}

TEST_F(PaneFit, CountsCharactersAsThePaneDoes) {
  EXPECT_EQ(static_cast<size_t>(server.GetLimitText()), editor::kPaneCapacity);
  std::string all;
  for (const std::string& piece : Pieces()) {
    server.SetTextBytes(piece.data(), static_cast<int>(piece.size()));
    EXPECT_EQ(static_cast<size_t>(server.GetTextLength()), editor::PaneCharCount(piece)) << piece;
    all += piece;
  }
  server.SetTextBytes(all.data(), static_cast<int>(all.size()));
  EXPECT_EQ(static_cast<size_t>(server.GetTextLength()), editor::PaneCharCount(all));
}

TEST_F(PaneFit, TheClosingLineAlwaysStaysVisible) {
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
    if (editor::PaneCharCount(text) + editor::PaneCharCount(line) + 1 <= editor::kPaneCapacity)
      EXPECT_EQ(kept, text);  // nothing is cut when all fits
    else
      EXPECT_GE(chars, editor::kPaneCapacity - 2);
  }
}

}  // namespace
