#include "exec/RunRequest.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "support/TempDir.h"

namespace {

using namespace std::string_literals;

TEST(RunRequest, TrimWhite) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {" \t\r\n\v\fabc def \t\r\n\v\f", "abc def"},
      {"", ""},
      {"   ", ""},
      {" \x82\xA0 ", "\x82\xA0"},
      // Byte by byte: white space is never part of a longer character in UTF-8 or CP932.
      {" caf\xC3\xA9 \xED\x95\x9C\t", "caf\xC3\xA9 \xED\x95\x9C"},
      {"x\xFF \r\n", "x\xFF"},
      {"\xB1 ", "\xB1"},
      {"ab \x81", "ab \x81"},
  };
  for (const auto& c : cases) EXPECT_EQ(exec::TrimWhite(c.in), c.out) << c.in;
}

TEST(RunRequest, ComposeCommandLine) {
  EXPECT_EQ(exec::ComposeCommandLine(codec::FsPath("/var/www/html/a.cgi"), "/usr/bin/perl -wc"),
            "/usr/bin/perl -wc \"/var/www/html/a.cgi\"");
  // The command is trimmed, the path never; every \ " $ ` byte is escaped, whatever the byte
  // before it (a name's bytes need not be UTF-8).
  EXPECT_EQ(exec::ComposeCommandLine(codec::FsPath("/srv/caf\xC3\xA9 \x95\x5C\x83\x60.cgi"),
                                     "  perl -w  "),
            "perl -w \"/srv/caf\xC3\xA9 \x95\\\x5C\x83\\`.cgi\"");
  EXPECT_EQ(exec::ComposeCommandLine(codec::FsPath("/d/x\" \"y.cgi"), "sh"),
            "sh \"/d/x\\\" \\\"y.cgi\"");
  EXPECT_EQ(exec::ComposeCommandLine(codec::FsPath("/d/a\\$`b "), "sh"), "sh \"/d/a\\\\\\$\\`b \"");
  EXPECT_EQ(exec::ComposeCommandLine(codec::FsPath(""), "/usr/bin/perl -wc"), "");
  EXPECT_EQ(exec::ComposeCommandLine(codec::FsPath("/a.cgi"), ""), "");
}

// The program splits the line into words: the last one must be the path itself, byte for byte.
TEST(RunRequest, CommandLineSplitsBackIntoThePath) {
  const std::string paths[] = {
      "/d/x\" \"y.cgi",
      "/d/a\\b.cgi",
      "/d/end\\",
      "/d/$HOME.cgi",
      "/d/a`id`.cgi",
      "/d/trail.cgi  ",
      " /d/lead",
      "/d/-e.cgi",
      "/d/two  spaces.cgi",
      "/d/\\\"\\\"",
      "/d/'q'.cgi",
      "/d/\x95\x5C\x83\x60\"\x83\x5C.cgi",
      "/d/caf\xC3\xA9\\\xED\x95\x9C.cgi",
      "/d/x\xFF\"\xC3.cgi",
      "/d/\x81\"",
      "/d/\xF0\x9F\x98\x80$x",
  };
  for (const std::string& path : paths) {
    const std::string line = exec::ComposeCommandLine(codec::FsPath(path), " /usr/bin/perl -wc ");
    std::vector<std::string> words;
    ASSERT_TRUE(platform::SplitCommandLine(line, words)) << line;
    EXPECT_EQ(words, (std::vector<std::string>{"/usr/bin/perl", "-wc", path})) << line;
  }
}

