/*
 * Checks that ScriptLinesNamed picks out of perl's output the line numbers given for one script,
 * and leaves alone those of other files. A table of messages is built around a path and run for
 * three paths, two of them awkward to parse; a second test keeps the path fixed and varies how the
 * message writes the name.
 */
#include "editor/LineNumber.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/TextCodec.h"

namespace {

using editor::ScriptLinesNamed;

// What perl 5.36 prints for small broken scripts (perl -wc, and runs), as collected from it,
// with the script's path for PATH; and some lines that name the script in other ways.
struct Case {
  const char* name;
  std::string output;
  // In the order of the output, with repeats kept: a line named by two messages is expected twice,
  // as in {3, 3}.
  std::vector<int> lines;
};

std::vector<Case> Cases(const std::string& path) {
  const std::string p = path;
  return {
      {"syntax error, near",
       "syntax error at " + p +
           " line 3, near \"print\"\n"
           "Global symbol \"$x\" requires explicit package name (did you forget to declare \"my $x\"?)"
           " at " +
           p + " line 3.\n" + p + " had compilation errors.\n",
       {3, 3}},
      {"two lines named in order",
       "Global symbol \"$y\" requires explicit package name (did you forget to declare \"my $y\"?)"
       " at " +
           p +
           " line 2.\nGlobal symbol \"$z\" requires explicit package name (did you "
           "forget to declare \"my $z\"?) at " +
           p + " line 4.\n" + p + " had compilation errors.\n",
       {2, 4}},
      {"at end of line, at EOF",
       "Missing right curly or square bracket at " + p +
           " line 5, at end of line\n"
           "syntax error at " +
           p + " line 5, at EOF\n" + p + " had compilation errors.\n",
       {5, 5}},
      {"a near text over two lines",
       "syntax error at " + p + " line 2, near \"print\n}\"\nExecution of " + p +
           " aborted due to compilation errors.\n",
       {2}},
      {"message ending with a full stop",
       "Can't find string terminator '\"' anywhere before EOF at " + p + " line 2.\n",
       {2}},
      {"warning, then syntax OK",
       "Scalar value @a[0] better written as $a[0] at " + p + " line 3.\n" + p + " syntax OK\n",
       {3}},
      {"a module's error names the module; the script's line follows",
       "syntax error at Mod.pm line 2, near \"1 1\"\nCompilation failed in require at " + p +
           " line 1.\nBEGIN failed--compilation aborted at " + p + " line 1.\n",
       {1, 1}},
      {"a line of standard input after the script's",
       "Use of uninitialized value $u in concatenation (.) or string at " + p +
           " line 3, <STDIN> line 1.\n",
       {3}},
      {"a die with Japanese text", codec::Utf8ToCp932("エラーです at ") + p + " line 4.\n", {4}},
      {"in parentheses, and a stack trace",
       "\t(in cleanup) gone at " + p + " line 5.\ndeep at " + p +
           " line 2.\n"
           "\tmain::f() called at " +
           p + " line 3\n(see at " + p + " line 6)\n",
       {5, 2, 3, 6}},
      {"CR LF line ends, as the Run pane gives them back",
       "syntax error at " + p + " line 7, near \"}\"\r\n" + p + " had compilation errors.\r\n",
       {7}},
      {"other files and no line",
       "Can't locate NoSuchModule.pm in @INC (you may need to install the NoSuchModule module) "
       "at /usr/share/perl5/CGI.pm line 10.\n" +
           p + " syntax OK\nline 3 at " + p + "\nMsg: " + p + " line 9\n",
       {}},
      {"no number, zero, too large",
       "at " + p + " line x.\nat " + p + " line 0.\nat " + p + " line 99999999999.\n",
       {}},
      {"another script whose name ends like this one's",
       "syntax error at /elsewhere" + p + " line 3, near \"x\"\nsyntax error at x" + p +
           " line 4.\n",
       {}},
  };
}

TEST(ScriptLinesNamed, PerlMessagesNameTheScriptsLines) {
  for (const std::string& path :
       {std::string("/var/www/html/cgi-bin/test.cgi"),
        // Names may hold blanks, " at ", " line 5" and Japanese (CP932) bytes.
        std::string("/home/u/my at site/x line 5.cgi"),
        codec::Utf8ToCp932("/home/u/掲示板/表示.cgi")}) {
    for (const Case& c : Cases(path)) {
      // The parentheses make a std::string first, as two char pointers cannot be added. The path
      // is turned back into UTF-8 so that the trace can be read.
      SCOPED_TRACE(c.name + (" / " + codec::Cp932ToUtf8(path)));
      EXPECT_EQ(ScriptLinesNamed(c.output, path), c.lines) << c.output;
    }
  }
}

// A relative name counts from the folder of the script, /var/www/html/cgi-bin. So
// "../cgi-bin/test.cgi" leads back to the script, while "cgi-bin/test.cgi" would be in a cgi-bin
// inside it and "../test.cgi" one folder too high.
TEST(ScriptLinesNamed, NamesRelativeToTheScriptsFolder) {
  const std::string path = "/var/www/html/cgi-bin/test.cgi";
  const struct {
    const char* name;
    bool script;
  } names[] = {
      {"test.cgi", true},
      {"./test.cgi", true},
      {"../cgi-bin/test.cgi", true},
      {"sub/../test.cgi", true},
      {"/var/www/html//cgi-bin/./test.cgi", true},
      {"other.cgi", false},
      {"../test.cgi", false},
      {"cgi-bin/test.cgi", false},
      {"/test.cgi", false},
      {"", false},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    // Only the name varies; an empty one leaves two blanks between "at" and "line", which must
    // name nothing.
    const std::string out = std::string("syntax error at ") + n.name + " line 3, near \"x\"\n";
    EXPECT_EQ(ScriptLinesNamed(out, path), n.script ? std::vector<int>{3} : std::vector<int>{});
  }
  // A script without a path has no lines named.
  EXPECT_TRUE(ScriptLinesNamed("syntax error at test.cgi line 3.\n", "").empty());
}

}  // namespace
