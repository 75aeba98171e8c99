/*
 * Converts between the script's bytes and Qt text, and words names and values for the debugger
 * panel. ScriptText and ScriptBytes are the two directions for one character set. NameText and
 * ValueText go through Shown, which decodes by the value's kind and has Quoted escape the strings;
 * Elided then shortens a finished text for its row.
 */
#include "shell/DebugValueText.h"

#include "codec/EucConverter.h"
#include "codec/TextCodec.h"
#include "shell/UiText.h"

namespace shell {
namespace {

using Kind = exec::DebugValue::Kind;

// Line breaks and control characters would break the row: written as perl writes them.
QString Quoted(const QString& text) {
  // A backslash is doubled so that a typed \n stays distinct from a real line break. The text it's
  // followed by a tab gives 'it\'s\t', and the character 0x1B gives \x1b.
  QString out = QStringLiteral("'");
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\n': out += QStringLiteral("\\n"); break;
      case '\r': out += QStringLiteral("\\r"); break;
      case '\t': out += QStringLiteral("\\t"); break;
      case '\'': out += QStringLiteral("\\'"); break;
      case '\\': out += QStringLiteral("\\\\"); break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
          out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
          out += c;
    }
  }
  return out + QLatin1Char('\'');
}

// Unicode strings are decoded as UTF-8 whatever the script's character set is; the other kinds
// follow `charSet`, and lists and literals get no quotes.
QString Shown(const std::string& text, Kind kind, codec::CharSet charSet) {
  switch (kind) {
    case Kind::Bytes: return Quoted(ScriptText(text, charSet));
    case Kind::Unicode: return Quoted(QString::fromUtf8(text));
    case Kind::List:
    case Kind::Literal: break;
  }
  return ScriptText(text, charSet);
}

}  // namespace

QString ScriptText(const std::string& bytes, codec::CharSet charSet) {
  switch (charSet) {
    case codec::CharSet::Utf8: return QString::fromUtf8(bytes);
    case codec::CharSet::Euc: return ToQString(codec::EucToSjis(bytes));
    default: return ToQString(bytes);
  }
}

std::string ScriptBytes(const QString& text, codec::CharSet charSet) {
  const QByteArray utf8 = text.toUtf8();
  // The view points into `utf8`, which therefore has to live until the conversion returns.
  const std::string_view view(utf8.constData(), static_cast<size_t>(utf8.size()));
  switch (charSet) {
    case codec::CharSet::Utf8: return std::string(view);
    case codec::CharSet::Euc: return codec::SjisToEuc(codec::Utf8ToCp932(view));
    default: return codec::Utf8ToCp932(view);
  }
}

QString NameText(const exec::DebugValue& value, codec::CharSet charSet) {
  // A hash key is shown as perl writes it, quoted unless it is a plain word or number.
  if (value.nameKind == Kind::Literal) return ScriptText(value.strName, charSet);
  return Shown(value.strName, value.nameKind, charSet);
}

QString ValueText(const exec::DebugValue& value, codec::CharSet charSet) {
  // A list shows its element count, (3) or (0); the elements have rows of their own.
  if (value.kind == Kind::List) return QStringLiteral("(%1)").arg(value.children.size());
  return Shown(value.strValue, value.kind, charSet);
}

QString Elided(const QString& text, int shown) {
  if (text.size() <= shown) return text;
  // The ellipsis counts toward the limit: 120 characters stay whole, 121 become 119 and the
  // ellipsis. `shown` must be at least 1, since left() returns the whole text for a negative
  // length.
  return text.left(shown - 1) + QChar(0x2026);
}

}  // namespace shell
