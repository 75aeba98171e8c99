// What the command line asks for before any window exists: --help and --version answer on
// standard output, and a missing or unreachable display is reported instead of letting Qt
// abort.
#pragma once

#include <optional>

namespace shell {

// The exit status when the program ends here, or nothing when it goes on to its window.
// Only a first argument that is exactly --help or --version is an option; any other is the
// script's path, as the program has always taken it.
std::optional<int> AnswerBeforeWindow(int argc, char** argv);

}  // namespace shell
