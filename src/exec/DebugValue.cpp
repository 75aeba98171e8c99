/*
 * Turns the text of a perl debugger dump into a tree of DebugValue nodes. One cursor moves through
 * the answer: ReadAll measures a line's indent, ReadEntry splits the line into label and value,
 * and the indent decides which open entry becomes its parent. The reading helpers share that
 * cursor, so where one shape does not fit, the cursor is put back before the next is tried.
 * ParseEvaluation then reshapes the top-level entries into the one value of an expression.
 */
#include "exec/DebugValue.h"

#include <cctype>
#include <cstdint>

namespace exec {
namespace {

using Kind = DebugValue::Kind;

// Picks the length by the size of `c`: 0x3042 takes the three-byte branch and gives E3 81 82,
// while 0xE9 takes two bytes, C3 A9.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads the dump with a cursor over the whole answer, since a quoted string may hold line
// breaks and so run over several lines.
class CDumpReader {
 public:
  explicit CDumpReader(std::string_view text) : m_text(text) {}

  std::vector<DebugValue> ReadAll() {
    std::vector<DebugValue> top;
    // The open entries, outermost first, with their indents.
    std::vector<std::pair<size_t, DebugValue*>> open;
    while (m_pos < m_text.size()) {
      const size_t indent = SkipBlanks();
      DebugValue entry;
      // ReadEntry has consumed the line even when it returns false, so the loop still moves on.
      // The open entries stay as they are; the next entry's indent closes them.
      if (!ReadEntry(entry)) continue;
      while (!open.empty() && open.back().first >= indent) open.pop_back();
      // The pops above removed every entry at this indent or deeper, so no pointer left in `open`
      // points into the vector that push_back may now reallocate.
      std::vector<DebugValue>& into = open.empty() ? top : open.back().second->children;
      into.push_back(std::move(entry));
      open.emplace_back(indent, &into.back());
    }
    return top;
  }

 private:
  size_t SkipBlanks() {
    const size_t from = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] == ' ') ++m_pos;
    return m_pos - from;
  }
  bool AtLineEnd() const { return m_pos >= m_text.size() || m_text[m_pos] == '\n'; }
  std::string_view RestOfLine() {
    // On a last line without a break, find gives npos and min turns it into the end of the text.
    const size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
    std::string_view rest = m_text.substr(m_pos, end - m_pos);
    m_pos = end < m_text.size() ? end + 1 : end;
    if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
    return rest;
  }
  bool LooksAt(std::string_view word) const { return m_text.substr(m_pos, word.size()) == word; }

  // One line's entry (and the lines its strings run over); false for a line that only closes
  // a list or says that a hash or array is empty.
  bool ReadEntry(DebugValue& entry) {
    if (AtLineEnd()) {
      RestOfLine();
      return false;
    }
    const size_t start = m_pos;
    // Looks at the whole line first and then rewinds, because a closing line has to be ruled out
    // before a label is sought.
    const std::string_view line = RestOfLine();
    m_pos = start;
    if (line == ")" || line == "empty hash" || line == "empty array") {
      RestOfLine();
      return false;
    }
    if (ReadLabel(entry)) {
      ReadValue(entry);
      return true;
    }
    m_pos = start;
    entry.strValue = RestOfLine();
    return true;
  }

