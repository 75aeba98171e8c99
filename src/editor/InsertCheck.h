// The capacity rule at the widget's insertion check, for what the user inserts: typing,
// pasting, dropping. The check tells only the length of what is about to go in, so the key
// press, paste or drop tells beforehand the text it will insert; a text the widget makes
// itself (a duplicated line) is known by its length alone.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "editor/CapacityRule.h"

namespace editor {

class CInsertCheck {
 public:
  // The widget's UTF-8 that the next insertion will be.
  void Expect(std::string_view text) { m_strExpected.assign(text); }
  void Forget() { m_strExpected.clear(); }

  // The widget is about to insert `length` bytes (0: an insertion the rule leaves alone).
  // Returns what goes in instead, when not all of it may: the expected text cut at the
  // capacity, or nothing at all for a text the widget makes itself that does not fit whole.
  // The expected text is forgotten either way.
  std::optional<std::string> Check(size_t length, const CCapacityRule& capacity,
                                   const CCapacityRule::Outside& outside);

 private:
  std::string m_strExpected;
};

}  // namespace editor
