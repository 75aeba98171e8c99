// The text panes on a system without Noto's CJK fonts: ctest gives this test a fontconfig
// configuration without them (NoCjkFonts.conf).
#include "editor/TextWidget.h"

#include <gtest/gtest.h>

#include "platform/DialogUnits.h"
#include "support/ScriptedPrompts.h"

namespace {

using B = QsciScintillaBase;

TEST(TextWidgetFont, WithoutNotoTheTextStillTakesAMonospacedFace) {
  ASSERT_FALSE(platform::HasFontFamily("Noto Sans Mono CJK JP")) << "the configuration is not used";
  editor::CTextWidget w;
  w.SetDefaultCharFormat(test::Sj("ＭＳ ゴシック"), 240);  // not installed either
  for (const int style : {0, static_cast<int>(B::STYLE_DEFAULT)}) {
    SCOPED_TRACE(style);
    auto width = [&](const char* text) {
      return w.SendScintilla(B::SCI_TEXTWIDTH, static_cast<unsigned long>(style), text);
    };
    EXPECT_GT(width("MMMMMMMM"), 0);
    EXPECT_EQ(width("iiiiiiii"), width("MMMMMMMM"));
  }
}

}  // namespace
