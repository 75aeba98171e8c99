/*
 * Checks percent-encoding against the sets of bytes that each use lets through unescaped. One test
 * runs all 256 byte values singly through each set, the other runs whole texts through the three
 * forms of the encoder: returning a string, writing into a buffer and appending. The three must
 * agree byte for byte.
 */
#include "codec/PercentEncode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

using codec::CByteSet;
using codec::PercentEncode;

// Each use's set as its code kept it before the encoders were one: the bytes that pass.
struct Use {
  const char* name;
  const CByteSet& keep;
  std::string kept;
};

// The kept bytes are spelled out instead of derived from the sets, so a changed set fails here.
// '%' passes in a path and a query, leaving %41 as it is, but becomes %25 in a file address.
const Use kUses[] = {
    {"the stream's form encoding", codec::kFormKeep,
     "0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"},
    {"a request's path", codec::kPathKeep,
     "!$%&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz~"},
    {"a browser address's query", codec::kQueryKeep,
     "!#$%&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
     "abcdefghijklmnopqrstuvwxyz{|}~"},
    {"a recently used file", codec::kFileUriKeep,
     "!$&'()*+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~"},
    {"a byte that is no UTF-8", codec::kKeepNone, ""},
};

TEST(PercentEncode, EachUseKeepsItsOwnBytesAndEncodesEveryOther) {
  for (const Use& use : kUses) {
    SCOPED_TRACE(use.name);
    for (int b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      // Room for '%', two hex digits and the terminating NUL.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned>(b));
      // NUL is expected as %00 in each set.
      const bool kept = b != 0 && use.kept.find(static_cast<char>(b)) != std::string::npos;
      EXPECT_EQ(PercentEncode(byte, use.keep), kept ? byte : std::string(escaped)) << b;
    }
  }
}

TEST(PercentEncode, WholeTextsComeOutAsEachUseSentThem) {
  struct Case {
    const CByteSet& keep;
    std::string text;
    std::string encoded;
  };
  const Case cases[] = {
      {codec::kFormKeep, "a=1\r\nb=2", "a=1%0D%0Ab=2"},
      {codec::kFormKeep, "x y-._~", "x%20y%2D%2E%5F%7E"},
      {codec::kFormKeep, std::string("a\0b\x82\xA0", 5), "a%00b%82%A0"},
      {codec::kPathKeep, "/cgi-bin/a b.cgi?x=%41#top", "/cgi-bin/a%20b.cgi?x=%41%23top"},
      {codec::kPathKeep, "/{x}|\\^`\"<>", "/%7Bx%7D%7C%5C%5E%60%22%3C%3E"},
      {codec::kPathKeep, "/\xE6\xBC\xA2\x7F", "/%E6%BC%A2%7F"},
      {codec::kQueryKeep, "q=a b&c=\"<>\"#{|}%E3", "q=a%20b&c=%22%3C%3E%22#{|}%E3"},
      {codec::kQueryKeep, "\t\xC3\xA9", "%09%C3%A9"},
      {codec::kFileUriKeep, "/home/u/my cgi/a#1?.pl", "/home/u/my%20cgi/a%231%3F.pl"},
      {codec::kFileUriKeep, "/\xE6\xBC\xA2;%", "/%E6%BC%A2%3B%25"},
      {codec::kKeepNone, "a\xFF", "%61%FF"},
      {codec::kFormKeep, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PercentEncode(c.text, c.keep), c.encoded);
    // Written in place, the same bytes; appended, behind what was there.
    std::string buffer(3 * c.text.size() + 1, '#');
    // A byte grows to three at most, so the buffer suffices; the returned pointer alone marks
    // where the output ends.
    const char* end = PercentEncode(c.text, c.keep, buffer.data());
    EXPECT_EQ(std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data())), c.encoded);
    std::string appended = "pre";
    // The prefix shows that appending leaves earlier content in place.
    codec::AppendPercentEncoded(c.text, c.keep, appended);
    EXPECT_EQ(appended, "pre" + c.encoded);
  }
}

}  // namespace
