/*
 * Expands the text list into UTF-8 sources indexed by TextId and serves them from two tables, each
 * filled on first use: one in CP932, one in UTF-8. Both Format overloads hand their arguments to
 * one substituter, which copies bytes and converts nothing.
 */
#include "res/Texts.h"

#include <array>
#include <cstdio>

#include "codec/TextCodec.h"

namespace res {
namespace {

constexpr const char* kSources[] = {
#define MORVANE_TEXT(name, utf8) utf8,
#include "res/TextTable.inc"
#undef MORVANE_TEXT
};
// The enum is expanded from the same list, so a text's position is its TextId; a difference in
// length stops the build.
static_assert(std::size(kSources) == static_cast<size_t>(TextId::Count));

const std::array<std::string, static_cast<size_t>(TextId::Count)>& Table() {
  static const auto table = [] {
    std::array<std::string, static_cast<size_t>(TextId::Count)> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = codec::Utf8ToCp932(kSources[i]);
    return t;
  }();
  return table;
}

// Replaces the %s and %d conversions of `format` in order with `args`.
std::string Substitute(const std::string& format, const std::string* args, size_t count) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    // A percent sign before any other character, or at the very end, is copied as it stands.
    if (c == '%' && i + 1 < format.size() && (format[i + 1] == 's' || format[i + 1] == 'd')) {
      // A conversion with no argument left is dropped, and surplus arguments are ignored. Inserted
      // text is not scanned again, so a "%s" inside an argument survives.
      if (next < count) out += args[next++];
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

const std::string& Text(TextId id) { return Table()[static_cast<size_t>(id)]; }

const std::string& TextUtf8(TextId id) {
  static const auto table = [] {
    std::array<std::string, static_cast<size_t>(TextId::Count)> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = kSources[i];
    return t;
  }();
  return table[static_cast<size_t>(id)];
}

std::string Format(const std::string& format, const std::string& a) {
  return Substitute(format, &a, 1);
}

std::string Format(const std::string& format, const std::string& a, const std::string& b,
                   const std::string& c, const std::string& d) {
  const std::string args[] = {a, b, c, d};
  return Substitute(format, args, 4);
}

}  // namespace res
