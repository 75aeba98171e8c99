/*
 * Settles what an insertion may put in: nullopt lets it stand, a string takes its place.
 */
#include "editor/InsertCheck.h"

#include <utility>

namespace editor {

std::optional<std::string> CInsertCheck::Check(size_t length, const CCapacityRule& capacity,
                                               const CCapacityRule::Outside& outside) {
  std::string expected = std::exchange(m_strExpected, {});
  if (length == 0) return std::nullopt;
  // Equal length is the only sign that the expected text is the one going in.
  if (expected.size() == length) {
    const size_t fits = capacity.Fit(expected, outside);
    if (fits == expected.size()) return std::nullopt;
    expected.resize(fits);
    return expected;
  }
  if (capacity.Admits(length, outside)) return std::nullopt;
  return std::string();
}

}  // namespace editor
