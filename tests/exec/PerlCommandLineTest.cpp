// Which run command lines can be debugged, and the line a debug run uses.
#include "exec/PerlCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace {

using exec::CPerlCommandLine;

// Parse's result and RunsPerl must agree, and a refused line leaves ScriptPath empty. The
// program's name decides with its version suffix allowed, so perl5.36.0 counts and perlcritic does
// not. A real perl is refused too when no script follows, as with -e, or when a quote is left
// open.
TEST(PerlCommandLine, TellsWhetherTheLineRunsPerl) {
  struct Case {
    const char* line;
    bool perl;
    const char* script;
  } cases[] = {
      {"/usr/bin/perl -wc \"/var/www/a b.cgi\"", true, "/var/www/a b.cgi"},
      {"perl x.cgi", true, "x.cgi"},
      {"/opt/perl5.36.0 -T -Ilib -- x.cgi arg", true, "x.cgi"},
      {"/bin/sh \"x.cgi\"", false, ""},
      {"/usr/bin/perlcritic x.cgi", false, ""},
      {"/usr/bin/perl -e 1", false, ""},  // no script to debug
      {"/usr/bin/perl \"x.cgi", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CPerlCommandLine line;
    EXPECT_EQ(line.Parse(c.line), c.perl);
    EXPECT_EQ(line.RunsPerl(), c.perl);
    EXPECT_EQ(line.ScriptPath(), c.script);
  }
}

// The -c counts alone or inside a group such as -wc, but only where perl itself would read it as a
// switch. In -Ic the letter belongs to the folder, and after a.cgi it is the script's argument.
TEST(PerlCommandLine, TellsASyntaxCheckFromARun) {
  struct Case {
    const char* line;
    bool check;
  } cases[] = {
      {"/usr/bin/perl -wc \"/var/www/a.cgi\"", true},
      {"/usr/bin/perl -c -w a.cgi", true},
      {"/usr/bin/perl -w a.cgi", false},
      {"/usr/bin/perl -Ic a.cgi", false},          // the folder "c"
      {"/usr/bin/perl -Mstrict a.cgi -c", false},  // the script's own argument
      {"/usr/bin/perl a.cgi", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CPerlCommandLine line;
    EXPECT_TRUE(line.Parse(c.line));
    EXPECT_EQ(line.ChecksOnly(), c.check);
  }
}

// In the first case -wc loses its c and keeps w, and the #! line's -wT adds only T, since w is
// there already. A #! line that names another program, such as /bin/sh -T, adds nothing.
TEST(PerlCommandLine, DebugLineAddsTheDebuggerAndMissingShebangSwitchesAndDropsTheCheck) {
  struct Case {
    const char* run;
    const char* firstLine;
    std::vector<std::string> words;
  } cases[] = {
      {"/usr/bin/perl -wc \"/w/a b.cgi\"",
       "#!/usr/bin/perl -wT",
       {"/usr/bin/perl", "-d", "-w", "-T", "--", "/w/a b.cgi"}},
      {"/usr/bin/perl -c x.cgi", "#!/usr/local/bin/perl", {"/usr/bin/perl", "-d", "--", "x.cgi"}},
      {"perl -T -Ilib x.cgi q",
       "#!/usr/bin/env perl -T -Ilib -Iother -w",
       {"perl", "-d", "-T", "-Ilib", "-Iother", "-w", "--", "x.cgi", "q"}},
      {"perl x.cgi", "#!/bin/sh -T", {"perl", "-d", "--", "x.cgi"}},
      {"perl -Mcwd x.cgi", "", {"perl", "-d", "-Mcwd", "--", "x.cgi"}},
      {"perl \"it's.cgi\"", "#!perl -t", {"perl", "-d", "-t", "--", "it's.cgi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    CPerlCommandLine line;
    ASSERT_TRUE(line.Parse(c.run));
    std::vector<std::string> words;
    // Comparing the split words leaves the quoting style free, yet a space or an apostrophe in the
    // path must still come back intact.
    ASSERT_TRUE(platform::SplitCommandLine(line.DebugCommandLine(c.firstLine), words));
    EXPECT_EQ(words, c.words);
  }
}

}  // namespace
