// What the debugger panel shows of perl's values: converted from the script's character set,
// strings quoted with what would break a row written out, long values cut.
#include "shell/DebugValueText.h"

#include <gtest/gtest.h>

namespace {

using codec::CharSet;
using exec::DebugValue;
using Kind = DebugValue::Kind;

// Each row gives a value as perl's side delivers it and the text the panel must show. The kind
// decides the treatment: Bytes are converted from the script's character set, Unicode is read as
// UTF-8 whatever that set is, and a Literal gets no quotes.
TEST(DebugValueText, ValuesShowInTheScriptsCharacterSet) {
  struct Case {
    const char* what;
    // The initialisers give the name, the name's kind, the value's bytes, the value's kind and the
    // children.
    DebugValue value;
    CharSet charSet;
    const char* shown;  // UTF-8
  } cases[] = {
      {"Shift-JIS",
       {"$s", Kind::Literal, "\x93\xfa\x96\x7b", Kind::Bytes, {}},
       CharSet::Sjis,
       "'日本'"},
      {"EUC-JP",
       {"$s", Kind::Literal, "\xc6\xfc\xcb\xdc", Kind::Bytes, {}},
       CharSet::Euc,
       "'日本'"},
      {"UTF-8",
       {"$s", Kind::Literal, "\xe6\x97\xa5\xe6\x9c\xac", Kind::Bytes, {}},
       CharSet::Utf8,
       "'日本'"},
      {"perl's characters in a Shift-JIS script",
       {"$s", Kind::Literal, "\xe6\x97\xa5", Kind::Unicode, {}},
       CharSet::Sjis,
       "'日'"},
      {"line breaks, tabs and quotes written out",
       {"$s", Kind::Literal, "a\nb\tc'\\\x01", Kind::Bytes, {}},
       CharSet::Sjis,
       "'a\\nb\\tc\\'\\\\\\x01'"},
      {"a literal as it is",
       {"$r", Kind::Literal, "Foo=HASH(0x1)", Kind::Literal, {}},
       CharSet::Sjis,
       "Foo=HASH(0x1)"},
      {"a list by its count",
       {"@a", Kind::Literal, "", Kind::List, {DebugValue{}, DebugValue{}}},
       CharSet::Sjis,
       "(2)"},
  };
  // The trace puts the row's description into a failure message, since the compared texts alone
  // may not tell which row broke.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shell::ValueText(c.value, c.charSet).toStdString(), c.shown);
  }
  // A hash key quoted as a string is shown so, a plain one as it is.
  EXPECT_EQ(shell::NameText({"\x93\xfa", Kind::Bytes, "", Kind::Literal, {}}, CharSet::Sjis)
                .toStdString(),
            "'日'");
  // The name's own kind decides its quotes, so the literal key 10 stays bare.
  EXPECT_EQ(
      shell::NameText({"10", Kind::Literal, "", Kind::Literal, {}}, CharSet::Sjis).toStdString(),
      "10");
}

TEST(DebugValueText, LongTextIsCutWithAnEllipsisAndTypedTextGoesBackInTheScriptsSet) {
  // A text of exactly kValueShown characters is left whole. One more gives the same length again,
  // because the ellipsis takes the last place and kValueShown - 1 characters remain.
  const QString exact(shell::kValueShown, QLatin1Char('x'));
  EXPECT_EQ(shell::Elided(exact), exact);
  const QString cut = shell::Elided(exact + QLatin1Char('y'));
  EXPECT_EQ(cut.size(), shell::kValueShown);
  EXPECT_EQ(cut.back(), QChar(0x2026));
  // The way back from the screen: the same two characters become four bytes in Shift-JIS or EUC-JP
  // and six in UTF-8.
  EXPECT_EQ(shell::ScriptBytes(QString::fromUtf8("$h{'日本'}"), CharSet::Sjis),
            "$h{'\x93\xfa\x96\x7b'}");
  EXPECT_EQ(shell::ScriptBytes(QString::fromUtf8("日本"), CharSet::Euc), "\xc6\xfc\xcb\xdc");
  EXPECT_EQ(shell::ScriptBytes(QString::fromUtf8("日本"), CharSet::Utf8),
            "\xe6\x97\xa5\xe6\x9c\xac");
}

}  // namespace
