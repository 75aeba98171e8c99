// Loading and saving the workspace's values and the main frame's bar visibility.
#pragma once

#include <cstdint>
#include <string>

#include "platform/UserStore.h"
#include "res/PaneIndex.h"
#include "workspace/WorkspaceSettings.h"

namespace workspace {

// What holds some of the values at run time: the Settings pane's fields and the text panes.
class ISettingsHolder {  // implemented by the workspace window, window thread
 public:
  virtual ~ISettingsHolder() = default;
  // Fields 32772, 1017, 32773, 1033 and 1035 as native text: what was typed, in UTF-8, with
  // the file system's own bytes where a path holds bytes that are no UTF-8; 1034 "1" or "0".
  virtual std::string GetFieldNative(int id) = 0;
  virtual void SetFieldNative(int id, const std::string& text) = 0;
  // The point size of a text pane (Edit, Run, Server).
  virtual int GetPointSize(res::PaneIndex pane) = 0;
  virtual void SetPointSize(res::PaneIndex pane, int points) = 0;
};

// Reads every value (a missing one takes its default) and hands it to its holder; restores the
// current directory when one is stored. The key is closed at the end.
void LoadSettings(platform::CStoreKey& key, const std::string& regKey, WorkspaceSettings& settings,
                  ISettingsHolder& holder);
// The record with what the holders hold now and the current directory filled in: the values
// as a save would write them. Taken right after the load, it tells a save what this instance
// has changed since.
WorkspaceSettings HeldSettings(const WorkspaceSettings& settings, ISettingsHolder& holder);
// Writes the values, the notice first; nothing when the key cannot be opened. With `loaded`
// (HeldSettings after the load) a value still as loaded is written only where the store has
// none by then, so that another instance's change to it stays. False when the values did not
// reach the store.
bool SaveSettings(platform::CStoreKey& key, const std::string& regKey,
                  const WorkspaceSettings& settings, ISettingsHolder& holder,
                  const WorkspaceSettings* loaded = nullptr);

// A new empty file "~mv..." in $TMPDIR or /tmp; its path, empty when none could be made.
std::string MakeTempPath();

// Visibility of the frame's five stored bars.
struct BarVisibility {
  bool ShowToolBar = true;
  bool ShowStatusBar = true;
  bool ShowAddressBar = true;
  bool ShowTabBar = true;
  bool ShowBrowserBar = false;
};

// Reads the five values (non-zero shows; a missing one takes its default). False, with `bars`
// untouched, when the key cannot be opened. The key is left open.
bool LoadBarVisibility(platform::CStoreKey& key, const std::string& regKey, BarVisibility& bars);
// Writes 268435456 for a shown bar, 0 for a hidden one; with `loaded`, a bar still as loaded
// only where the store has no value for it. The key is left open; its values reach the file
// when it is next opened or destroyed.
bool SaveBarVisibility(platform::CStoreKey& key, const std::string& regKey,
                       const BarVisibility& bars, const BarVisibility* loaded = nullptr);

// The main window's last normal place and size (its client area, in the screen's logical
// pixels) and whether it was maximised.
struct WindowPlacement {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Maximized = false;
};

// Reads `WindowPlacement` ("left,top,width,height,maximised"). False, with `placement`
// untouched, when the key cannot be opened or the value is missing, malformed or has no size.
// The key is left open.
bool LoadWindowPlacement(platform::CStoreKey& key, const std::string& regKey,
                         WindowPlacement& placement);
// Writes it; the key is left open, as for the bars.
bool SaveWindowPlacement(platform::CStoreKey& key, const std::string& regKey,
                         const WindowPlacement& placement);

}  // namespace workspace
