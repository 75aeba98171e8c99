// Named request sets: the Settings pane's request values (method, option, stream, the server's
// environment box and the extra variables) saved under a name, for one script or for all, in
// the store's subkey "Presets" of the settings key. Every change is made under the store's
// lock on the list as the store holds it then, so two windows never lose each other's sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/FsPath.h"
#include "workspace/ISettingPane.h"

namespace workspace {

// One set, each value as the Settings pane holds it: native text (what was typed, in UTF-8),
// CR LF between the lines of the stream and the extra variables.
struct RequestPreset {
  std::string Name;
  codec::FsPath Script;  // the script it belongs to; empty: every script
  std::string Method = "GET";
  std::string Option;
  std::string Stream;
  int32_t CgiEnvironment = 0;  // as the box says: 0 or 1
  std::string ExtraEnvironment;

  bool operator==(const RequestPreset&) const = default;
};

// How a change of the list went.
enum class PresetResult {
  Done,
  Exists,   // the scope already has a set of that name: nothing changed
  Missing,  // the set is gone (another window deleted or renamed it)
  Failed,   // the store could not be read or written
};

// "<settings key>\Presets".
std::string PresetKey(const std::string& regKey);

// The sets that serve `script`: its own first, then those for every script, each in the order
// they were first saved. A script without a path sees only those for every script. Empty when
// the store cannot be read.
std::vector<RequestPreset> LoadPresets(const std::string& regKey, const codec::FsPath& script);

// Saves the set under its name and scope. A set of the same name and scope is replaced, in its
// place in the list, only with `replace`; without it the answer is Exists.
PresetResult SavePreset(const std::string& regKey, const RequestPreset& preset, bool replace);
// Gives the set of `name` in `script`'s scope the name `newName`, in its place in the list.
PresetResult RenamePreset(const std::string& regKey, const codec::FsPath& script,
                          const std::string& name, const std::string& newName);
PresetResult DeletePreset(const std::string& regKey, const codec::FsPath& script,
                          const std::string& name);

// The pane's request values now, as an unnamed set for every script.
RequestPreset TakePreset(const ISettingPane& pane);
// Fills the pane's request fields with the set's values; nothing else happens. A method the
// list does not hold leaves the method as it is.
void ApplyPreset(ISettingPane& pane, const RequestPreset& preset);

}  // namespace workspace
