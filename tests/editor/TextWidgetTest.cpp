#include "editor/TextWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/ScriptedPrompts.h"

namespace {

using editor::CTextWidget;
using test::Sj;

// A source handing over at most `block` bytes per pull, whatever the widget asks for.
editor::StreamInCallback Source(const std::string& bytes, int block) {
  auto offset = std::make_shared<size_t>(0);
  return [bytes, block, offset](char* buffer, int capacity) {
    const size_t n = std::min(
        {static_cast<size_t>(capacity), static_cast<size_t>(block), bytes.size() - *offset});
    std::copy_n(bytes.data() + *offset, n, buffer);
    *offset += n;
    return static_cast<int>(n);
  };
}

std::string StreamAll(const CTextWidget& w, int takePerCall = 1 << 30) {
  std::string out;
  const int64_t n = w.StreamOut([&](const char* bytes, int count) {
    const int take = std::min(count, takePerCall);
    out.append(bytes, static_cast<size_t>(take));
    return take;
  });
  EXPECT_EQ(n, static_cast<int64_t>(out.size()));
  return out;
}

TEST(TextWidget, StreamsInAndOutWithCrLfAndShiftJis) {
  CTextWidget w;
  const std::string script = Sj("#!/usr/bin/perl\r\nprint \"日本語\";\r\n\tx\r\n");
  // One byte per pull splits every double-byte character between two blocks.
  EXPECT_EQ(w.StreamIn(Source(script, 1), false), 32);
  EXPECT_EQ(w.GetTextLength(), 32);  // a line break is one position
  EXPECT_EQ(w.GetLineCount(), 4);
  EXPECT_EQ(StreamAll(w), script);
  EXPECT_EQ(StreamAll(w, 3), script);  // a taker that takes a little at a time gets it all
  EXPECT_EQ(w.GetWholeText(), script);

  // Bare LF (an EUC-JP file read as is) and bare CR are line breaks too; out they go as CR LF.
  w.StreamIn(Source("a\nb\rc", 4096), false);
  EXPECT_EQ(w.GetTextLength(), 5);
  EXPECT_EQ(w.GetWholeText(), "a\r\nb\r\nc");
}

// A UTF-8 script's text passes as it is: every byte comes back, the line ends as they were,
// also when a character is split between two pulls; bytes that are no UTF-8 stay too.
TEST(TextWidget, Utf8TextPassesThroughWhole) {
  CTextWidget w;
  w.SetTextCode(codec::TextCode::Utf8);
  // ASCII, kana, kanji, é, Hangul, 𠀋 (U+2000B), an emoji and a combining mark.
  const std::string script = "#!/usr/bin/perl\r\nprint \"かな漢字 é 한글 𠀋 😀 e\xCC\x81\";\r\n";
  for (int block : {1, 2, 3, 4096}) {
    SCOPED_TRACE(block);
    w.StreamIn(Source(script, block), false);
    EXPECT_EQ(w.GetLineCount(), 3);
    EXPECT_EQ(StreamAll(w), script);
    EXPECT_EQ(StreamAll(w, 5), script);
    EXPECT_EQ(w.GetWholeText(), script);
    EXPECT_EQ(w.text(),
              QString::fromUtf8("#!/usr/bin/perl\nprint \"かな漢字 é 한글 𠀋 😀 e\xCC\x81\";\n"));
  }
  // Positions as the widget counts them: 𠀋 and the emoji two each, a stray byte one.
  const std::string raw =
      "a\x80\xC3"
      "b\xF0\xA0\x80\x8B"
      "c\r\nd\xFF";
  w.StreamIn(Source(raw, 1), false);
  EXPECT_EQ(w.GetTextLength(), 10);
  EXPECT_EQ(w.GetWholeText(), raw);
  EXPECT_EQ(w.LineIndex(1), 8);
  w.SetSel(4, 6);
  EXPECT_EQ(w.GetSelText(), "\xF0\xA0\x80\x8B");
  EXPECT_EQ(w.GetLine(0, 5),
            "a\x80\xC3"
            "b");  // half of 𠀋 is no character
  int s = 0, e = 0;
  ASSERT_TRUE(w.FindText(0, -1,
                         "\xF0\xA0\x80\x8B"
                         "C",
                         s, e));
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 7);
  // The same text read as CP932 would be another text: the code decides.
  w.SetTextCode(codec::TextCode::Cp932);
  EXPECT_EQ(w.GetWholeText(), "a??b?c\r\nd?");
}

