/*
 * Checks how an HTTP answer, the script file behind it and the server's error log are turned into
 * an explanation for the user. Real script files with chosen modes and line ends are laid below a
 * temporary root, while the log's lines are passed in as plain data. A table then fills one set of
 * facts per case, runs the diagnosis and compares a short line and a longer detail. The last test
 * covers the path check that decides whether a script belongs to the root, links included.
 */
#include "net/AnswerDiagnosis.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "res/Texts.h"
#include "support/TempDir.h"

namespace {

using res::TextId;

// Expected texts come from the same table as the program's, so rewording a message does not break
// the tests; they check which message is chosen and what is put into it.
std::string T(TextId id) { return res::Text(id); }
std::string F(TextId id, const std::string& a) { return res::Format(T(id), a); }

constexpr const char* kTyped = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
// 28 is the length of "Content-Type: text/plain\nok\n", the script's whole output in the first
// case without a type: the header it meant to send was counted as body.
constexpr const char* kUntyped = "HTTP/1.1 200 OK\r\nContent-Length: 28\r\n\r\n";
constexpr const char* k500 = "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n";

TEST(AnswerDiagnosis, SaysWhyAnAnswerFailed) {
  test::TempDir dir;
  const std::string root = (dir.Path() / "www").string();
  std::filesystem::create_directories(root);
  // Writes a script below the root and sets its mode afterwards with chmod, which the umask does
  // not narrow, so the execute bits are exactly those asked for.
  auto script = [&](const std::string& name, const std::string& bytes, mode_t mode) {
    const std::string path = root + "/" + name;
    dir.Write("www/" + name, bytes);
    chmod(path.c_str(), mode);
    return path;
  };
  const std::string good = script("good.cgi", "#!/usr/bin/perl\nprint 1;\n", 0755);
  const std::string plain = script("plain.cgi", "#!/usr/bin/perl\nprint 1;\n", 0644);
  // With CR LF line ends the interpreter's name in the #! line ends in a CR. The system then looks
  // for a file of that name, hence "No such file or directory" in the case below although the
  // script exists.
  const std::string cr = script("cr.cgi", "#!/usr/bin/perl\r\nprint 1;\r\n", 0755);
  const std::string outside = dir.Write("elsewhere.cgi", "#!/usr/bin/perl\n");
  // Only a path: the log is never written here, since DiagnoseAnswer gets its lines through
  // logLines and uses the path for the text about a silent log.
  const std::string log = dir.File("error.log");
  // line is the single sentence shown first, detail the fuller text. Log lines take the line when
  // there are any, even if the file has a fault too. With no log named, the file's fault takes it,
  // and the detail then adds that the log is unset.
  struct Case {
    const char* name;
    int code;
    std::string headers, body, script;
    bool logNamed;
    std::vector<std::string> logLines;
    std::string line, detail;
  } cases[] = {
      {"a 200 with a type", 200, kTyped, "ok\n", good, false, {}, "", ""},
      {"a 500, no log named",
       500,
       k500,
       "<html>",
       good,
       false,
       {},
       T(TextId::DiagErrorLogUnset),
       T(TextId::DiagErrorLogUnset)},
      {"a 500, the log's lines, the last one first",
       500,
       k500,
       "<html>",
       good,
       true,
       {"boom at /www/good.cgi line 2.", "(mod_cgi.c.1) cgi died"},
       F(TextId::DiagErrorLog, "(mod_cgi.c.1) cgi died"),
       T(TextId::DiagErrorLogLines) +
           "\r\nboom at /www/good.cgi line 2.\r\n(mod_cgi.c.1) cgi died"},
      {"a 500, the log silent",
       500,
       k500,
       "",
       good,
       true,
       {},
       F(TextId::DiagErrorLogQuiet, log),
       F(TextId::DiagErrorLogQuiet, log)},
      {"a 502 of a file without the execute bit, no log named",
       502,
       k500,
       "",
       plain,
       false,
       {},
       T(TextId::DiagNotExecutable),
       T(TextId::DiagNotExecutable) + "\r\n" + T(TextId::DiagErrorLogUnset)},
      {"a 500 of a #! line with CR: the log's word first, the file's in the detail",
       500,
       k500,
       "",
       cr,
       true,
       {"/www/cr.cgi: No such file or directory"},
       F(TextId::DiagErrorLog, "/www/cr.cgi: No such file or directory"),
       T(TextId::DiagShebangCr) + "\r\n" + T(TextId::DiagErrorLogLines) +
           "\r\n/www/cr.cgi: No such file or directory"},
      {"a 404 of a script outside the root",
       404,
       k500,
       "",
       outside,
       false,
       {},
       F(TextId::DiagOutsideRoot, root),
       ""},
      {"a 404 of a script inside the root", 404, k500, "", good, false, {}, "", ""},
      {"a 200 without a type: the output as the body, no blank line",
       200,
       kUntyped,
       "Content-Type: text/plain\nok\n",
       good,
       false,
       {},
       res::Format(T(TextId::DiagNoBlankLine), "2", "ok", "", ""),
       T(TextId::DiagAsBody) + "\r\n" + T(TextId::DiagOutputStart) +
           "\r\nContent-Type: text/plain\r\nok"},
      {"a 200 without a type whose body is plain text",
       200,
       kUntyped,
       "hello\n",
       good,
       false,
       {},
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Root and log path are the same in every case; bLogNamed decides whether a log counts as set.
    // That is how "no log named" and "the log silent" differ though both have no lines.
    net::AnswerFacts facts;
    facts.nCode = c.code;
    facts.headers = c.headers;
    facts.body = c.body;
    facts.strScriptPath = c.script;
    facts.strRootDir = root;
    facts.bLogNamed = c.logNamed;
    facts.strLogPath = log;
    facts.logLines = c.logLines;
    // A fresh report for each case, so text left from the case before cannot pass for a result.
    editor::StripReport report;
    net::DiagnoseAnswer(facts, report);
    EXPECT_EQ(report.strDiagnosis, c.line);
    EXPECT_EQ(report.strDiagnosisDetail, c.detail);
  }
}

TEST(AnswerDiagnosis, ARootReachedThroughALinkHoldsItsScripts) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "real");
  const std::string script = dir.Write("real/a.cgi", "");
  std::filesystem::create_directory_symlink(dir.Path() / "real", dir.Path() / "link");
  // The script and the root are compared after links are resolved, so it works whether the link is
  // in the root, as here, or in the script's path, as in the next check.
  EXPECT_TRUE(net::LiesBelowRoot(script, dir.File("link")));
  EXPECT_TRUE(net::LiesBelowRoot(dir.File("link/a.cgi"), dir.File("real")));
  EXPECT_FALSE(net::LiesBelowRoot(script, dir.File("other")));
  // "realx" begins with the letters of "real" but is another folder: a bare comparison of string
  // starts would wrongly accept it.
  EXPECT_FALSE(net::LiesBelowRoot(dir.File("realx/a.cgi"), dir.File("real")));
}

}  // namespace
