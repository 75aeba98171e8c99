// Following symbolic links to the file a save replaces: the link stays, the file it leads to
// gets the new content.
#pragma once

#include <string>

namespace platform {

// The file `path` leads to through its links (the file system's bytes). A link to a file that
// does not exist yet gives that file's path. Empty with `error` set when the links cannot be
// followed (ELOOP for too many).
std::string ResolveLinks(std::string path, int& error);

}  // namespace platform
