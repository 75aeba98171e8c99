// The index of a workspace pane: its place in the tab bar and in the workspace's table of pane
// records. The one type every layer uses for it, the command rules included.
#pragma once

namespace res {

enum PaneIndex : int {
  PANE_NONE = -1,
  PANE_EDIT = 0,
  PANE_COMMAND = 1,
  PANE_SERVER = 2,
  PANE_BROWSER = 3,
  PANE_SETTING = 4,
  PANE_COUNT = 5,
};

// A tab's or a stored number's index as a pane, PANE_NONE when it names none.
constexpr PaneIndex ToPaneIndex(int index) {
  return index >= PANE_EDIT && index < PANE_COUNT ? static_cast<PaneIndex>(index) : PANE_NONE;
}

}  // namespace res
