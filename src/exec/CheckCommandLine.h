// The command line of a syntax check while typing: the Settings pane's perl with -c, the
// switches of the script's "#!" line that perl insists on seeing again (-T) or that change
// what compiles (-w, -I...), the Settings command's -I and -M options, and "-": the text comes
// on standard input.
#pragma once

#include <string>
#include <string_view>

namespace exec {

// Empty when `settingsCommand` (the command-line field, without the script) runs no perl.
// `firstLine` is line 1 of the text, without its line break.
std::string CheckCommandLine(std::string_view settingsCommand, std::string_view firstLine);

}  // namespace exec
