// The text widget's capacity rule: how much of a text may go in where it replaces a part of the
// widget's text, counted as the panes count positions (UTF-16 units, a byte that belongs to no
// character one). Every way text comes into the widget asks it: streaming, replacing, typing,
// pasting, dropping, an input method's commit.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace editor {

class CCapacityRule {
 public:
  // The text outside what an insertion replaces. A character has at least one byte, so its
  // bytes alone can tell that an insertion fits; its units are asked only when they cannot,
  // since counting them means reading the text.
  struct Outside {
    size_t bytes = 0;
    std::function<size_t()> units;
  };

  explicit CCapacityRule(int chars = 0) { SetCapacity(chars); }

  // In units; a negative capacity is none.
  void SetCapacity(int chars) { m_nCapacity = chars < 0 ? 0 : chars; }
  int Capacity() const { return m_nCapacity; }

  // How many bytes of `text` (the widget's UTF-8) may go in: all of it when it fits, else as
  // many whole characters as fit. `spare`: units the insertion takes out of the text besides
  // (an input method's composition, which its commit replaces).
  size_t Fit(std::string_view text, const Outside& outside, size_t spare = 0) const;
  // An insertion known only by its length in bytes (a text the widget makes itself): it goes
  // in whole or is refused.
  bool Admits(size_t length, const Outside& outside) const;

  // How many bytes of `utf8` make at most `units` units, ending on a character.
  static size_t FitUnits(std::string_view utf8, size_t units);

 private:
  size_t SureRoom(size_t outsideBytes) const;
  size_t Room(const Outside& outside) const;

  int m_nCapacity = 0;
};

}  // namespace editor
