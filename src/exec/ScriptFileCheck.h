// What keeps a web server from starting a script itself (a server whose CGI interpreter is
// empty runs the file as a program): its mode and its "#!" line.
#pragma once

#include <string>
#include <vector>

#include "codec/FsPath.h"

namespace exec {

struct FileFault {
  enum class Kind {
    Missing,        // no such file
    NotExecutable,  // no execute bit
    NoShebang,      // the first line does not begin with "#!"
    ShebangCr,      // the "#!" line ends in CR: the interpreter's name ends in it
    NoInterpreter,  // the program the "#!" line names does not exist or cannot be run
  };
  Kind kind;
  std::string strDetail;  // the interpreter named, for NoInterpreter (file-system bytes)
};

// Every fault the file has, in the order above; none for a script a server can start.
std::vector<FileFault> CheckScriptFile(const codec::FsPath& script);

// The program a "#!" line names (the word after "#!", up to a blank or the line end, CR
// included); empty for a line without "#!".
std::string ShebangProgram(const std::string& firstLine);

}  // namespace exec
