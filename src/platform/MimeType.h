// A file's MIME type as the desktop tells it (the shared MIME database), from its name and its
// first bytes.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `path` is the file system's bytes; empty when the database knows no better than a generic
// type.
std::string MimeTypeOf(const std::string& path, std::string_view head);

}  // namespace platform
