/*
 * Brings text from a caller's code into the pane's own before the pane's virtual operations see
 * it, so the counts returned are of what the pane took from the converted bytes.
 */
#include "editor/IPaneText.h"

#include <string>

#include "codec/TextCodec.h"

namespace editor {
namespace {

// `text` from `from` to `to`; empty (and `text` used as it is) when they are the same.
bool Convert(std::string_view text, codec::TextCode from, codec::TextCode to, std::string& out) {
  if (from == to) return false;
  // The codes differ here, so `from` alone settles the direction.
  if (from == codec::TextCode::Cp932)
    codec::AppendCp932AsUtf8(text, out);
  else
    codec::AppendUtf8AsCp932(text, out);
  return true;
}

}  // namespace

int IPaneText::SetTextIn(std::string_view text, codec::TextCode code) {
  // After a conversion `text` is only a view of this string, which must therefore outlive the pane
  // call below.
  std::string converted;
  if (Convert(text, code, PaneCode(), converted)) text = converted;
  return SetTextBytes(text.data(), static_cast<int>(text.size()));
}

int IPaneText::AppendTextIn(std::string_view text, codec::TextCode code) {
  std::string converted;
  if (Convert(text, code, PaneCode(), converted)) text = converted;
  return AppendBytes(text.data(), static_cast<int>(text.size()));
}

int IPaneText::AppendOutputIn(std::string_view text, codec::TextCode code, bool error) {
  std::string converted;
  if (Convert(text, code, PaneCode(), converted)) text = converted;
  const int length = static_cast<int>(text.size());
  return error ? AppendErrorBytes(text.data(), length) : AppendBytes(text.data(), length);
}

}  // namespace editor