  // "-> ", "N  ", "$name = ", "KEY => "; the cursor stays when there is none.
  bool ReadLabel(DebugValue& entry) {
    const size_t start = m_pos;
    if (LooksAt("-> ")) {
      entry.strName = "->";
      m_pos += 3;
      return true;
    }
    size_t p = m_pos;
    while (p < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[p]))) ++p;
    // Both blanks are required, so "0  'abc'" is element 0, but a bare "12" has no label.
    if (p > m_pos && m_text.substr(p, 2) == "  ") {
      entry.strName = m_text.substr(m_pos, p - m_pos);
      m_pos = p + 2;
      return true;
    }
    const char c = m_pos < m_text.size() ? m_text[m_pos] : '\0';
    if (c == '$' || c == '@' || c == '%') {
      const size_t eq = m_text.find(" = ", m_pos);
      const size_t end = m_text.find('\n', m_pos);
      // The first blank must be the one that begins " = ", on this same line; a sentence that
      // merely starts with a sigil is not split.
      if (eq != std::string_view::npos && eq < end && m_text.find(' ', m_pos) == eq) {
        entry.strName = m_text.substr(m_pos, eq - m_pos);
        m_pos = eq + 3;
        return true;
      }
    }
    if (c == '\'' || c == '"') {
      if (ReadQuoted(entry.strName, entry.nameKind) && LooksAt(" => ")) {
        m_pos += 4;
        return true;
      }
      // A quoted string without an arrow is no key. ReadQuoted may have filled the name and
      // crossed several lines, so both are undone.
      m_pos = start;
      entry.strName.clear();
      entry.nameKind = Kind::Literal;
      return false;
    }
    // An unquoted key may hold no blank, which keeps running text that contains an arrow from
    // being split.
    const size_t arrow = m_text.find(" => ", m_pos);
    const size_t end = std::min(m_text.find('\n', m_pos), m_text.size());
    if (arrow != std::string_view::npos && arrow < end &&
        m_text.substr(m_pos, arrow - m_pos).find(' ') == std::string_view::npos) {
      entry.strName = m_text.substr(m_pos, arrow - m_pos);
      m_pos = arrow + 4;
      return true;
    }
    return false;
  }

  void ReadValue(DebugValue& entry) {
    const char c = m_pos < m_text.size() ? m_text[m_pos] : '\0';
    const size_t start = m_pos;
    if ((c == '\'' || c == '"') && ReadQuoted(entry.strValue, entry.kind)) {
      RestOfLine();
      return;
    }
    // The quote did not close, or there was none: the line is taken again from its start as a
    // literal, any quote included.
    m_pos = start;
    entry.strValue.clear();
    entry.kind = Kind::Literal;
    const std::string_view rest = RestOfLine();
    // Only a name with @ or % makes "(" a list; its entries follow on deeper lines and ReadAll
    // attaches them.
    if (rest == "(" && !entry.strName.empty() &&
        (entry.strName[0] == '@' || entry.strName[0] == '%')) {
      entry.kind = Kind::List;
      return;
    }
    entry.strValue = rest;
  }

  // A string in perl's quotes, undone: in '...' only \' and \\; in "..." also \$ \@ \e \cX;
  // and in either \x{H} for a character beyond 0xFF, which makes every byte of the string a
  // character of its own. False when the quote does not close.
  bool ReadQuoted(std::string& out, Kind& kind) {
    // The cursor must stand on the opening quote. `out` and `kind` are written only once the
    // closing quote is found.
    const char quote = m_text[m_pos++];
    std::string bytes;
    std::vector<std::pair<size_t, uint32_t>> wide;  // where a character beyond 0xFF goes
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos++];
      if (c == quote) {
        out = wide.empty() ? bytes : AsUtf8(bytes, wide);
        kind = wide.empty() ? Kind::Bytes : Kind::Unicode;
        return true;
      }
      if (c != '\\' || m_pos >= m_text.size()) {
        bytes += c;
        continue;
      }
      const char e = m_text[m_pos++];
      if (e == 'x' && m_pos < m_text.size() && m_text[m_pos] == '{') {
        const size_t close = m_text.find('}', m_pos);
        if (close != std::string_view::npos) {
          const std::string hex(m_text.substr(m_pos + 1, close - m_pos - 1));
          // The position is an index into `bytes`, which gets nothing for this character:
          // "a\x{3042}b" leaves bytes "ab" and the pair (1, 0x3042). The leading "0" lets empty
          // braces read as zero, where stoul would throw.
          wide.emplace_back(bytes.size(),
                            static_cast<uint32_t>(std::stoul("0" + hex, nullptr, 16)));
          m_pos = close + 1;
          continue;
        }
      }
      if (quote == '"' && e == 'e') {
        bytes += '\x1b';
      } else if (quote == '"' && e == 'c' && m_pos < m_text.size()) {
        // Flipping bit 64 undoes the control notation: \cA is 65 ^ 64 = 1, and \c? is 63 ^ 64 =
        // 127.
        bytes += static_cast<char>(m_text[m_pos++] ^ 64);
      } else {
        bytes += e;
      }
    }
    return false;
  }

  static std::string AsUtf8(const std::string& bytes,
                            const std::vector<std::pair<size_t, uint32_t>>& wide) {
    std::string out;
    size_t next = 0;
    // Runs one past the last byte so that wide characters at the end of the string are still put
    // in.
    for (size_t i = 0; i <= bytes.size(); ++i) {
      for (; next < wide.size() && wide[next].first == i; ++next)
        AppendUtf8(out, wide[next].second);
      if (i < bytes.size()) AppendUtf8(out, static_cast<unsigned char>(bytes[i]));
    }
    return out;
  }

  std::string_view m_text;
  size_t m_pos = 0;
};

}  // namespace

std::vector<DebugValue> ParseDebugValues(std::string_view answer) {
  return CDumpReader(answer).ReadAll();
}

// Top-level entries of a dump are numbered; a single one without a number makes the whole answer
// text, less its trailing line breaks.
DebugValue ParseEvaluation(std::string_view answer) {
  std::vector<DebugValue> values = ParseDebugValues(answer);
  DebugValue result;
  // The line "empty array" yields no entry, so it ends here too.
  if (values.empty()) return result;
  // An error or a warning is no dump: its lines have no element numbers.
  for (const DebugValue& v : values)
    if (v.strName.empty() || !std::isdigit(static_cast<unsigned char>(v.strName[0]))) {
      std::string_view text = answer;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
      result.strValue = text;
      return result;
    }
  if (values.size() == 1) {
    result = std::move(values.front());
    // The element number says nothing when there is one value; several keep theirs as the names of
    // the list's children.
    result.strName.clear();
    return result;
  }
  result.kind = Kind::List;
  result.children = std::move(values);
  return result;
}

}  // namespace exec
