// A script's text as the program holds it, with the script's character set: the Edit pane's
// text, and the fields that go to the script in its code (the stream, the option, the extra
// environment). The bytes are in the panes' code for that set (TextCodeOf): CP932 for a
// Shift-JIS, EUC-JP or ASCII script, the script's own UTF-8 for a UTF-8 one. The set says what
// the script itself reads: EUC-JP is converted only at that edge, by FromScriptBytes and
// ScriptBytes. A type of its own, made only explicitly, so that a CP932 text of the program's
// own cannot be passed for a UTF-8 script's text, nor a text without the set it is in.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "codec/CharSet.h"

namespace codec {

class ScriptText {
 public:
  ScriptText() = default;
  // `bytes` in TextCodeOf(`charSet`).
  explicit ScriptText(std::string bytes, CharSet charSet)
      : m_bytes(std::move(bytes)), m_set(charSet) {}

  // A script's own bytes (a file's, read as `charSet`): EUC-JP becomes CP932 in place, a byte
  // it cannot read '?', counted in `unread` when given; every other set passes as it is.
  static ScriptText FromScriptBytes(std::string bytes, CharSet charSet, size_t* unread = nullptr);
  // The bytes as the script reads them: EUC-JP for an EUC-JP script, else as held.
  std::string ScriptBytes() const;

  const std::string& Bytes() const { return m_bytes; }
  // The bytes moved out, for a holder done with the text (a long script is not kept twice).
  std::string TakeBytes() && { return std::move(m_bytes); }
  CharSet GetCharSet() const { return m_set; }
  TextCode Code() const { return TextCodeOf(m_set); }
  bool empty() const { return m_bytes.empty(); }

  friend bool operator==(const ScriptText&, const ScriptText&) = default;

 private:
  std::string m_bytes;
  CharSet m_set = CharSet::Ascii;
};

}  // namespace codec
