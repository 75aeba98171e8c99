// The lossless file-name codec: any bytes go to UTF-16 and back unchanged, valid UTF-8 as its
// plain UTF-16 with no escape; what comes out holds no lone surrogate but an escape; and any
// UTF-16 comes back from one trip to the bytes and back as the same bytes.
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "codec/TextCodec.h"
#include "platform/FsText.h"

namespace {

bool IsEscape(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

void CheckBytes(std::string_view bytes) {
  const std::u16string text = platform::FsToUtf16(bytes);
  FUZZ_CHECK(platform::Utf16ToFs(text) == bytes);
  bool escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      FUZZ_CHECK(i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF);
      ++i;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      FUZZ_CHECK(IsEscape(u));
      escaped = true;
    }
  }
  FUZZ_CHECK(escaped == !codec::IsValidUtf8(bytes));
}

void CheckUnits(std::u16string_view text) {
  const std::string bytes = platform::Utf16ToFs(text);
  FUZZ_CHECK(platform::Utf16ToFs(platform::FsToUtf16(bytes)) == bytes);
  // Without lone surrogates the bytes are that text's UTF-8.
  bool lone = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
      ++i;
    else if (text[i] >= 0xD800 && text[i] <= 0xDFFF)
      lone = true;
  }
  if (!lone) FUZZ_CHECK(codec::IsValidUtf8(bytes) && platform::FsToUtf16(bytes) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CheckBytes(bytes);
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  CheckUnits(units);
  return 0;
}
