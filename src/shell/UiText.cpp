/*
 * Converts between CP932 bytes and QString by way of UTF-16, QString's own form, passing lengths
 * explicitly so that an embedded null does not cut the text.
 */
#include "shell/UiText.h"

#include "codec/TextCodec.h"

namespace shell {

QString ToQString(const std::string& cp932) {
  const std::u16string s = codec::Cp932ToUtf16(cp932);
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::string FromQString(const QString& text) {
  return codec::Utf16ToCp932(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<size_t>(text.size())));
}

}  // namespace shell
