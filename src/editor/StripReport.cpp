/*
 * Turns a finished run or request, held as a plain report, into the words and the colour tone that
 * a strip shows. The report's kind decides everything: it selects the tone, the short badge and
 * the longer detail, and tells whether the code field is read as an HTTP status, an exit code or a
 * signal number. The full text is the badge followed by the detail. Two further functions lay out
 * timing marks in microseconds as one line. Nothing here keeps state, so calls may come in any
 * order.
 */
#include "editor/StripReport.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "res/Texts.h"

namespace editor {
namespace {

using res::Text;
using res::TextId;

// A negative time counts as 0; cast to unsigned as it is, it would show as a huge number.
std::string Millis(int64_t ms) { return GroupDigits(static_cast<uint64_t>(ms < 0 ? 0 : ms)); }

// The CGI header lines on one line, for the strip; the lines themselves unfold below it.
std::string JoinedHeaders(const std::string& block) {
  // The separator goes in before a line, and only once something is in the result, so "A: 1\r\nB:
  // 2\r\n" gives two parts with one separator between them. The last line needs no line break, and
  // an empty block gives an empty string.
  std::string out;
  size_t at = 0;
  while (at < block.size()) {
    size_t end = block.find('\n', at);
    if (end == std::string::npos) end = block.size();
    std::string line = block.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!out.empty()) out += Text(TextId::StripHeaderJoin);
    out += line;
    at = end + 1;
  }
  return out;
}

}  // namespace

StripTone ToneOfStatus(int code) {
  if (code >= 100 && code < 300) return StripTone::Success;
  if (code >= 300 && code < 400) return StripTone::Redirect;
  if (code >= 400 && code < 500) return StripTone::ClientError;
  if (code >= 500 && code < 600) return StripTone::ServerError;
  // Whatever lies outside 100 to 599, 0 included, is no usable status and gets the failure tone.
  return StripTone::Failure;
}

StripTone ToneOf(const StripReport& report) {
  using K = StripReport::Kind;
  switch (report.kind) {
    case K::Answer: return ToneOfStatus(report.nCode);
    // A non-zero exit code shares its tone with a 5xx answer and with a run ended by a signal.
    case K::Exited: return report.nCode == 0 ? StripTone::Success : StripTone::ServerError;
    case K::Signalled: return StripTone::ServerError;
    case K::Timeout:
    case K::Break:
    case K::Restart:
    case K::Cancelled: return StripTone::Ended;
    case K::Failed:
    case K::NotStarted: return StripTone::Failure;
  }
  return StripTone::Failure;
}

std::string SignalName(int signal) {
  // Null for a number without a known signal, in which case the number itself follows the prefix;
  // 9 gives SIGKILL.
  const char* abbrev = sigabbrev_np(signal);
  return std::string("SIG") + (abbrev ? abbrev : std::to_string(signal).c_str());
}

std::string GroupDigits(uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so an insertion never shifts the places still to come: 1234567 becomes
  // 1234,567 and then 1,234,567. Three digits or fewer stay as they are.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string StripBadge(const StripReport& report) {
  using K = StripReport::Kind;
  switch (report.kind) {
    case K::Answer: return std::to_string(report.nCode);
    case K::Exited: return res::Format(Text(TextId::StripExitBadge), std::to_string(report.nCode));
    case K::Signalled: return SignalName(report.nCode);
    case K::Timeout: return Text(TextId::StripTimeoutBadge);
    case K::Break: return Text(TextId::StripBreakBadge);
    case K::Restart: return Text(TextId::StripRestartBadge);
    case K::Cancelled: return Text(TextId::StripCancelledBadge);
    case K::Failed:
    case K::NotStarted: return Text(TextId::StripFailedBadge);
  }
  return {};
}