// The real process gets exactly the script's path, never a neighbour named like a piece of it.
TEST(RunRequest, ProcessGetsExactlyTheScriptPath) {
  test::TempDir dir;
  const std::string kReport = "printf %s \"$0\" > got\n";
  dir.Write("x", "printf decoy > got\n");
  dir.Write("trail.cgi", "printf decoy > got\n");
  const std::string names[] = {
      "x\" \"y.cgi",
      "a\\b.cgi",
      "end\\",
      "$HOME.cgi",
      "a`printf decoy > got`.cgi",
      "trail.cgi ",
      "-e.cgi",
      "two  spaces.cgi",
      "\xE8\xA1\xA8\xE7\xA4\xBA\xE3\x83\x81 \xE3\x82\xBD.cgi",  // 表示チ ソ
      "caf\xC3\xA9.cgi",
      "\xED\x95\x9C\xEA\xB8\x80.cgi",
      "x\xFF.cgi",
      "\x95\x5C$.cgi",
  };
  const platform::CUniqueFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(null.IsOpen());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = dir.Write(name, kReport);
    std::filesystem::remove(dir.File("got"));
    platform::CProcess process;
    ASSERT_TRUE(process.Spawn(exec::ComposeCommandLine(codec::FsPath(path), "/bin/sh"),
                              exec::BuildEnvironmentBlock("GET", ""),
                              exec::ScriptFolder(codec::FsPath(path)).Bytes(), null.Get(),
                              null.Get()));
    const int status = process.Reap();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(test::TempDir::Read(dir.File("got")), path);
  }
}

