#include "exec/ExtraEnvironment.h"

#include <gtest/gtest.h>

#include "codec/TextCodec.h"

#include <string>
#include <vector>

namespace {

using exec::EnvEntry;
using exec::EnvFault;

TEST(ExtraEnvironment, GoodLinesInOrderEmptyLinesIgnoredALaterNameWins) {
  const exec::ExtraEnvironment e = exec::ParseExtraEnvironment(
      "HTTP_COOKIE=a=1; b=2\r\n\r\n  \r\n_x1=\r\nLANG=ja_JP.eucJP\r\nHTTP_COOKIE=c=3\r\n");
  EXPECT_TRUE(e.refused.empty());
  EXPECT_EQ(e.entries,
            (std::vector<EnvEntry>{{"HTTP_COOKIE", "c=3"}, {"_x1", ""}, {"LANG", "ja_JP.eucJP"}}));
  EXPECT_TRUE(exec::ParseExtraEnvironment("").entries.empty());
}

TEST(ExtraEnvironment, EachKindOfBadLineIsRefusedWithItsNumber) {
  struct Case {
    std::string line;
    EnvFault fault;
  } cases[] = {
      {"NOEQUALS", EnvFault::NoEquals},
      {"=value", EnvFault::BadName},
      {"1ABC=x", EnvFault::BadName},
      {"A-B=x", EnvFault::BadName},
      {"NAME =x", EnvFault::BadName},
      {std::string("\x83\x41=x"), EnvFault::BadName},  // a Japanese name
      {"HTTP_=x", EnvFault::BadHeaderName},
      {"A=1\r2", EnvFault::LineBreak},
      {"A=1\n2", EnvFault::LineBreak},
      {std::string("A=1\0"
                   "2",
                   5),
       EnvFault::LineBreak},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const exec::ExtraEnvironment e =
        exec::ParseExtraEnvironment("OK=1\r\n\r\n" + c.line + "\r\nB=2");
    ASSERT_EQ(e.refused.size(), 1u);
    EXPECT_EQ(e.refused[0].nLine, 3);
    EXPECT_EQ(e.refused[0].strText, c.line);
    EXPECT_EQ(e.refused[0].fault, c.fault);
    // A bad line is never used; the good ones around it are.
    EXPECT_EQ(e.entries, (std::vector<EnvEntry>{{"OK", "1"}, {"B", "2"}}));
  }
}

TEST(ExtraEnvironment, HttpVariablesAsRequestHeaders) {
  struct Case {
    const char* name;
    const char* header;
  } cases[] = {
      {"HTTP_COOKIE", "Cookie"},
      {"HTTP_USER_AGENT", "User-Agent"},
      {"HTTP_ACCEPT_LANGUAGE", "Accept-Language"},
      {"HTTP_x_forwarded_FOR", "X-Forwarded-For"},
      {"HTTP_DNT", "Dnt"},
      {"HTTP__X", "-X"},
      {"HTTP_", ""},
      {"http_cookie", ""},
      {"COOKIE", ""},
  };
  // Each part after HTTP_ gets a capital and then small letters, and underscores become hyphens.
  // The prefix must match in case, so http_cookie gives an empty name.
  for (const Case& c : cases) EXPECT_EQ(exec::HeaderNameOf(c.name), c.header) << c.name;
  const exec::ExtraEnvironment e =
      exec::ParseExtraEnvironment("LANG=C\r\nHTTP_COOKIE=a=1\r\nHTTP_ACCEPT_LANGUAGE=ja");
  EXPECT_EQ(exec::RequestHeaders(e),
            (std::vector<EnvEntry>{{"Cookie", "a=1"}, {"Accept-Language", "ja"}}));
}

// The message names each refused line by its number, shows it (breaks written out, a long one
// cut, never inside a character) and says why.
TEST(ExtraEnvironment, TheMessageNamesEachRefusedLineAndWhy) {
  const std::string text = "GOOD=1\r\nNOEQUALS\r\n1X=a\r\nHTTP_=b\r\nA=1\r2\r\n" +
                           std::string("LONG") + std::string(70, 'x') + "\r\n" +
                           std::string(59, 'y') + "\x82\xA0z";
  const std::string message =
      exec::DescribeRefused(exec::ParseExtraEnvironment(text).refused, codec::TextCode::Cp932);
  EXPECT_EQ(
      message,
      "追加の環境変数に使えない行があります。これらの行は実行にもリクエストにも使われません。\r\n"
      "\r\n2 行目「NOEQUALS」\r\n　「名前=値」の形ではありません (= がありません)。"
      "\r\n3 行目「1X=a」\r\n　名前に使えるのは英字、数字、_ だけで、数字では始められません。"
      "\r\n4 行目「HTTP_=b」\r\n　HTTP_ の後にリクエストヘッダーの名前がありません。"
      "\r\n5 行目「A=1\\r2」\r\n　値に改行文字 (CR、LF) や NUL は使えません。"
      "\r\n6 行目「LONG" +
          std::string(56, 'x') +
          "...」\r\n　「名前=値」の形ではありません (= がありません)。"
          "\r\n7 行目「" +
          std::string(59, 'y') + "あ...」\r\n　「名前=値」の形ではありません (= がありません)。");
}

// The headers that frame a request (its length, host, connection) are no request headers;
// the lines still reach a run, and are named in the message.
TEST(ExtraEnvironment, NamesThatFrameARequestAreVariablesButNoHeaders) {
  for (const char* name :
       {"HTTP_HOST", "HTTP_CONTENT_LENGTH", "HTTP_TRANSFER_ENCODING", "HTTP_transfer_encoding",
        "HTTP_CONNECTION", "HTTP_UPGRADE", "HTTP_TE", "HTTP_TRAILER", "HTTP_EXPECT",
        "HTTP_KEEP_ALIVE", "HTTP_PROXY_AUTHORIZATION", "HTTP_PROXY_CONNECTION"}) {
    SCOPED_TRACE(name);
    const std::string line = std::string(name) + "=x";
    const exec::ExtraEnvironment e = exec::ParseExtraEnvironment("HTTP_COOKIE=a\r\n" + line);
    ASSERT_EQ(e.refused.size(), 1u);
    EXPECT_EQ(e.refused[0].nLine, 2);
    EXPECT_EQ(e.refused[0].strText, line);
    EXPECT_EQ(e.refused[0].fault, EnvFault::FramingHeader);
    EXPECT_EQ(e.entries, (std::vector<EnvEntry>{{"HTTP_COOKIE", "a"}, {name, "x"}}));
    EXPECT_EQ(exec::RequestHeaders(e), (std::vector<EnvEntry>{{"Cookie", "a"}}));
  }
  // Names that only begin like one are headers.
  const exec::ExtraEnvironment e = exec::ParseExtraEnvironment(
      "HTTP_HOSTNAME=a\r\nHTTP_TEST=b\r\nHTTP_PROXY=c\r\nHTTP_CONTENT_TYPE=d");
  EXPECT_TRUE(e.refused.empty());
  EXPECT_EQ(exec::RequestHeaders(e),
            (std::vector<EnvEntry>{
                {"Hostname", "a"}, {"Test", "b"}, {"Proxy", "c"}, {"Content-Type", "d"}}));
}

// Lines refused as headers only are listed apart, after those never used.
TEST(ExtraEnvironment, TheMessageListsTheLinesThatAreNoHeadersApart) {
  const std::string unused =
      "追加の環境変数に使えない行があります。これらの行は実行にもリクエストにも使われません。\r\n"
      "\r\n2 行目「NOEQUALS」\r\n　「名前=値」の形ではありません (= がありません)。";
  const std::string notHeaders =
      "次の行はリクエストヘッダーとしては送られません。実行の環境変数には使われます。\r\n"
      "\r\n1 行目「HTTP_HOST=x」\r\n　リクエストの長さや接続を決めるヘッダー (Host、"
      "Content-Length、Transfer-Encoding、Connection、Upgrade、TE、Trailer、Expect、Keep-Alive、"
      "Proxy- で始まるもの) は送れません。"
      "\r\n3 行目「HTTP_TE=y」\r\n　リクエストの長さや接続を決めるヘッダー (Host、"
      "Content-Length、Transfer-Encoding、Connection、Upgrade、TE、Trailer、Expect、Keep-Alive、"
      "Proxy- で始まるもの) は送れません。";
  auto message = [](const std::string& text) {
    return exec::DescribeRefused(exec::ParseExtraEnvironment(text).refused, codec::TextCode::Cp932);
  };
  EXPECT_EQ(message("HTTP_HOST=x\r\nNOEQUALS\r\nHTTP_TE=y"), unused + "\r\n\r\n" + notHeaders);
  EXPECT_EQ(message("HTTP_HOST=x\r\n\r\nHTTP_TE=y"), notHeaders);
}

// A byte that is no character of the line's code is shown as \xHH, and the byte after it like
// any other: shown as they are, they would join into one character and a CR, LF or NUL would
// stand in the message unescaped. Every character of the line is shown as itself, in UTF-8.
TEST(ExtraEnvironment, TheMessageShowsTheLineInItsCodeAndABadByteEscaped) {
  using codec::TextCode;
  struct Case {
    TextCode code;
    std::string line, shown;
  } cases[] = {
      {TextCode::Cp932, "A=\x82\rB", "A=\\x82\\rB"},
      {TextCode::Cp932, "A=\x82\nB", "A=\\x82\\nB"},
      {TextCode::Cp932, std::string("A=\x82\0B", 5), "A=\\x82\\0B"},
      {TextCode::Cp932, "\x82=x", "\\x82=x"},
      {TextCode::Cp932, "NOEQUALS\x82", "NOEQUALS\\x82"},
      {TextCode::Cp932, "\x82\xA0=x", "あ=x"},          // a whole character as it is
      {TextCode::Cp932, "\x83\x5C=x", "ソ=x"},          // its second byte a backslash
      {TextCode::Cp932, "\xB1\xDD=x", "ｱﾝ=x"},          // half-width katakana, one byte each
      {TextCode::Cp932, "\xA0\xFD=x", "\\xA0\\xFD=x"},  // bytes CP932 does not use
      {TextCode::Utf8, "日本=x", "日本=x"},
      {TextCode::Utf8, "X\xF0\x9F\x98\x80=1", "X\xF0\x9F\x98\x80=1"},  // beyond CP932
      {TextCode::Utf8, "A=\xE6\x97\rB", "A=\\xE6\\x97\\rB"},           // a cut character
      {TextCode::Utf8, "\x82\xA0=x", "\\x82\\xA0=x"},                  // CP932 bytes are no UTF-8
      {TextCode::Utf8, std::string(58, 'y') + "日本", std::string(58, 'y') + "日..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const exec::ExtraEnvironment e = exec::ParseExtraEnvironment(c.line);
    ASSERT_EQ(e.refused.size(), 1u);
    const std::string message = exec::DescribeRefused(e.refused, c.code);
    EXPECT_TRUE(codec::IsValidUtf8(message)) << message;
    EXPECT_NE(message.find("「" + c.shown + "」"), std::string::npos) << message;
    EXPECT_EQ(message.find('\0'), std::string::npos);
  }
}

}  // namespace
