// The address under which the web server offers the script: the host name, a slash and the
// script's path below the document root. No scheme, nothing percent-encoded.
#pragma once

#include <string>

#include "codec/FsPath.h"

namespace net {

// The server and root fields are the file system's bytes too (a host name in UTF-8). Returns
// "" when no address follows: an empty input, a root that trims to nothing, or a path that does
// not lie below the root.
std::string ComposeServerUrl(const codec::FsPath& path, const std::string& server,
                             const std::string& root);

}  // namespace net
