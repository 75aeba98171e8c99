/*
 * Writes small scripts into a temporary folder, sets their mode bits and compares the faults
 * CheckScriptFile finds with the expected ones. One test compares lists of fault kinds, the other
 * the detail text and a file that does not exist. The results depend on the machine: /usr/bin/perl
 * and /usr/bin/env must be there, while /usr/local/bin/perl and /opt/perl/bin/perl must not.
 */
#include "exec/ScriptFileCheck.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using Kind = exec::FileFault::Kind;

TEST(ScriptFileCheck, FindsWhatKeepsAServerFromStartingTheScript) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;
    std::vector<Kind> faults;
  } cases[] = {
      {"runnable", "#!/usr/bin/perl\nprint 1;\n", 0755, {}},
      {"runnable, a switch and CR LF after line 1", "#!/usr/bin/perl -w\nprint 1;\r\n", 0700, {}},
      {"runnable through env", "#! /usr/bin/env perl\n", 0755, {}},
      {"no execute bit", "#!/usr/bin/perl\n", 0644, {Kind::NotExecutable}},
      {"a CR after the interpreter", "#!/usr/bin/perl\r\nprint 1;\r\n", 0755, {Kind::ShebangCr}},
      {"a CR after a switch", "#!/usr/bin/perl -w\r\n", 0755, {Kind::ShebangCr}},
      {"an interpreter that is not there", "#!/usr/local/bin/perl\n", 0755, {Kind::NoInterpreter}},
      {"an interpreter that is no program", "#!/etc/passwd\n", 0755, {Kind::NoInterpreter}},
      {"not there, with a CR, and no execute bit",
       "#!/opt/perl/bin/perl\r\n",
       0600,
       {Kind::NotExecutable, Kind::ShebangCr, Kind::NoInterpreter}},
      {"no #! line", "print 1;\n", 0755, {Kind::NoShebang}},
      {"empty", "", 0755, {Kind::NoShebang}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("s" + std::to_string(n++) + ".cgi", c.bytes);
    // chmod sets the exact bits, since the umask does not apply to it.
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    std::vector<Kind> got;
    for (const exec::FileFault& f : exec::CheckScriptFile(codec::FsPath(path)))
      got.push_back(f.kind);
    EXPECT_EQ(got, c.faults);
  }
}

TEST(ScriptFileCheck, NamesTheMissingInterpreterWithoutTheCr) {
  test::TempDir dir;
  const std::string bare = dir.Write("b.cgi", "#!/opt/perl/bin/perl\r\n");
  chmod(bare.c_str(), 0755);
  const std::vector<exec::FileFault> both = exec::CheckScriptFile(codec::FsPath(bare));
  // The CR fault comes first, so the interpreter's is at index 1; the size must hold before that
  // index is read.
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].kind, Kind::NoInterpreter);
  EXPECT_EQ(both[1].strDetail, "/opt/perl/bin/perl");
  EXPECT_EQ(exec::CheckScriptFile(codec::FsPath(dir.File("gone.cgi")))[0].kind, Kind::Missing);
}

}  // namespace
