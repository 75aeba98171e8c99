// Line numbers in texts: the leading number of a word, and the lines of a script that an
// interpreter's messages name.
#pragma once

#include <string_view>
#include <vector>

namespace editor {

// The leading decimal number of a text, the way the C library reads one (0 when none).
int LineNumberFromText(std::string_view text);

// The lines (1-based, in the order named, repeats kept) of the script at `path` that `text`
// names the way perl does, "at PATH line N": PATH the script's path, or a name relative to the
// script's folder that leads to it ("x.cgi", "./x.cgi", "../cgi/x.cgi"), compared after "." and
// ".." are resolved. `text` and `path` are in the same bytes: a path that reaches the text
// converted (the process's output) is the caller's to convert. Other files' lines are left out.
std::vector<int> ScriptLinesNamed(std::string_view text, std::string_view path);

}  // namespace editor
