/*
 * Checks which entries the context menu offers for the focused pane and its selection, what those
 * entries say, and how a line number is read from text. BuildContextMenu returns the command ids
 * and hands back two more results through its reference arguments, the selected text and the line
 * to go to.
 */
#include "workspace/ContextMenuBuilder.h"

#include <gtest/gtest.h>

#include "codec/TextCodec.h"
#include "editor/LineNumber.h"
#include "res/ContextMenu.h"
#include "res/Ids.h"

namespace {

using namespace ids;
using workspace::BuildContextMenu;
using workspace::ContextFocus;

struct Case {
  const char* name;
  ContextFocus focus;
  const char* selection;
  // Command ids in menu order, with 0 between groups.
  std::vector<int> entries;
  // Zero-based, so a selected "12" gives 11; 99 means the builder left the line alone.
  int expectedLine;  // m_nContextLine afterwards (starts at 99)
};

TEST(ContextMenuBuilder, EntriesFollowTheFocusedPaneAndItsSelection) {
  const Case cases[] = {
      {"run pane, number",
       ContextFocus::Command,
       "12",
       {ID_EDIT_GOLINE, 0, ID_EDIT_SEARCH, 0, ID_EDIT_COPY},
       11},
      {"run pane, word", ContextFocus::Command, "line", {ID_EDIT_SEARCH, 0, ID_EDIT_COPY}, 99},
      {"run pane, zero", ContextFocus::Command, "0", {ID_EDIT_SEARCH, 0, ID_EDIT_COPY}, 99},
      {"run pane, nothing", ContextFocus::Command, "", {ID_EDIT_COPY}, 99},
      {"edit pane, nothing",
       ContextFocus::Edit,
       "",
       {ID_EDIT_UNDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE},
       99},
      {"edit pane, selection",
       ContextFocus::Edit,
       "abc",
       {ID_EDIT_UNDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_SEARCH},
       99},
      {"server pane, number", ContextFocus::Server, "12", {ID_EDIT_SEARCH, 0, ID_EDIT_COPY}, 99},
      {"elsewhere",
       ContextFocus::Other,
       "12",
       {ID_SELECT_EDITER, ID_SELECT_COMMAND, ID_SELECT_SERVER, ID_SELECT_BROWSER,
        ID_SELECT_SETTING},
       99},
  };
  for (const Case& c : cases) {
    // Both arguments start with values that no pane produces, so one left untouched can be told
    // from one written.
    std::string text = "before";
    int line = 99;
    EXPECT_EQ(BuildContextMenu(c.focus, c.selection, text, line), c.entries) << c.name;
    EXPECT_EQ(line, c.expectedLine) << c.name;
    // The three panes overwrite the text even with an empty selection; only Other leaves it as it
    // was.
    EXPECT_EQ(text, c.focus == ContextFocus::Other ? "before" : c.selection) << c.name;
  }
}

TEST(ContextMenuBuilder, EntryTextsAreTheSystemsOwn) {
  // The texts come back as CP932 bytes, so the UTF-8 literals are converted before comparing.
  EXPECT_EQ(res::ContextMenuText(ID_EDIT_COPY), codec::Utf8ToCp932("ｺﾋﾟｰ(&C)\tCtrl+C"));
  EXPECT_EQ(res::ContextMenuText(ID_SELECT_SETTING), codec::Utf8ToCp932("設定\tF8"));
  EXPECT_EQ(res::ContextMenuText(ID_EDIT_GOLINE), codec::Utf8ToCp932("選択された行番号へ移動(&G)"));
  EXPECT_TRUE(res::ContextMenuText(ID_FILE_NEW).empty());
}

TEST(LineNumber, ReadsTheLeadingDecimalNumber) {
  // Text without a leading number reads as 0, and a number too large for an int stops at
  // 2147483647 instead of wrapping.
  const std::pair<const char*, int> cases[] = {{"12", 12},
                                               {"12,", 12},
                                               {"line", 0},
                                               {"-3", -3},
                                               {" \t+7x", 7},
                                               {"", 0},
                                               {"99999999999999", 2147483647}};
  for (auto [text, n] : cases) EXPECT_EQ(editor::LineNumberFromText(text), n) << text;
}

}  // namespace