// Changing the code leaves the widget's content, selection and undo history alone.
TEST(TextWidget, ChangingTheCodeKeepsTheTextAndItsUndo) {
  CTextWidget w;
  w.StreamIn(Source(Sj("あ"), 4096), false);
  w.SetSel(-1, -1);
  w.ReplaceSel(Sj("い"));
  w.SetTextCode(codec::TextCode::Utf8);
  EXPECT_EQ(w.GetWholeText(), "あい");
  w.SetSel(-1, -1);
  w.ReplaceSel("é");
  EXPECT_EQ(w.GetWholeText(), "あいé");
  EXPECT_EQ(StreamAll(w), "あいé");
  std::string cp932;
  w.StreamOut(
      [&](const char* b, int n) {
        cp932.append(b, n);
        return n;
      },
      codec::TextCode::Cp932);
  EXPECT_EQ(cp932, Sj("あい") + "?");
  w.Undo();
  w.SetTextCode(codec::TextCode::Cp932);
  EXPECT_EQ(w.GetWholeText(), Sj("あい"));
  w.Undo();
  EXPECT_EQ(w.GetWholeText(), Sj("あ"));
}

TEST(TextWidget, StreamInAtSelectionAndFailures) {
  CTextWidget w;
  w.StreamIn(Source("head tail", 4096), false);
  w.SetSel(4, 5);
  EXPECT_EQ(w.StreamIn(Source("\r\nmid\r\n", 2), true), 5);
  EXPECT_EQ(w.GetWholeText(), "head\r\nmid\r\ntail");

  // A read error leaves the text as it was.
  int calls = 0;
  EXPECT_EQ(w.StreamIn(
                [&](char* b, int) {
                  b[0] = 'x';
                  return ++calls == 1 ? 1 : -1;
                },
                false),
            -1);
  EXPECT_EQ(w.GetWholeText(), "head\r\nmid\r\ntail");
  // A write error, or a taker that stops taking, ends the transfer.
  EXPECT_EQ(w.StreamOut([](const char*, int) { return -1; }), -1);
  EXPECT_EQ(w.StreamOut([](const char*, int) { return 0; }), -1);
}

TEST(TextWidget, CapacityCutsEveryWayIn) {
  CTextWidget w;
  w.LimitText(6);
  EXPECT_EQ(w.StreamIn(Source("abc\r\ndefgh", 4096), false), 6);  // the break counts one
  EXPECT_EQ(w.GetWholeText(), "abc\r\nde");
  w.SetSel(-1, -1);
  EXPECT_EQ(w.StreamIn(Source("xyz", 4096), true), 0);
  w.SetSel(0, 3);  // room for what replaces the selection
  w.ReplaceSel("12345");
  EXPECT_EQ(w.GetWholeText(), "123\r\nde");

  w.SetSel(-1, -1);
  w.show();
  w.setFocus();
  QTest::keyClicks(&w, "zz");
  EXPECT_EQ(w.GetWholeText(), "123\r\nde");
  w.SetSel(0, 1);
  QTest::keyClicks(&w, "zz");
  EXPECT_EQ(w.GetWholeText(), "z23\r\nde");

  QGuiApplication::clipboard()->setText(QStringLiteral("PASTE"));
  w.SetSel(0, 3);
  w.Paste();
  EXPECT_EQ(w.GetWholeText(), "PAS\r\nde");
  // A pair of UTF-16 units is not cut in half.
  w.SetSel(0, 1);
  QGuiApplication::clipboard()->setText(QString::fromUtf8("\xF0\x9F\x98\x80"));
  w.Paste();
  EXPECT_EQ(w.GetWholeText(), "AS\r\nde");
  // An input method's commit is cut too.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("XYZ"));
  QApplication::sendEvent(&w, &commit);
  EXPECT_EQ(w.GetWholeText(), "XAS\r\nde");
}

// A character beyond the BMP arrives whole however it comes: a key's text (a surrogate pair),
// an input method's commit, a paste; into the middle of the text and over a selection, in one
// undo step; and a read-only pane takes none of them.
TEST(TextWidget, CharactersBeyondTheBmpArriveWholeFromKeysInputMethodsAndPaste) {
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  const std::vector<std::pair<const char*, std::function<void(CTextWidget&)>>> ways = {
      {"key",
       [&](CTextWidget& w) {
         QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, emoji);
         QApplication::sendEvent(&w, &key);
       }},
      {"input method",
       [&](CTextWidget& w) {
         QInputMethodEvent commit;
         commit.setCommitString(emoji);
         QApplication::sendEvent(&w, &commit);
       }},
      {"paste",
       [&](CTextWidget& w) {
         QGuiApplication::clipboard()->setText(emoji);
         w.Paste();
       }},
  };
  for (const auto& [name, type] : ways) {
    SCOPED_TRACE(name);
    CTextWidget w;
    w.SetTextCode(codec::TextCode::Utf8);
    w.show();
    w.setFocus();
    w.StreamIn(Source("ab", 4096), false);
    w.SetSel(1, 1);
    type(w);
    EXPECT_EQ(w.GetWholeText(),
              "a\xF0\x9F\x98\x80"
              "b");
    EXPECT_TRUE(w.GetModify());
    w.SetSel(0, 1);
    type(w);
    EXPECT_EQ(w.GetWholeText(),
              "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
              "b");
    w.Undo();
    EXPECT_EQ(w.GetWholeText(),
              "a\xF0\x9F\x98\x80"
              "b");
    w.setReadOnly(true);
    type(w);
    EXPECT_EQ(w.GetWholeText(),
              "a\xF0\x9F\x98\x80"
              "b");
  }
}

