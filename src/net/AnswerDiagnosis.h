// Why the server's answer is no valid CGI response, for the Server pane's strip: on a 5xx the
// script file as a server that runs it itself sees it and what the server's error log gained
// during the request; on a 404 a script the document root does not hold; on an answer without
// a type a script output that reached the body because its header block was broken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "codec/CharSet.h"
#include "editor/StripReport.h"

namespace net {

struct AnswerFacts {
  int nCode = 0;
  std::string_view headers;  // the answer's header block, status line first
  std::string_view body;     // the start of the body as it came
  codec::CharSet nCharSet = codec::CharSet::Ascii;
  std::string strScriptPath, strRootDir;  // the file system's bytes
  bool bLogNamed = false;                 // the Settings pane names the error log
  std::string strLogPath;
  std::vector<std::string> logLines;  // what the log gained, oldest first
};

// Fills the report's diagnosis; leaves it empty for an answer with nothing to say.
void DiagnoseAnswer(const AnswerFacts& facts, editor::StripReport& report);

// Whether `script` lies below the document root `root`, as written or once links are resolved.
bool LiesBelowRoot(const std::string& script, const std::string& root);

}  // namespace net
