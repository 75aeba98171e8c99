// One remembered run or request: when, which script, the settings it went with, what was sent
// and what came back. Strings hold bytes as they were (paths and command lines the file
// system's, fields in the script's code, the output raw).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace history {

enum class Kind : int {
  Run = 0,       // F5: the script as a process
  DebugRun = 1,  // Ctrl+F5: the same under perl's debugger
  Request = 2,   // F6: the Server pane's request
  Browser = 3,   // F7: a navigation of the embedded browser
};

// How a run or request ended; the number is stored.
enum class End : int {
  Exited = 0,      // nStatus: the exit code
  Signalled = 1,   // nStatus: the signal
  Timeout = 2,     // the program ended it at its time limit,
  Break = 3,       // at a break,
  Restart = 4,     // or for the next run
  NotStarted = 5,  // no process
  Answered = 6,    // nStatus: the HTTP status code
  Failed = 7,      // the request failed: strStatusLine holds the client's message
  Cancelled = 8,   // the user stopped the request
  Navigated = 9,   // handed to the browser
};

// Bytes [nFrom, nTo) of the output that came on standard error.
struct Span {
  uint64_t nFrom = 0;
  uint64_t nTo = 0;
  bool operator==(const Span&) const = default;
};

struct Entry {
  int64_t nId = 0;      // 0 until stored
  int64_t nWhenMs = 0;  // milliseconds since the epoch
  Kind kind = Kind::Run;
  std::string strScript;

  // The settings it used.
  std::string strCommandLine;  // the executed command line (runs)
  std::string strMethod, strOption, strStream, strUrl, strExtraEnv;
  bool bCgiEnv = false;
  int nCharSet = 0;  // the script's codec::CharSet
  std::string strDirectory;
  uint32_t dwWaitTime = 2000;
  int nConnectPort = 80;          // where a request connected
  std::string environment;        // the block a run was given: NAME=value, each ended by NUL
  std::string strRequestHeaders;  // the request's header block as sent

  // What came back.
  End end = End::Exited;
  int nStatus = 0;
  std::string strStatusLine;       // HTTP status line, or a failure's message
  std::string strResponseHeaders;  // the answer's header block as received
  std::string body;                // output or body, raw, at most kBodyLimit bytes
  std::vector<Span> errors;        // the parts of `body` that were standard error
  uint64_t nSize = 0;              // all of the output or body, also what was not kept
  int64_t nMillis = 0;
};

// The most of one output or body that is kept.
constexpr uint64_t kBodyLimit = 64ull * 1024 * 1024;

// What a list row needs, without the body or the settings.
struct Summary {
  int64_t nId = 0;
  int64_t nWhenMs = 0;
  Kind kind = Kind::Run;
  std::string strScript;
  End end = End::Exited;
  int nStatus = 0;
  std::string strStatusLine;
  uint64_t nSize = 0;
  int64_t nMillis = 0;
};

}  // namespace history