// Positions count UTF-16 units, one per line break, whatever the widget holds inside: a
// character outside the BMP (only a paste can bring one) counts two.
TEST(TextWidget, PositionsCountCharactersWithSurrogatePairsAndCrLf) {
  CTextWidget w;
  w.StreamIn(Source(Sj("日本\r\nx"), 4096), false);
  EXPECT_EQ(w.GetTextLength(), 4);
  EXPECT_EQ(w.LineIndex(1), 3);
  w.SetSel(1, 2);
  EXPECT_EQ(w.GetSelText(), Sj("本"));

  QGuiApplication::clipboard()->setText(
      QString::fromUtf8("a\xF0\x9F\x98\x80"
                        "b\r\nc"));
  w.SetSel(0, -1);
  w.Paste();
  EXPECT_EQ(w.GetTextLength(), 6);  // a, the pair, b, the break, c
  EXPECT_EQ(w.GetWholeText(), "a?b\r\nc");
  EXPECT_EQ(w.LineIndex(1), 5);
  EXPECT_EQ(w.LineFromChar(4), 0);
  EXPECT_EQ(w.LineFromChar(5), 1);
  w.SetSel(1, 3);
  EXPECT_EQ(w.GetSelText(), "?");
  int s = 0, e = 0;
  w.SetSel(2, 4);  // inside the pair: the position before it
  w.GetSel(s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 4);
  ASSERT_TRUE(w.FindText(0, -1, "B\r\nC", s, e));
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 6);
  EXPECT_EQ(w.GetLine(0, 2), "a");  // half a pair is no character
  EXPECT_EQ(w.GetLine(0, 3), "a?");
}

TEST(TextWidget, SelectionAndLines) {
  CTextWidget w;
  w.StreamIn(Source("ab\r\ncde\r\nf", 4096), false);
  int s = 0, e = 0;
  w.SetSel(-1, -1);
  w.GetSel(s, e);
  EXPECT_EQ(s, 8);
  EXPECT_EQ(e, 8);
  w.SetSel(0, -1);
  EXPECT_EQ(w.GetSelText(), "ab\r\ncde\r\nf");
  w.SetSel(1, 99);
  w.GetSel(s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 8);
  w.SetSel(1, 4);
  EXPECT_EQ(w.GetSelText(), "b\r\nc");

  EXPECT_EQ(w.LineIndex(0), 0);
  EXPECT_EQ(w.LineIndex(1), 3);
  EXPECT_EQ(w.LineIndex(2), 7);
  EXPECT_EQ(w.LineIndex(3), -1);
  EXPECT_EQ(w.LineIndex(-1), 3);  // the caret's line (the caret is at 4)
  EXPECT_EQ(w.LineFromChar(2), 0);
  EXPECT_EQ(w.LineFromChar(3), 1);
  EXPECT_EQ(w.LineFromChar(99), 2);
  EXPECT_EQ(w.GetLine(1, 127), "cde");
  EXPECT_EQ(w.GetLine(1, 2), "cd");
  EXPECT_EQ(w.GetLine(5, 127), "");
}

TEST(TextWidget, ReplacesAreUndoneOneByOneAndTheModifiedFlagStays) {
  CTextWidget w;
  w.StreamIn(Source("one two", 4096), false);
  EXPECT_FALSE(w.GetModify());
  EXPECT_FALSE(w.CanUndo());
  w.SetSel(4, 7);
  w.ReplaceSel("2");
  w.SetSel(0, 3);
  w.ReplaceSel("1");
  EXPECT_EQ(w.GetWholeText(), "1 2");
  EXPECT_TRUE(w.GetModify());
  w.Undo();
  EXPECT_EQ(w.GetWholeText(), "one 2");
  // Cleared only when told: undoing back to where it was cleared is a change like any other.
  w.SetModify(false);
  w.Undo();
  EXPECT_EQ(w.GetWholeText(), "one two");
  EXPECT_TRUE(w.GetModify());
  EXPECT_FALSE(w.CanUndo());
}

