#include "net/AnswerDiagnosis.h"

#include <strings.h>

#include <filesystem>
#include <system_error>

#include "codec/TextCodec.h"
#include "exec/CgiDiagnosis.h"
#include "exec/CgiHeaderCheck.h"
#include "exec/ScriptFileCheck.h"
#include "net/ScriptUrl.h"
#include "platform/FsText.h"
#include "res/Texts.h"

namespace net {
namespace {

using res::Text;
using res::TextId;

struct FileFaultText {
  exec::FileFault::Kind kind;
  TextId text;
};
const FileFaultText kFileFaultTexts[] = {
    {exec::FileFault::Kind::Missing, TextId::DiagMissing},
    {exec::FileFault::Kind::NotExecutable, TextId::DiagNotExecutable},
    {exec::FileFault::Kind::NoShebang, TextId::DiagNoShebang},
    {exec::FileFault::Kind::ShebangCr, TextId::DiagShebangCr},
    {exec::FileFault::Kind::NoInterpreter, TextId::DiagNoInterpreter},
};

// A path as the strip shows it: CP932, from the file system's bytes.
std::string ShownPath(const std::string& path) {
  return codec::Utf16ToCp932(platform::FsToUtf16(path));
}

std::string FileFaultLine(const exec::FileFault& fault) {
  for (const FileFaultText& f : kFileFaultTexts)
    if (f.kind == fault.kind) return res::Format(Text(f.text), ShownPath(fault.strDetail));
  return {};
}

// Whether the answer's headers name a type or a place: lighttpd leaves both out when it
// passes a script's output on as the body.
bool Typed(std::string_view headers) {
  size_t at = 0;
  while (at < headers.size()) {
    size_t lf = headers.find('\n', at);
    if (lf == std::string_view::npos) lf = headers.size();
    const std::string_view line = headers.substr(at, lf - at);
    for (std::string_view name : {"Content-Type:", "Location:"})
      if (line.size() >= name.size() && strncasecmp(line.data(), name.data(), name.size()) == 0)
        return true;
    at = lf + 1;
  }
  return false;
}

void Add(std::string& detail, const std::string& line) {
  if (!detail.empty()) detail += "\r\n";
  detail += line;
}

// On a 5xx: the line the server wrote last, its own word on the cause, heads the report when
// there is one; else the first fault of the file as a server that starts it itself sees it.
// The detail lists the file's faults, then the log's lines or where to name the log.
void DiagnoseServerError(const AnswerFacts& facts, editor::StripReport& report) {
  std::string faults;
  if (!facts.strScriptPath.empty())
    for (const exec::FileFault& fault : exec::CheckScriptFile(codec::FsPath(facts.strScriptPath)))
      Add(faults, FileFaultLine(fault));
  std::string logLine, logDetail;
  if (!facts.bLogNamed) {
    logDetail = Text(TextId::DiagErrorLogUnset);
  } else if (facts.logLines.empty()) {
    logDetail = res::Format(Text(TextId::DiagErrorLogQuiet), ShownPath(facts.strLogPath));
  } else {
    logLine = res::Format(Text(TextId::DiagErrorLog),
                          exec::StripTextOf(facts.logLines.back(), codec::CharSet::Utf8));
    logDetail = Text(TextId::DiagErrorLogLines);
    for (const std::string& l : facts.logLines)
      logDetail += "\r\n" + exec::StripTextOf(l, codec::CharSet::Utf8);
  }
  report.strDiagnosis = !logLine.empty()  ? logLine
                        : !faults.empty() ? faults.substr(0, faults.find("\r\n"))
                                          : logDetail;
  report.strDiagnosisDetail = faults;
  Add(report.strDiagnosisDetail, logDetail);
}

}  // namespace

bool LiesBelowRoot(const std::string& script, const std::string& root) {
  if (!ComposeServerUrl(codec::FsPath(script), "host", root).empty()) return true;
  std::error_code ec;
  const std::filesystem::path s = std::filesystem::weakly_canonical(script, ec);
  if (ec) return false;
  const std::filesystem::path r = std::filesystem::weakly_canonical(root, ec);
  if (ec) return false;
  return !ComposeServerUrl(codec::FsPath(s.string()), "host", r.string()).empty();
}

void DiagnoseAnswer(const AnswerFacts& facts, editor::StripReport& report) {
  if (facts.nCode >= 500 && facts.nCode < 600) {
    DiagnoseServerError(facts, report);
    return;
  }
  if (facts.nCode == 404 && !facts.strScriptPath.empty() && !facts.strRootDir.empty() &&
      !LiesBelowRoot(facts.strScriptPath, facts.strRootDir)) {
    report.strDiagnosis = res::Format(Text(TextId::DiagOutsideRoot), ShownPath(facts.strRootDir));
    return;
  }
  if (facts.nCode < 200 || facts.nCode >= 300 || Typed(facts.headers)) return;
  // The output went out as the body: the header faults a server does not stop at.
  using F = exec::HeaderFault;
  const exec::HeaderCheck check = exec::CheckCgiHeaders(facts.body);
  if (check.fault != F::Bom && check.fault != F::TextBeforeHeader && check.fault != F::NoColon &&
      check.fault != F::BadName && check.fault != F::NoBlankLine)
    return;
  exec::DescribeHeaderFault(check, facts.body, facts.nCharSet, report);
  report.strDiagnosisDetail = Text(TextId::DiagAsBody) + "\r\n" + report.strDiagnosisDetail;
}

}  // namespace net
