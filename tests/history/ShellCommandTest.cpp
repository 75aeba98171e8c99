// Copied commands run by bash: the quoting carries every byte, and a run's command gives the
// run's output.
#include "history/ShellCommand.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/TempDir.h"

namespace {

// What bash writes on its standard output running `command` from a file.
std::string RunBash(const test::TempDir& dir, const std::string& command) {
  // The command goes through a file because popen hands its string to sh, which would interpret
  // the quoting before bash sees it. Only the file's path passes through sh.
  const std::string file = dir.Write("command.sh", command);
  std::string out;
  if (FILE* p = popen(("bash " + file).c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(ShellCommand, BashQuotingCarriesEveryByteButNul) {
  test::TempDir dir;
  std::string all;
  // Starts at 1 because a command argument ends at NUL and cannot carry one.
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string cases[] = {
      "", "plain", "it's", "''", "a b\tc\nd", "$HOME `id` \\ \"q\" !x", "\x82\xa0\x83\x5c", all};
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    // printf %s adds no newline, so the output must equal the input byte for byte, newlines at the
    // end included.
    EXPECT_EQ(RunBash(dir, "printf %s " + history::BashQuote(c)), c);
  }
}

TEST(ShellCommand, ARunsCommandGivesItsOutputWithItsEnvironmentAndStream) {
  test::TempDir dir;
  // The script prints its whole environment, sorted so the order is fixed. $| = 1 sends each print
  // at once, which keeps the line from standard error behind those from standard output.
  dir.Write("t.pl",
            "$| = 1; print \"ENV:\", join(',', map {\"$_=$ENV{$_}\"} sort keys %ENV), \"\\n\";\n"
            "print \"IN:\", <STDIN> // '', \"\\n\"; print STDERR \"err\\n\";\n");
  history::Entry e;
  e.kind = history::Kind::Run;
  e.strCommandLine = "perl -w \"" + dir.File("t.pl") + "\"";
  e.strDirectory = dir.Path().string();
  // The variables take 19 + 1 and 11 + 1 bytes; the length 33 adds the literal's own terminating
  // NUL, so the block ends in two NULs.
  e.environment = std::string("REQUEST_METHOD=POST\0X_Q=it's $x\0", 33);
  e.strMethod = "POST";
  e.strStream = "a=1&b=%27";
  // The output lists exactly two variables, so the command must drop what bash inherited, such as
  // PATH. RunBash reads standard output only, so "err" appears here because the command joins
  // standard error to it.
  EXPECT_EQ(RunBash(dir, history::RunCommandLine(e)),
            "ENV:REQUEST_METHOD=POST,X_Q=it's $x\nIN:a=1&b=%27\nerr\n");
  // A GET's stream went as the query, never on standard input.
  e.strMethod = "GET";
  EXPECT_EQ(RunBash(dir, history::RunCommandLine(e)),
            "ENV:REQUEST_METHOD=POST,X_Q=it's $x\nIN:\nerr\n");
}

TEST(ShellCommand, ACurlCommandNamesTheMethodHeadersBodyAndAddress) {
  history::Entry e;
  e.kind = history::Kind::Request;
  e.strMethod = "POST";
  e.strOption = "a=1&b='2'";
  e.nConnectPort = 8080;
  e.strRequestHeaders =
      "POST /cgi-bin/t.cgi?x=1 HTTP/1.1\r\nHost: localhost\r\nAccept: */*\r\nX-Empty:\r\n\r\n";
  // Host is left out as a header because the address already names it. The address stays without a
  // port while --connect-to leads the connection to 8080, so the Host that curl sends matches the
  // recorded one. "X-Empty;" is curl's way to send a header without a value, and a quote inside
  // the body becomes '\''.
  EXPECT_EQ(history::CurlCommand(e),
            "curl -sS --path-as-is --noproxy '*' -X 'POST' -H 'Accept: */*' -H 'X-Empty;' "
            "--data-binary 'a=1&b='\\''2'\\''' --connect-to ':::8080' "
            "'http://localhost/cgi-bin/t.cgi?x=1'");
}

TEST(ShellCommand, SentHeaderFindsAHeaderOfTheBlockWithoutCase) {
  const std::string block =
      "POST /t HTTP/1.1\r\nHost: x\r\ncontent-type: multipart/form-data; boundary=b\r\n"
      "X-Empty:\r\n\r\nContent-Type: not/a-header\r\n";
  // The block spells the name in lower case and must still match. The second Content-Type stands
  // after the blank line, so it belongs to the body and must not be found.
  EXPECT_EQ(history::SentHeader(block, "Content-Type"), "multipart/form-data; boundary=b");
  EXPECT_EQ(history::SentHeader(block, "X-Empty"), "");
  EXPECT_EQ(history::SentHeader(block, "Content"), "");  // a name's start is no name
  EXPECT_EQ(history::SentHeader("", "Host"), "");
}

}  // namespace
