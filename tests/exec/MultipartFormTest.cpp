/*
 * Checks how a text of name=value lines, separated by CRLF, becomes a multipart/form-data body.
 * Build splits the stream into fields, reads the file behind a value that starts with '@', and
 * returns body and content type together, or a reason and the path when a file can't be read. Most
 * tests pass a fixed boundary so that whole bodies can be compared; without one, Build makes its
 * own. The type of a file comes from the function handed to the constructor, here a stub that
 * looks at the ending. FileLine and FilePathOf are checked as a pair that writes and reads such
 * file lines.
 */
#include "exec/MultipartForm.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace {

using exec::CMultipartForm;

// Types as the desktop would tell them, by the name's ending only.
std::string TypeByEnding(const std::string& path, std::string_view) {
  // An empty answer means the type is unknown; data.bin then goes out as application/octet-stream.
  return path.ends_with(".txt") ? "text/plain" : "";
}

// Gives the expected bytes of one plain part under boundary B. The name goes in as it is, so a
// case with a quote has to pass the escaped form a%22b itself.
std::string Field(const std::string& name, const std::string& value) {
  return "--B\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// Just CRLF ends a line and just the first '=' splits it: "q=a=b" is field q with value "a=b", and
// "t=1\n2" remains one field.
TEST(MultipartForm, EachLineIsAFieldInOrderAndTheBodyEndsWithTheClosingBoundary) {
  const CMultipartForm builder(TypeByEnding);
  struct Case {
    const char* why;
    std::string stream, body;
  } cases[] = {
      {"two fields", "a=1\r\nb=x y&z", Field("a", "1") + Field("b", "x y&z") + "--B--\r\n"},
      {"empty lines are no fields", "\r\na=1\r\n\r\n", Field("a", "1") + "--B--\r\n"},
      {"no '=': the whole line names an empty field", "flag", Field("flag", "") + "--B--\r\n"},
      {"only the first '=' splits", "q=a=b", Field("q", "a=b") + "--B--\r\n"},
      {"a lone LF stays in the value", "t=1\n2", Field("t", "1\n2") + "--B--\r\n"},
      {"a quote in a name is escaped", "a\"b=1", Field("a%22b", "1") + "--B--\r\n"},
      {"'@' later in a value is text", "m=a@b", Field("m", "a@b") + "--B--\r\n"},
      {"an empty stream is only the end", "", "--B--\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const exec::MultipartForm form = builder.Build(c.stream, codec::CharSet::Sjis, "B");
    ASSERT_TRUE(form.bOk);
    EXPECT_EQ(form.strBody, c.body);
    EXPECT_EQ(form.strContentType, "multipart/form-data; boundary=B");
  }
}

TEST(MultipartForm, FileFieldsCarryTheirNameTypeAndEveryByte) {
  test::TempDir dir;
  // The explicit length of 12 is needed because the first byte is NUL. The bytes also hold a
  // complete delimiter line for boundary B, which is why the build below uses X.
  const std::string bytes("\x00\xff\r\n--B\r\nend", 12);
  const std::string bin = dir.Write("data.bin", bytes);
  const std::string txt = dir.Write("note.txt", "hello");
  const CMultipartForm builder(TypeByEnding);
  const exec::MultipartForm form =
      builder.Build("f=@" + bin + "\r\nn=@" + txt + "\r\nk=v", codec::CharSet::Sjis, "X");
  ASSERT_TRUE(form.bOk);
  // The filename is the last part of the path, without its folders, and the bytes stand unchanged
  // between the blank line and the next delimiter.
  EXPECT_EQ(form.strBody,
            "--X\r\nContent-Disposition: form-data; name=\"f\"; filename=\"data.bin\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
                bytes +
                "\r\n--X\r\nContent-Disposition: form-data; name=\"n\"; filename=\"note.txt\"\r\n"
                "Content-Type: text/plain\r\n\r\nhello\r\n"
                "--X\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n--X--\r\n");

  // A boundary of its own never occurs in what it separates.
  const exec::MultipartForm made = builder.Build("f=@" + bin, codec::CharSet::Sjis);
  ASSERT_TRUE(made.bOk);
  // The first '=' in the content type is the one after "boundary", so what follows it is the
  // boundary itself.
  const std::string boundary = made.strContentType.substr(made.strContentType.find('=') + 1);
  EXPECT_GE(boundary.size(), 20u);
  EXPECT_EQ(bytes.find(boundary), std::string::npos);
  EXPECT_TRUE(made.strBody.starts_with("--" + boundary + "\r\n"));
  EXPECT_TRUE(made.strBody.ends_with("\r\n--" + boundary + "--\r\n"));
}

// Names and values are converted from the stream's code to the script's set, while the path is
// converted to UTF-8 to open the file. The filename sent stays UTF-8 even when the fields around
// it are EUC-JP.
TEST(MultipartForm, ValuesGoInTheScriptsSetAndAPathIsTheFileSystemsName) {
  test::TempDir dir;
  const std::string file = dir.Write("\xe3\x81\x82.txt", "x");  // あ.txt, UTF-8 on disk
  const CMultipartForm builder(TypeByEnding);
  // The stream of a Shift-JIS or EUC-JP script is CP932; あ is 82 A0 there, A4 A2 in EUC-JP.
  const std::string sjisPath = dir.Path().string() + "/\x82\xa0.txt";
  const exec::MultipartForm euc =
      builder.Build("\x82\xa0=\x82\xa0\r\nf=@" + sjisPath, codec::CharSet::Euc, "B");
  ASSERT_TRUE(euc.bOk) << euc.strReason;
  EXPECT_NE(euc.strBody.find("name=\"\xa4\xa2\"\r\n\r\n\xa4\xa2\r\n"), std::string::npos);
  EXPECT_NE(euc.strBody.find("filename=\"\xe3\x81\x82.txt\""), std::string::npos);
  const exec::MultipartForm sjis = builder.Build("a=\x82\xa0", codec::CharSet::Sjis, "B");
  EXPECT_EQ(sjis.strBody, Field("a", "\x82\xa0") + "--B--\r\n");
  // For a UTF-8 script the stream is UTF-8 already, so the path can be used just as the directory
  // helper returned it.
  const exec::MultipartForm utf8 =
      builder.Build("a=\xe3\x81\x82\r\nf=@" + file, codec::CharSet::Utf8, "B");
  ASSERT_TRUE(utf8.bOk);
  EXPECT_TRUE(utf8.strBody.starts_with(Field("a", "\xe3\x81\x82")));
}

TEST(MultipartForm, AFileThatCannotBeReadIsNamedAndNothingIsBuilt) {
  test::TempDir dir;
  const std::string missing = dir.File("gone.bin");
  const CMultipartForm builder(TypeByEnding);
  // The good field a=1 comes first to show that a later failure leaves no partial body behind.
  const exec::MultipartForm form = builder.Build("a=1\r\nf=@" + missing, codec::CharSet::Sjis);
  EXPECT_FALSE(form.bOk);
  EXPECT_EQ(form.strMissingPath, missing);
  EXPECT_FALSE(form.strReason.empty());
  EXPECT_TRUE(form.strBody.empty());
  // A folder is no file to send either.
  EXPECT_FALSE(builder.Build("f=@" + dir.Path().string(), codec::CharSet::Sjis).bOk);
}

// The field name is the file name without its ending, with '=' turned into '_'. Left alone,
// "a=b=@/tmp/a=b.txt" would split at the first '=' into field a with the plain value
// "b=@/tmp/a=b.txt". The leading dot of .hidden does not start an ending, so the name stays whole.
TEST(MultipartForm, AFileLineNamesTheFieldAfterTheFileAndReadsBack) {
  struct Case {
    std::string path, line;
  } cases[] = {
      {"/tmp/photo.jpg", "photo=@/tmp/photo.jpg"},
      {"/tmp/a=b.txt", "a_b=@/tmp/a=b.txt"},
      {"/tmp/.hidden", ".hidden=@/tmp/.hidden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(CMultipartForm::FileLine(c.path), c.line);
    // The path's own '=' has to survive the way back.
    EXPECT_EQ(CMultipartForm::FilePathOf(c.line), c.path);
  }
  // An empty result stands for a line without a file, be it a plain value or an '@' with nothing
  // after it.
  EXPECT_EQ(CMultipartForm::FilePathOf("a=b"), "");
  EXPECT_EQ(CMultipartForm::FilePathOf("a=@"), "");
}

}  // namespace
