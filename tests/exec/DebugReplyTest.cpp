// Reading the debugger's answers: its prompt, where the script stands, the stack.
#include "exec/DebugReply.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using exec::DebugFrame;
using exec::DebugLocation;

TEST(DebugReply, FindsThePromptOnlyAtTheEndOfALine) {
  struct Case {
    const char* buffer;
    // Where the prompt begins, counting its leading spaces and a bracketed process list as part of
    // it: "a=1\n" takes bytes 0 to 3, so the prompt after it starts at 4.
    size_t start;
  } cases[] = {
      {"  DB<1> ", 0},
      {"a=1\n  DB<12> ", 4},
      {"x\n[100->101]  DB<3> ", 2},
      {"x\n  DB<<4>> ", 2},
      {"  DB<1>", std::string::npos},       // not all there yet
      {"print DB<1> ", std::string::npos},  // inside a line
      {"  DB<> ", std::string::npos},
      {"  DB<1> x", std::string::npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    EXPECT_EQ(exec::PromptStart(c.buffer), c.start);
  }
}

TEST(DebugReply, ReadsTheLastLocationOfAnAnswer) {
  struct Case {
    const char* answer;
    bool found;
    DebugLocation where;
  } cases[] = {
      {"main::(t.pl:3):\tmy $x = 1;\n", true, {"main", "", "t.pl", 3}},
      {"main::(/a/long (1).cgi:12):\n12:\tx();\n", true, {"main", "", "/a/long (1).cgi", 12}},
      {"x\nFoo::Bar::baz(lib/Foo/Bar.pm:40):\tmy $s;\n",
       true,
       {"Foo::Bar", "baz", "lib/Foo/Bar.pm", 40}},
      {"main::CODE(0x55aa)(t.pl:7):\t1;\n", true, {"main", "CODE(0x55aa)", "t.pl", 7}},
      {"main::((eval 5)[t.pl:3]:1):\t1;\n", true, {"main", "", "(eval 5)[t.pl:3]", 1}},
      {"main::(a.pl:1):\t1;\nmain::f(a.pl:9):\t2;\n", true, {"main", "f", "a.pl", 9}},
      {"list context return from main::foo:\n0  6\n", false, {}},
      {"p main::(t.pl:3):\n", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    DebugLocation where;
    EXPECT_EQ(exec::ParseLocation(c.answer, where), c.found);
    // Compared on a miss too: the location must then still equal a default one.
    EXPECT_EQ(where, c.where);
  }
}

TEST(DebugReply, StackPutsEachCallerAtTheLineItCalledFrom) {
  const DebugLocation here{"main", "inner", "t.pl", 3};
  const std::string answer =
      "@ = DB::DB called from file 't.pl' line 3\n"
      "$ = main::inner('a b', 2) called from file 't.pl' line 7\n"
      ". = main::outer() called from file 'run (x).pl' line 12\n";
  const std::vector<DebugFrame> expected = {
      {"t.pl", 3, "main::inner"}, {"t.pl", 7, "main::outer"}, {"run (x).pl", 12, ""}};
  EXPECT_EQ(exec::ParseStack(answer, here), expected);
  // Without any rows the current location alone still makes one frame.
  EXPECT_EQ(exec::ParseStack("", {"main", "", "t.pl", 1}),
            (std::vector<DebugFrame>{{"t.pl", 1, ""}}));
}

}  // namespace
