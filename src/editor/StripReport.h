// What the one-line strip above the Run and Server panes reports: how the last run ended or
// what the server answered, how long it took, and the headers that came with it.
#pragma once

#include <cstdint>
#include <string>

namespace editor {

struct StripReport {
  enum class Kind {
    Answer,      // the server answered: nCode, strStatusLine, strHeaders, nBodyBytes
    Failed,      // the request failed: strMessage (the client's)
    Exited,      // the process ended by itself: nCode its exit status
    Signalled,   // a signal ended it: nCode the signal
    Timeout,     // the program ended it: the time limit,
    Break,       // a break,
    Restart,     // or a new run
    Cancelled,   // the user stopped the request: nBodyBytes so far, the headers if they came
    NotStarted,  // the process could not be started
  };
  Kind kind = Kind::Answer;
  int nCode = 0;
  std::string strStatusLine;  // the answer's status line as received, without its line end
  // The header block as received (Answer: status line included), or the CGI header lines the
  // output began with (Exited, Signalled). CP932, each line ended by CR LF or LF.
  std::string strHeaders;
  int nCgiStatus = 0;  // the code of those CGI headers' Status line; 0 without one
  std::string strMessage;
  int64_t nMillis = 0;      // how long the request or the run took
  uint64_t nBodyBytes = 0;  // all of the body as it came, also what the pane does not show
  // Why the output or the answer is no valid CGI response: one line, and what unfolds below
  // the headers (lines ended by CR LF). CP932; both empty for a valid one.
  std::string strDiagnosis = {};
  std::string strDiagnosisDetail =
      {};  // What unfolds above the headers: what a request sent as its body and how long each part
  // of a request or run took. CP932, each line ended by CR LF; empty: nothing.
  std::string strRequestLines = {};
};

// The phases of a request as the HTTP client measures them, microseconds from its start to
// the end of the name lookup, the connection, the first byte of the answer and the whole.
struct RequestTimes {
  int64_t nLookup = 0, nConnect = 0, nFirstByte = 0, nTotal = 0;
};
// "名前解決 0.1 ms　／　接続 0.1 ms　／　最初のバイトまで 2.0 ms　／　受信 0.3 ms　／　合計 2.5
// ms": each phase's own time; the phases add up to the total as shown.
std::string RequestTimingLine(const RequestTimes& times);

// The marks of a run, microseconds from asking for the process: it started, its first byte
// of standard output, the end of its CGI headers (-1: never), the end of the wait.
struct RunTimes {
  int64_t nStart = 0, nFirstOutput = -1, nHeadersEnd = -1, nExit = 0;
  bool bMeasured = false;  // a run that watched its process itself
};
std::string RunTimingLine(const RunTimes& times);

// Microseconds as milliseconds with one decimal, rounded: 1250 as "1.3".
std::string MillisText(int64_t micros);

enum class StripTone { Success, Redirect, ClientError, ServerError, Failure, Ended };

// The tone of an HTTP status code: 1xx and 2xx success, 3xx, 4xx, 5xx, anything else failure.
StripTone ToneOfStatus(int code);
StripTone ToneOf(const StripReport& report);

// The short mark the strip starts with (the code, the failure mark, the exit status, the
// signal), the rest of its line, and both together. CP932.
std::string StripBadge(const StripReport& report);
std::string StripDetail(const StripReport& report);
std::string StripText(const StripReport& report);

// The name of a signal, "SIGKILL"; "SIG" and the number for one without a name.
std::string SignalName(int signal);

// 1234567 as "1,234,567".
std::string GroupDigits(uint64_t n);

}  // namespace editor
