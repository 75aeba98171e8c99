// The strip's words for a fault of a CGI response: the one line that says why, and the detail
// that unfolds (the start of the output as it came). CP932.
#pragma once

#include <string>
#include <string_view>

#include "codec/CharSet.h"
#include "editor/StripReport.h"
#include "exec/CgiHeaderCheck.h"

namespace exec {

// Fills the report's diagnosis from `check` of `output` (in the script's `charSet`); leaves it
// empty for a valid response.
void DescribeHeaderFault(const HeaderCheck& check, std::string_view output, codec::CharSet charSet,
                         editor::StripReport& report);

// Text of the script's code as the strip shows it (CP932).
std::string StripTextOf(std::string_view text, codec::CharSet charSet);

}  // namespace exec