TEST(RunRequest, EncodeStream) {
  struct Case {
    std::string stream;
    int charSet;
    std::string out;
  } cases[] = {
      {"a=1\r\nb=2", 4, "a=1&b=2"}, {"x=a b&c", 3, "x=a%20b%26c"},
      {"a=1\r\n", 4, "a=1&"},       {"a=1\nb=2\r", 4, "a=1%0Ab=2%0D"},
      {"\x82\xA0", 3, "%82%A0"},    {"\x82\xA0", 4, "%82%A0"},
      {"\x82\xA0", 2, "%A4%A2"},    {"n=\x82", 2, "n=%82"},  // a lead byte at the very end stays
      {"\xB1=1", 2, "%8E%B1=1"},  // half-width katakana, one byte in the pane
      {"\xB1=1", 3, "%B1=1"},       {"", 2, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(
        exec::EncodeStream(codec::ScriptText(c.stream, static_cast<codec::CharSet>(c.charSet))),
        c.out)
        << c.stream;
}

TEST(RunRequest, EnvironmentBlock) {
  EXPECT_EQ(exec::BuildEnvironmentBlock("POST", "a=1&b=2"),
            "CONTENT_LENGTH=7\0CONTENT_TYPE=application/x-www-form-urlencoded\0"
            "REQUEST_METHOD=POST\0\0"s);
  EXPECT_EQ(exec::BuildEnvironmentBlock("GET", "a=1&b=2"),
            "CONTENT_TYPE=application/x-www-form-urlencoded\0REQUEST_METHOD=GET\0"
            "QUERY_STRING=a=1&b=2\0\0"s);
  EXPECT_EQ(exec::BuildEnvironmentBlock("POST", ""),
            "CONTENT_LENGTH=0\0CONTENT_TYPE=application/x-www-form-urlencoded\0"
            "REQUEST_METHOD=POST\0\0"s);
  // The method is compared exactly.
  EXPECT_EQ(exec::BuildEnvironmentBlock("post", "x"),
            "CONTENT_TYPE=application/x-www-form-urlencoded\0REQUEST_METHOD=post\0\0"s);
}

TEST(RunRequest, ScriptFolder) {
  struct Case {
    std::string path, folder;
  } cases[] = {
      {"/var/www/html/a.cgi", "/var/www/html"},
      {"/a.cgi", "/"},
      {"a.cgi", "a.cgi"},
      {"dir/a.cgi", "dir"},
      {"/srv/\x95\x5C/a.cgi", "/srv/\x95\x5C"},
      {"/srv/caf\xC3\xA9/x\xFF.cgi", "/srv/caf\xC3\xA9"},
      {"/dir/x\x81/y", "/dir/x\x81"},  // a name's bytes: '/' always separates
  };
  for (const auto& c : cases)
    EXPECT_EQ(exec::ScriptFolder(codec::FsPath(c.path)).Bytes(), c.folder) << c.path;
}

}  // namespace

namespace {

TEST(RunRequest, AddedEntriesFollowOrTakeThePlaceOfTheirName) {
  EXPECT_EQ(exec::BuildEnvironmentBlock("GET", "a=1", {}),
            exec::BuildEnvironmentBlock("GET", "a=1"));
  EXPECT_EQ(exec::BuildEnvironmentBlock("GET", "a=1",
                                        {{"PATH", "/bin"}, {"QUERY_STRING", "b=2"}, {"X", ""}}),
            "CONTENT_TYPE=application/x-www-form-urlencoded\0REQUEST_METHOD=GET\0"
            "QUERY_STRING=b=2\0PATH=/bin\0X=\0\0"s);
}

// What a server gives: the names in this order, the values from the address, the root and the
// method. Whatever lighttpd itself gives is compared in the workspace's request tests.
TEST(RunRequest, ServerVariables) {
  using V = std::vector<exec::EnvEntry>;
  const std::string version = "Morvane/2.45";
  exec::ServerRequestView view;
  view.strHost = "LocalHost:8080";
  view.strTarget = "my%20dir/%E6%97%A5.cgi";
  view.strRootDir = " /srv/www// ";
  view.strScriptPath = codec::FsPath("/srv/www/my dir/\xE6\x97\xA5.cgi");
  view.strSearchPath = "/usr/bin:/bin";
  // GET: no body, so no length and type; the stream is the query.
  EXPECT_EQ(exec::ServerVariables(view, "GET", "a=1&b=2"),
            (V{{"REQUEST_METHOD", "GET"},
               {"QUERY_STRING", "a=1&b=2"},
               {"GATEWAY_INTERFACE", "CGI/1.1"},
               {"SERVER_PROTOCOL", "HTTP/1.1"},
               {"SERVER_SOFTWARE", version},
               {"SERVER_NAME", "localhost"},
               {"SERVER_PORT", "80"},
               {"SCRIPT_NAME", "/my dir/\xE6\x97\xA5.cgi"},
               {"SCRIPT_FILENAME", "/srv/www/my dir/\xE6\x97\xA5.cgi"},
               {"DOCUMENT_ROOT", "/srv/www"},
               {"REQUEST_URI", "/my%20dir/%E6%97%A5.cgi?a=1&b=2"},
               {"REMOTE_ADDR", "127.0.0.1"},
               {"HTTP_HOST", "localhost:8080"},
               {"REDIRECT_STATUS", "200"},
               {"PATH", "/usr/bin:/bin"}}));
  // POST: the body's length and type; the query is the address's own, empty when it has none.
  view = {"127.0.0.1", "cgi-bin/t.cgi?x=%41", "/srv/www", codec::FsPath("/srv/www/cgi-bin/t.cgi"),
          ""};
  V post = exec::ServerVariables(view, "POST", "a=1");
  ASSERT_EQ(post.size(), 16u);  // no PATH of ours to pass
  EXPECT_EQ(post[0], (exec::EnvEntry{"CONTENT_LENGTH", "3"}));
  EXPECT_EQ(post[1], (exec::EnvEntry{"CONTENT_TYPE", "application/x-www-form-urlencoded"}));
  EXPECT_EQ(post[3], (exec::EnvEntry{"QUERY_STRING", "x=%41"}));
  EXPECT_EQ(post[7], (exec::EnvEntry{"SERVER_NAME", "127.0.0.1"}));
  EXPECT_EQ(post[9], (exec::EnvEntry{"SCRIPT_NAME", "/cgi-bin/t.cgi"}));
  EXPECT_EQ(post[12], (exec::EnvEntry{"REQUEST_URI", "/cgi-bin/t.cgi?x=%41"}));
  view.strTarget = "cgi-bin/t.cgi";
  EXPECT_EQ(exec::ServerVariables(view, "POST", "a=1")[3], (exec::EnvEntry{"QUERY_STRING", ""}));
  // GET: the stream joins a query the address has, as the browser sends it.
  struct Query {
    std::string target, encoded, query, uri;
  } queries[] = {
      {"t.cgi", "a=1", "a=1", "/t.cgi?a=1"},
      {"t.cgi", "", "", "/t.cgi?"},
      {"t.cgi?x=%41", "a=1", "x=%41&a=1", "/t.cgi?x=%41&a=1"},
      {"t.cgi?x=1&", "a=1", "x=1&a=1", "/t.cgi?x=1&a=1"},
      {"t.cgi?", "a=1", "a=1", "/t.cgi?a=1"},
      {"t.cgi?x=1", "", "x=1", "/t.cgi?x=1"},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.target + " " + q.encoded);
    view.strTarget = q.target;
    const V get = exec::ServerVariables(view, "GET", q.encoded);
    EXPECT_EQ(get[1], (exec::EnvEntry{"QUERY_STRING", q.query}));
    EXPECT_EQ(get[10], (exec::EnvEntry{"REQUEST_URI", q.uri}));
  }
  // No address (the script lies outside the root): only what needs none.
  view = {"", "", "/srv/www", codec::FsPath("/home/u/\xE6\x97\xA5.cgi"), "/bin"};
  EXPECT_EQ(exec::ServerVariables(view, "GET", ""),
            (V{{"REQUEST_METHOD", "GET"},
               {"QUERY_STRING", ""},
               {"GATEWAY_INTERFACE", "CGI/1.1"},
               {"SERVER_PROTOCOL", "HTTP/1.1"},
               {"SERVER_SOFTWARE", version},
               {"SERVER_PORT", "80"},
               {"SCRIPT_FILENAME", "/home/u/\xE6\x97\xA5.cgi"},
               {"DOCUMENT_ROOT", "/srv/www"},
               {"REMOTE_ADDR", "127.0.0.1"},
               {"REDIRECT_STATUS", "200"},
               {"PATH", "/bin"}}));
}

// An address that goes on past the script's name: the script's part is its name, the rest its
// path info, decoded, and that path below the root translated; a path that names another
// file, or only begins like the script's name, is the script's name whole.
TEST(RunRequest, ThePathAfterTheScriptsNameIsItsPathInfo) {
  struct Case {
    std::string target, scriptName, pathInfo;
  } cases[] = {
      {"cgi-bin/t.cgi", "/cgi-bin/t.cgi", ""},
      {"cgi-bin/t.cgi/extra/p%20x", "/cgi-bin/t.cgi", "/extra/p x"},
      {"cgi-bin/t.cgi/%E6%97%A5?q=1", "/cgi-bin/t.cgi", "/\xE6\x97\xA5"},
      {"cgi-bin/t.cgi/", "/cgi-bin/t.cgi", "/"},
      {"cgi-bin/t.cgix/a", "/cgi-bin/t.cgix/a", ""},
      {"cgi-bin/other.cgi/a", "/cgi-bin/other.cgi/a", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const exec::ServerRequestView view{"localhost", c.target, "/srv/www/",
                                       codec::FsPath("/srv/www/cgi-bin/t.cgi"), ""};
    std::map<std::string, std::string> vars;
    for (const exec::EnvEntry& e : exec::ServerVariables(view, "GET", ""))
      vars[e.strName] = e.strValue;
    EXPECT_EQ(vars["SCRIPT_NAME"], c.scriptName);
    EXPECT_EQ(vars["SCRIPT_FILENAME"], "/srv/www" + c.scriptName);
    EXPECT_EQ(vars.count("PATH_INFO"), c.pathInfo.empty() ? 0u : 1u);
    EXPECT_EQ(vars.count("PATH_TRANSLATED"), c.pathInfo.empty() ? 0u : 1u);
    if (c.pathInfo.empty()) continue;
    EXPECT_EQ(vars["PATH_INFO"], c.pathInfo);
    EXPECT_EQ(vars["PATH_TRANSLATED"], "/srv/www" + c.pathInfo);
  }
}

}  // namespace
