/*
 * Turns the fault a header check found into CP932 wording for the strip: a one-line diagnosis and
 * a detail quoting the start of the output. DescribeHeaderFault looks the fault up in a table and
 * fills the report. The faulty line and the quoted output go through the same two steps,
 * conversion from the script's code and then masking of control characters.
 */
#include "exec/CgiDiagnosis.h"

#include <string>

#include "codec/EucConverter.h"
#include "codec/TextCodec.h"
#include "res/Texts.h"

namespace exec {
namespace {

using res::Text;
using res::TextId;

// The lines of the start of the output that the detail shows.
constexpr size_t kStartLines = 6;

struct FaultText {
  HeaderFault fault;
  TextId text;
};
// HeaderFault::None has no row, so for a valid response the lookup matches nothing and the report
// stays untouched.
const FaultText kFaultTexts[] = {
    {HeaderFault::Empty, TextId::DiagEmpty},
    {HeaderFault::Bom, TextId::DiagBom},
    {HeaderFault::TextBeforeHeader, TextId::DiagTextBefore},
    {HeaderFault::NotHeaders, TextId::DiagNotHeaders},
    {HeaderFault::NoColon, TextId::DiagNoColon},
    {HeaderFault::BadName, TextId::DiagBadName},
    {HeaderFault::NoBlankLine, TextId::DiagNoBlankLine},
    {HeaderFault::BadStatus, TextId::DiagBadStatus},
    {HeaderFault::NoContentType, TextId::DiagNoContentType},
};

// Control characters (a CR left inside a line, a tab) as visible marks.
std::string Visible(std::string text) {
  // Without the cast, where char is signed, the bytes from 0x80 up that CP932 characters are made
  // of would compare below 0x20 and turn into '?'.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

// The first lines of the output, one to a line, ended by CR LF.
std::string StartOf(std::string_view output, codec::CharSet charSet) {
  std::string lines;
  size_t at = 0;
  for (size_t n = 0; n < kStartLines && at < output.size(); ++n) {
    size_t lf = output.find('\n', at);
    if (lf == std::string_view::npos) lf = output.size();
    std::string_view line = output.substr(at, lf - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The CR LF goes in front of each line, so the first one starts below the heading that
    // DescribeHeaderFault puts before it.
    lines += "\r\n" + Visible(StripTextOf(line.substr(0, kLineKeep), charSet));
    at = lf + 1;
  }
  return lines;
}

}  // namespace

std::string StripTextOf(std::string_view text, codec::CharSet charSet) {
  if (charSet == codec::CharSet::Euc) return codec::EucToSjis(text);
  if (charSet == codec::CharSet::Utf8) return codec::Utf8ToCp932(text);
  return std::string(text);
}

void DescribeHeaderFault(const HeaderCheck& check, std::string_view output, codec::CharSet charSet,
                         editor::StripReport& report) {
  for (const FaultText& f : kFaultTexts) {
    if (f.fault != check.fault) continue;
    report.strDiagnosis = res::Format(Text(f.text), std::to_string(check.nLine),
                                      Visible(StripTextOf(check.strLine, charSet)), "", "");
    report.strDiagnosisDetail =
        output.empty() ? std::string() : Text(TextId::DiagOutputStart) + StartOf(output, charSet);
    return;
  }
}

}  // namespace exec
