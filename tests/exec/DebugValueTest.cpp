// Reading perl's dumps into trees: the dumps below are perl 5.36's own answers to "x" and "y",
// and one is taken from the real debugger to keep the table honest for the perl installed.
#include "exec/DebugValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/DebugSession.h"
#include "exec/RunRequest.h"
#include "support/TempDir.h"

namespace {

using exec::DebugValue;
using Kind = DebugValue::Kind;

// One line per node: indent, name, the value's kind and the value.
void Flatten(const DebugValue& v, int depth, std::string& out) {
  // The letter is picked by the enumerator's numeric value, so this array has to keep the order of
  // Kind and grow with it; a fifth kind would index past its end. The expected trees below show
  // quoted text as B, bare words and numbers as L, text with wide characters as U and a list as
  // '('.
  const char kinds[] = {'L', 'B', 'U', '('};
  // An empty value still leaves the blank after its letter, hence "%h ( " in the expected trees. A
  // line feed inside a name or value is written raw, so its second half starts at column 0.
  out += std::string(static_cast<size_t>(depth) * 2, ' ') + v.strName + " " +
         kinds[static_cast<int>(v.kind)] + " " + v.strValue + "\n";
  // Children follow their parent directly, one level deeper, so order and nesting both show in the
  // text.
  for (const DebugValue& c : v.children) Flatten(c, depth + 1, out);
}

std::string Flat(const std::vector<DebugValue>& values) {
  std::string out;
  for (const DebugValue& v : values) Flatten(v, 0, out);
  return out;
}

// Each dump is parsed and flattened again, so one string comparison checks names, kinds, values,
// order and depth together. "empty array" and "empty hash" lines must leave a node without
// children.
TEST(DebugValue, ReadsNestedDumpsIntoTrees) {
  struct Case {
    const char* what;
    // Some literals are split after a hex escape, as in "\xe9" "b'", because C++ would otherwise
    // take the following b as another hex digit.
    const char* dump;
    // Depth here counts nesting, not the dump's columns: under 'rr' the arrows stand at columns 6
    // and 12, yet the second is just one level below the first.
    const char* tree;
  } cases[] = {
      {"scalars of x", "0  'abc'\n1  3.14\n2  undef\n3  '-5'\n",
       "0 B abc\n1 L 3.14\n2 L undef\n3 B -5\n"},
      {"an array with a nested array and an empty hash",
       "0  1\n1  'two'\n2  ARRAY(0x555c34afbc50)\n   0  3\n   1  4\n3  HASH(0x555c34d921c0)\n"
       "     empty hash\n",
       "0 L 1\n1 B two\n2 L ARRAY(0x555c34afbc50)\n  0 L 3\n  1 L 4\n3 L HASH(0x555c34d921c0)\n"},
      {"a hash of references of every kind",
       "0  HASH(0x1)\n   'c' => CODE(0x2)\n      -> &main::__ANON__[t.pl:5] in t.pl:5-5\n"
       "   'e' => ARRAY(0x3)\n        empty array\n   'n' => undef\n"
       "   'o' => Foo=HASH(0x4)\n      'a' => 1\n   'r' => SCALAR(0x5)\n      -> 'x'\n"
       "   'rr' => REF(0x6)\n      -> SCALAR(0x7)\n            -> 1\n",
       "0 L HASH(0x1)\n  c L CODE(0x2)\n    -> L &main::__ANON__[t.pl:5] in t.pl:5-5\n"
       "  e L ARRAY(0x3)\n  n L undef\n  o L Foo=HASH(0x4)\n    a L 1\n  r L SCALAR(0x5)\n"
       "    -> B x\n  rr L REF(0x6)\n    -> L SCALAR(0x7)\n      -> L 1\n"},
      {"keys bare, escaped, over two lines, in high bytes",
       "0  HASH(0x1)\n   1 => 'a'\n   'it\\'s' => 'q\\'\\\\'\n   'x\ny' => 3\n"
       "   \"\x82\xa0\" => 2\n",
       "0 L HASH(0x1)\n  1 B a\n  it's B q'\\\n  x\ny L 3\n  \x82\xa0 L 2\n"},
      {"a string over two lines", "0  'a\nb'\n", "0 B a\nb\n"},
      {"double quotes and control characters", "0  \"a\\cIb\\$c\\@d\\\"e\\\\\"\n",
       "0 B a\tb$c@d\"e\\\n"},
      {"a Shift-JIS trail byte that perl took for a backslash", "0  \"\x83\\\\\"\n",
       "0 B \x83\\\n"},
      {"characters beyond 0xFF",
       "0  '\\x{3042}\xe9"
       "b'\n",
       "0 U \xe3\x81\x82\xc3\xa9"
       "b\n"},
      {"a reference seen before and a glob",
       "0  ARRAY(0x1)\n   0  ARRAY(0x2)\n      0  1\n   1  ARRAY(0x2)\n      -> REUSED_ADDRESS\n"
       "1  GLOB(0x3)\n   -> *main::STDOUT\n         FileHandle({*main::STDOUT}) => fileno(1)\n",
       "0 L ARRAY(0x1)\n  0 L ARRAY(0x2)\n    0 L 1\n  1 L ARRAY(0x2)\n    -> L REUSED_ADDRESS\n"
       "1 L GLOB(0x3)\n  -> L *main::STDOUT\n    FileHandle({*main::STDOUT}) L fileno(1)\n"},
      {"the lexicals of y",
       "$nl = 'a\nb'\n$s = 'abc'\n%h = (\n   'k' => 'v'\n   'e' => ARRAY(0x1)\n"
       "        empty array\n)\n@a = (\n   0  1\n   1  HASH(0x2)\n      'z' => 0\n)\n"
       "$obj = My::Class=ARRAY(0x3)\n     empty array\n",
       "$nl B a\nb\n$s B abc\n%h ( \n  k B v\n  e L ARRAY(0x1)\n@a ( \n  0 L 1\n"
       "  1 L HASH(0x2)\n    z L 0\n$obj L My::Class=ARRAY(0x3)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Flat(exec::ParseDebugValues(c.dump)), c.tree);
  }
}

// One value loses its index, so its name is empty and the line starts with a blank. Two values
// become children 0 and 1 of an unnamed list node. An empty answer gives an empty L node, and text
// that is no dump is kept whole as an L value without its final line feed.
TEST(DebugValue, AnEvaluationIsItsOneValueAListOrTheDebuggersWords) {
  struct Case {
    const char* answer;
    const char* tree;
  } cases[] = {
      {"0  'posted=1'\n", " B posted=1\n"},
      {"0  1\n1  2\n", " ( \n  0 L 1\n  1 L 2\n"},
      {"", " L \n"},
      {"Illegal division by zero at (eval 18)[/usr/share/perl/5.36/perl5db.pl:742] line 2.\n",
       " L Illegal division by zero at (eval 18)[/usr/share/perl/5.36/perl5db.pl:742] line 2.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string flat;
    Flatten(exec::ParseEvaluation(c.answer), 0, flat);
    EXPECT_EQ(flat, c.tree);
  }
}

TEST(DebugValue, ReadsWhatThePerlInstalledDumps) {
  test::TempDir dir;
  const std::string path =
      dir.Write("v.pl",
                "my %h = (list => [1, 'x y'], obj => bless({n => undef}, 'K'));\n"
                "1;\n");
  exec::DebugRequest request;
  request.strCommandLine = exec::ComposeCommandLine(codec::FsPath(path), "/usr/bin/perl");
  request.strDirectory = dir.Path().string();
  request.environment = exec::BuildEnvironmentBlock("GET", "");
  request.dwWaitTime = 20000;
  request.breakpoints = {{"", 2}};
  exec::CDebugSession session;
  ASSERT_TRUE(session.Start(request).IsStopped());
  // The reference makes the answer a single value with the keys as its children. A bare %h would
  // be evaluated as a list of four items, keys and values alike.
  const exec::DebugAnswer answer = session.Evaluate("\\%h");
  ASSERT_TRUE(answer.IsStopped());
  // The addresses differ from run to run.
  const std::vector<DebugValue> top = {exec::ParseEvaluation(answer.strText)};
  // Fatal on purpose, since the lines below index both children. They also count on "list" coming
  // before "obj": a perl hash has no order of its own, so the dump's order matters.
  ASSERT_EQ(top[0].children.size(), 2u);
  EXPECT_EQ(top[0].children[0].strName, "list");
  EXPECT_EQ(top[0].children[0].children.size(), 2u);
  EXPECT_EQ(top[0].children[0].children[1].strValue, "x y");
  // Seven characters cover "K=HASH(" and stop right before the address.
  EXPECT_EQ(top[0].children[1].strValue.substr(0, 7), "K=HASH(");
  ASSERT_EQ(top[0].children[1].children.size(), 1u);
  EXPECT_EQ(top[0].children[1].children[0].strValue, "undef");
  session.Stop();
}

}  // namespace
