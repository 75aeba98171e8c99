// Values as perl's debugger dumps them ("x", "y", "V"): nested HASH(0x...) and ARRAY(0x...)
// with their entries indented below them, "->" for what a SCALAR, REF, CODE or GLOB refers
// to, blessed references as "Class=HASH(0x...)". Read into a tree whose strings are the
// script's bytes again (perl's quoting undone); converting them for a window is the window's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace exec {

struct DebugValue {
  enum class Kind {
    Literal,  // as perl wrote it: a number, undef, a reference, a line the dump did not shape
    Bytes,    // a quoted string, unquoted: the script's bytes
    Unicode,  // a string of perl characters beyond 0xFF, unquoted to UTF-8
    List,     // "@name = (" or "%name = (": the entries are the children
  };
  std::string strName;  // "$in", "'key'" unquoted to "key", "0", "->"; "" at the top of "x"
  Kind nameKind = Kind::Literal;  // a hash key may be quoted as a string is
  std::string strValue;
  Kind kind = Kind::Literal;
  std::vector<DebugValue> children;

  bool operator==(const DebugValue&) const = default;
};

// Every entry of `answer` at its top level, each with what is indented below it.
std::vector<DebugValue> ParseDebugValues(std::string_view answer);

// The value of "x EXPRESSION": its one element itself, a list node over several, the answer
// as one literal when it is no dump (an error), an empty literal for an empty list.
DebugValue ParseEvaluation(std::string_view answer);

}  // namespace exec
