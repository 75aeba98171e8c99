#include "codec/ScriptText.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "exec/RunRequest.h"
#include "net/HttpRequest.h"
#include "support/Iconv.h"

namespace {

using codec::CharSet;
using codec::ScriptText;

// A text of the program's own, or a field's bytes, never becomes a script's text by itself,
// nor the other way round; the boundaries that take one refuse a bare string.
static_assert(!std::is_convertible_v<std::string, ScriptText>);
static_assert(!std::is_convertible_v<ScriptText, std::string>);
static_assert(!std::is_constructible_v<ScriptText, std::string>);
static_assert(std::is_invocable_v<decltype(&exec::EncodeStream), ScriptText>);
static_assert(!std::is_invocable_v<decltype(&exec::EncodeStream), std::string>);
static_assert(!std::is_assignable_v<decltype(net::ServerRequestFields::strOption)&, std::string>);

std::string Sj(const char* utf8) { return test::Iconv(utf8, "CP932", "UTF-8"); }

struct Case {
  const char* what;
  std::string script;  // the script's own bytes
  CharSet charSet;
  std::string held;  // as the panes hold them
  size_t unread;
};

// What a script's own bytes become in the panes, and back.
TEST(ScriptText, ConvertsEucJpAtTheScriptsEdgeOnly) {
  const Case cases[] = {
      {"EUC-JP becomes CP932", test::Euc("日本語\r\nｶﾅ"), CharSet::Euc, Sj("日本語\r\nｶﾅ"), 0},
      {"a byte EUC-JP cannot read becomes '?' and is counted", test::Euc("あ") + "\xFF" + "b",
       CharSet::Euc, Sj("あ") + "?b", 1},
      {"Shift-JIS passes as it is", Sj("表示"), CharSet::Sjis, Sj("表示"), 0},
      {"ASCII passes, bytes that are no text included", "a\x80\xFF", CharSet::Ascii, "a\x80\xFF",
       0},
      {"UTF-8 passes as it is, never through CP932", "é😀\xC3", CharSet::Utf8, "é😀\xC3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t unread = 99;
    const ScriptText text = ScriptText::FromScriptBytes(c.script, c.charSet, &unread);
    EXPECT_EQ(text.Bytes(), c.held);
    EXPECT_EQ(text.GetCharSet(), c.charSet);
    EXPECT_EQ(unread, c.unread);
    if (c.unread == 0) {
      EXPECT_EQ(text.ScriptBytes(), c.script);  // every byte read goes back
    }
  }
  // The panes' code follows the set: CP932 for all but UTF-8.
  EXPECT_EQ(ScriptText("", CharSet::Utf8).Code(), codec::TextCode::Utf8);
  EXPECT_EQ(ScriptText("", CharSet::Euc).Code(), codec::TextCode::Cp932);
}

// A field held in CP932 reaches an EUC-JP script in EUC-JP, a UTF-8 script's field unchanged.
TEST(ScriptText, AFieldGoesToTheScriptInItsSet) {
  EXPECT_EQ(ScriptText(Sj("名前=ﾃｽﾄ"), CharSet::Euc).ScriptBytes(), test::Euc("名前=ﾃｽﾄ"));
  EXPECT_EQ(ScriptText(Sj("名前"), CharSet::Sjis).ScriptBytes(), Sj("名前"));
  EXPECT_EQ(ScriptText("名前", CharSet::Utf8).ScriptBytes(), "名前");
  EXPECT_NE(ScriptText("a", CharSet::Euc), ScriptText("a", CharSet::Sjis));  // the set counts
}

}  // namespace
