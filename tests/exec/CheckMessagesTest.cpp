// perl's own messages read back as errors and warnings on lines: each case runs the real perl
// -c over a script on standard input, as the check while typing does.
#include "exec/CheckMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using exec::CheckMessage;
using exec::ParseCheckMessages;

// perl -c's standard error for `script`, run in `folder`.
std::string PerlCheck(const std::string& script, const std::string& switches,
                      const test::TempDir& folder) {
  const std::string path = folder.Write("script.in", script);
  // The order of the redirections matters: 2>&1 first points standard error at popen's pipe, then
  // standard output alone goes to /dev/null. Reading the script from standard input makes perl
  // call it "-" in its messages, and the cd lets a relative "use lib 'lib'" find the test's
  // folder.
  const std::string command = "cd '" + folder.Path().string() + "' && perl -c " + switches +
                              " - < '" + path + "' 2>&1 >/dev/null";
  std::string out;
  // The exit status is left aside, since perl -c fails by design for the broken scripts and only
  // its messages count. If popen fails, the result is an empty string.
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// What a case compares of a message: its place and its kind, with "-" as the file for the script
// on standard input.
struct Expected {
  std::string file;
  int line;
  bool error;
};

// Keeps the order of the messages and drops their text, so the table does not depend on perl's
// wording.
std::vector<Expected> Places(const std::vector<CheckMessage>& messages) {
  std::vector<Expected> out;
  for (const CheckMessage& m : messages) out.push_back({m.strFile, m.nLine, m.bError});
  return out;
}

// EXPECT_EQ on two vectors of Expected compares their elements with this.
bool operator==(const Expected& a, const Expected& b) {
  return a.file == b.file && a.line == b.line && a.error == b.error;
}

// GoogleTest finds this by the type's namespace and prints "-:2 error" for a mismatch instead of
// the object's raw bytes.
void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.file << ":" << e.line << (e.error ? " error" : " warning");
}

TEST(CheckMessages, RealPerlOutputsGiveTheirLinesAndKinds) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.Path() / "lib");
  dir.Write("lib/Bad.pm", "package Bad;\nsub f {\n1;\n");
  struct Case {
    const char* name;
    std::string script;
    std::string switches;
    std::vector<Expected> expected;
  } cases[] = {
      {"clean", "print 1;\n", "-w", {}},
      {"missing semicolon", "my $x = 1\nprint $x;\n", "", {{"-", 2, true}}},
      {"strict", "use strict;\n$y = 2;\n", "", {{"-", 2, true}}},
      {"warnings only",
       "my $x = 1;\n$x == 2;\nprint $z;\n",
       "-w",
       {{"-", 2, false}, {"-", 3, false}}},
      {"tail at end of line", "if (1) {\nprint 1;\n", "", {{"-", 2, true}, {"-", 2, true}}},
      {"near text over two lines", "foo() \nbar();\n", "", {{"-", 1, false}, {"-", 2, true}}},
      {"filehandle tail",
       "BEGIN { open(G, '<', '/etc/hostname'); my $m = <G>; warn 'w' }\n",
       "",
       {{"-", 1, false}}},
      {"module not found", "use Nope::Nowhere;\n", "", {{"-", 1, true}, {"-", 1, true}}},
      {"error in a module",
       "use lib 'lib';\nuse Bad;\n",
       "",
       {{"lib/Bad.pm", 3, true}, {"lib/Bad.pm", 3, true}, {"-", 2, true}, {"-", 2, true}}},
      {"taint on the #! line alone", "#!/usr/bin/perl -T\nprint 1;\n", "", {{"-", 1, true}}},
      {"unfinished string", "print \"abc\nxyz;\n", "", {{"-", 1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = PerlCheck(c.script, c.switches, dir);
    // A failed case shows perl's raw output next to its name.
    SCOPED_TRACE(output);
    EXPECT_EQ(Places(ParseCheckMessages(output)), c.expected);
  }
}

TEST(CheckMessages, ContinuationLinesStayWithTheirMessage) {
  // The near text goes on over the next lines, and a hint follows the message it explains.
  const auto messages = ParseCheckMessages(
      "Scalar found where operator expected at - line 1, near \"$a $b\"\n"
      "\t(Missing operator before $b?)\n"
      "syntax error at - line 2, near \") \n"
      "bar at - line 9\"\n"
      "- had compilation errors.\n");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].strText,
            "Scalar found where operator expected at - line 1, near \"$a $b\"\n"
            "\t(Missing operator before $b?)");
  EXPECT_FALSE(messages[0].bError);
  EXPECT_EQ(messages[1].nLine, 2);
  EXPECT_TRUE(messages[1].bError);
  EXPECT_EQ(messages[1].strText, "syntax error at - line 2, near \") \nbar at - line 9\"");
}

TEST(CheckMessages, CrLfLineEndsAreNoPartOfTheText) {
  const auto messages = ParseCheckMessages("syntax error at - line 3, near \"x\"\r\n");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].nLine, 3);
  EXPECT_EQ(messages[0].strText, "syntax error at - line 3, near \"x\"");
}

}  // namespace
