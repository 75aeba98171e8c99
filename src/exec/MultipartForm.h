// The stream as a multipart/form-data body, the way a browser or curl's -F sends a form with
// files: each line "name=value" is a field, each line "name=@path" a file field. One body for
// the run's standard input, the Server pane's request and the Browser pane's post, so the
// three send the same bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "codec/CharSet.h"

namespace exec {

struct MultipartForm {
  bool bOk = false;
  std::string strBody;
  std::string strContentType;  // "multipart/form-data; boundary=..."
  // Not bOk: the path of the file that could not be read (the file system's bytes) and why.
  std::string strMissingPath;
  std::string strReason;
};

class CMultipartForm {
 public:
  // A file's MIME type from its path (the file system's bytes) and its first bytes; empty
  // when it cannot be told.
  using TypeOf = std::function<std::string(const std::string& path, std::string_view head)>;

  explicit CMultipartForm(TypeOf typeOf) : m_fnTypeOf(std::move(typeOf)) {}

  // `stream` is the Settings pane's stream in the script's code (CP932, or UTF-8 for a UTF-8
  // script), lines ended by CR LF. Names and values are converted to EUC-JP for an EUC-JP
  // script, as the encoded stream is; a path is the file system's name (UTF-8). Empty lines
  // are no fields. `boundary` empty: one is made that none of the parts holds.
  MultipartForm Build(const std::string& stream, codec::CharSet charSet,
                      std::string boundary = {}) const;

  // "name=@path": the path; otherwise empty.
  static std::string FilePathOf(std::string_view line);
  // The line that sends the file at `path` (UTF-8) as the field named after its file name.
  static std::string FileLine(const std::string& path);

 private:
  TypeOf m_fnTypeOf;
};

}  // namespace exec