// Each flip of the flag is told once: at once when set by the program, after the text's change
// otherwise; loading a whole text clears it.
TEST(TextWidget, EachChangeOfTheModifiedFlagIsToldOnce) {
  CTextWidget w;
  QSignalSpy told(&w, &CTextWidget::ModifyChanged);
  w.SetModify(true);
  w.SetModify(true);
  ASSERT_EQ(told.count(), 1);
  EXPECT_TRUE(told.at(0).at(0).toBool());
  w.StreamIn(Source("one", 4096), false);
  ASSERT_EQ(told.count(), 2);
  EXPECT_FALSE(told.at(1).at(0).toBool());
  w.ReplaceSel("1");
  w.ReplaceSel("2");
  QApplication::processEvents();
  ASSERT_EQ(told.count(), 3);
  EXPECT_TRUE(told.at(2).at(0).toBool());
  EXPECT_TRUE(w.GetModify());
}

TEST(TextWidget, FindIsForwardWithoutCaseInsideTheRange) {
  CTextWidget w;
  w.StreamIn(Source("Abc\r\nabc ABC", 4096), false);
  int s = 0, e = 0;
  ASSERT_TRUE(w.FindText(0, -1, "aBC", s, e));
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 3);
  ASSERT_TRUE(w.FindText(1, -1, "abc", s, e));
  EXPECT_EQ(s, 4);
  ASSERT_TRUE(w.FindText(0, -1, "c\r\na", s, e));  // across a line break
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 5);
  EXPECT_FALSE(w.FindText(9, 11, "abc", s, e));
  EXPECT_EQ(s, -1);
  // A change between two finds is seen by the second.
  w.SetSel(0, -1);
  w.ReplaceSel("xyz");
  EXPECT_FALSE(w.FindText(0, -1, "abc", s, e));
}

TEST(TextWidget, PasteTakesPlainTextOnly) {
  CTextWidget w;
  auto* mime = new QMimeData;
  mime->setHtml(QStringLiteral("<b>bold</b> <img src=x>"));
  mime->setText(QStringLiteral("bold \u00e9\u2603"));
  QGuiApplication::clipboard()->setMimeData(mime);
  w.PasteSpecialText();
  EXPECT_EQ(w.text(), QStringLiteral("bold \u00e9\u2603"));
  // Characters the program's code page cannot hold come out as '?'.
  EXPECT_EQ(w.GetWholeText(), "bold ??");

  auto* htmlOnly = new QMimeData;
  htmlOnly->setHtml(QStringLiteral("<p>x</p>"));
  QGuiApplication::clipboard()->setMimeData(htmlOnly);
  w.Paste();
  EXPECT_EQ(w.GetTextLength(), 7);
}

TEST(TextWidget, DefaultFormatAndLeftEdge) {
  CTextWidget w;
  w.SetDefaultCharFormat(Sj("ＭＳ ゴシック"), 240);
  EXPECT_EQ(w.font().families().value(0), QStringLiteral("ＭＳ ゴシック"));
  EXPECT_EQ(w.font().families().value(1), QStringLiteral("Noto Sans Mono CJK JP"));
  EXPECT_DOUBLE_EQ(w.font().pointSizeF(), 12.0);
  EXPECT_EQ(w.GetHeightTwips(), 240);
  // The text itself takes one family: the named face is not installed here.
  char family[64] = {};
  w.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, 0UL, static_cast<void*>(family));
  EXPECT_STREQ(family, "Noto Sans Mono CJK JP");

  w.resize(300, 200);
  w.show();
  const int own = w.TextLeftEdge();
  EXPECT_GT(own, 0);
  EXPECT_LT(own, 20);
  w.SetTextLeftMargin(20);
  EXPECT_EQ(w.TextLeftEdge(), 20);
  w.SetTextLeftMargin(0);
  EXPECT_EQ(w.TextLeftEdge(), own);
}

TEST(TextWidget, RightPressLeavesTheFocusWhereItWas) {
  QWidget top;
  CTextWidget a(&top);
  CTextWidget b(&top);
  a.setGeometry(0, 0, 100, 100);
  b.setGeometry(100, 0, 100, 100);
  top.show();
  top.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
  a.SetFocus();
  QTRY_VERIFY(a.hasFocus());
  QTest::mousePress(b.viewport(), Qt::RightButton, {}, QPoint(10, 10));
  QTest::mouseRelease(b.viewport(), Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_TRUE(a.hasFocus());
  QTest::mouseClick(b.viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(b.hasFocus());
}

}  // namespace