std::string StripDetail(const StripReport& report) {
  using K = StripReport::Kind;
  const std::string ms = Millis(report.nMillis);
  std::string detail;
  switch (report.kind) {
    case K::Answer:
      return res::Format(Text(TextId::StripAnswer), report.strStatusLine, ms,
                         GroupDigits(report.nBodyBytes), "");
    case K::Failed: return res::Format(Text(TextId::StripFailed), report.strMessage, ms, "", "");
    case K::Cancelled:
      return res::Format(Text(TextId::StripCancelled), ms, GroupDigits(report.nBodyBytes), "", "");
    case K::NotStarted: return Text(TextId::StripNotStarted);
    case K::Timeout: detail = res::Format(Text(TextId::StripTimeout), ms); break;
    case K::Break: detail = res::Format(Text(TextId::StripBreak), ms); break;
    case K::Restart: detail = res::Format(Text(TextId::StripRestart), ms); break;
    case K::Exited:
      detail = res::Format(Text(TextId::StripExited), std::to_string(report.nCode), ms, "", "");
      break;
    case K::Signalled:
      detail = res::Format(Text(TextId::StripSignalled), SignalName(report.nCode), ms, "", "");
      break;
  }
  // Only the kinds that left the switch by break get here; the others have returned without
  // headers.
  if (!report.strHeaders.empty())
    detail += res::Format(Text(TextId::StripCgiHeaders), JoinedHeaders(report.strHeaders));
  return detail;
}

std::string StripText(const StripReport& report) {
  std::string text = StripBadge(report);
  // A CGI status of 0 means there is none to show; otherwise it stands between the badge and the
  // detail.
  if (report.kind == StripReport::Kind::Exited && report.nCgiStatus != 0)
    text += " " + std::to_string(report.nCgiStatus);
  return text + "  " + StripDetail(report);
}

std::string MillisText(int64_t micros) {
  // Rounds half up to tenths of a millisecond: 1250 gives 13 and so "1.3", 1249 gives "1.2".
  const int64_t tenths = (std::max<int64_t>(micros, 0) + 50) / 100;
  return GroupDigits(static_cast<uint64_t>(tenths / 10)) + "." + std::to_string(tenths % 10);
}

std::string RequestTimingLine(const RequestTimes& times) {
  // Each phase is the difference of two marks rounded alike, so the shown phases add up to
  // the shown total exactly; a mark the client left at 0 (a failed connection) takes the one
  // before it.
  auto tenths = [](int64_t us) { return (std::max<int64_t>(us, 0) + 50) / 100; };
  const int64_t lookup = tenths(times.nLookup);
  // The marks count from one common start, so none may lie before its predecessor, or a phase
  // would turn negative. With marks of 1240, 3260, 0 and 5000 the tenths become 12, 33, 33 and 50,
  // and the phases 12, 21, 0 and 17, which add up to 50.
  const int64_t connect = std::max(lookup, tenths(times.nConnect));
  const int64_t first = std::max(connect, tenths(times.nFirstByte));
  const int64_t total = std::max(first, tenths(times.nTotal));
  const std::pair<TextId, int64_t> phases[] = {
      {TextId::StripTimeLookup, lookup},
      {TextId::StripTimeConnect, connect - lookup},
      {TextId::StripTimeFirstByte, first - connect},
      {TextId::StripTimeReceive, total - first},
      {TextId::StripTimeTotal, total},
  };
  std::string line;
  for (const auto& [id, value] : phases) {
    if (!line.empty()) line += Text(TextId::StripHeaderJoin);
    // Back to microseconds for the formatter, whose rounding leaves a whole number of tenths
    // unchanged.
    line += res::Format(Text(id), MillisText(value * 100));
  }
  return line;
}

std::string RunTimingLine(const RunTimes& times) {
  // These are shown as points in time, not as differences. A negative mark means that the event
  // did not happen, while 0 is a real time and shows as "0.0".
  const std::pair<TextId, int64_t> marks[] = {
      {TextId::StripRunStart, times.nStart},
      {TextId::StripRunFirstOutput, times.nFirstOutput},
      {TextId::StripRunHeadersEnd, times.nHeadersEnd},
      {TextId::StripRunExit, times.nExit},
  };
  std::string line;
  for (const auto& [id, value] : marks) {
    if (!line.empty()) line += Text(TextId::StripHeaderJoin);
    line += res::Format(Text(id),
                        value < 0 ? Text(TextId::StripRunNone)
                                  : res::Format(Text(TextId::StripRunMillis), MillisText(value)));
  }
  return line;
}

}  // namespace editor
