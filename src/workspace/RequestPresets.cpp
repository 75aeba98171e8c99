/*
 * Stores named request sets as numbered values and moves them between the store and the Settings
 * pane. The table kParts drives reading, writing and deleting alike, so the three agree on which
 * values make up a set. Save, rename and delete pass a small function to ChangeList, which reads
 * the whole list, lets the function edit it and rewrites it only on Done. LoadPresets just reads
 * and filters, while TakePreset and ApplyPreset touch the pane alone and never the store.
 */
#include "workspace/RequestPresets.h"

#include <algorithm>

#include "platform/UserStore.h"
#include "res/Ids.h"

namespace workspace {
namespace {

using P = RequestPreset;

// A set's values, each stored as "<name><number>" with the sets numbered from 1 in their order;
// "Count" holds how many there are.
struct PartRow {
  const char* name;
  // At most one of the two pointers is set. A row with neither stands for Script, whose type fits
  // neither of them.
  std::string P::*text;
  int32_t P::*number;
};

// A new request value needs a row here and a line in both TakePreset and ApplyPreset. Changing a
// name here cuts off the values already stored under the old one.
constexpr PartRow kParts[] = {
    {"Name", &P::Name, nullptr},
    {"Script", nullptr, nullptr},  // the path, kept in its own type
    {"Method", &P::Method, nullptr},
    {"Option", &P::Option, nullptr},
    {"Stream", &P::Stream, nullptr},
    {"CgiEnvironment", nullptr, &P::CgiEnvironment},
    {"ExtraEnvironment", &P::ExtraEnvironment, nullptr},
};

constexpr const char* kCount = "Count";
// A count beyond this is taken as damage: nobody keeps that many sets by hand.
constexpr int32_t kMaxCount = 4096;

std::string ValueName(const PartRow& row, int32_t number) {
  return row.name + std::to_string(number);
}

// Values the store lacks keep the defaults of RequestPreset, such as "GET" for the method. The
// result reaches `out` only when the set has a name.
bool ReadOne(const platform::CStoreKey& key, int32_t number, RequestPreset& out) {
  RequestPreset p;
  for (const PartRow& row : kParts) {
    const std::string name = ValueName(row, number);
    if (row.number) {
      int32_t v = 0;
      if (key.QueryDword(name, v)) p.*row.number = v != 0 ? 1 : 0;
      continue;
    }
    std::string text;
    if (!key.QueryStringRaw(name, text)) continue;
    if (row.text)
      p.*row.text = std::move(text);
    else
      p.Script = codec::FsPath(std::move(text));
  }
  // A number without a name is no set.
  if (p.Name.empty()) return false;
  out = std::move(p);
  return true;
}

int32_t StoredCount(const platform::CStoreKey& key) {
  int32_t count = 0;
  if (!key.QueryDword(kCount, count)) return 0;
  return std::clamp(count, int32_t{0}, kMaxCount);
}

std::vector<RequestPreset> ReadAll(const platform::CStoreKey& key) {
  std::vector<RequestPreset> all;
  const int32_t count = StoredCount(key);
  for (int32_t n = 1; n <= count; ++n) {
    RequestPreset p;
    // Numbers that hold no set are left out, so the next WriteAll closes the gap: sets 1 and 3
    // become 1 and 2.
    if (ReadOne(key, n, p)) all.push_back(std::move(p));
  }
  return all;
}

void WriteOne(platform::CStoreKey& key, int32_t number, const RequestPreset& p) {
  for (const PartRow& row : kParts) {
    const std::string name = ValueName(row, number);
    if (row.number)
      key.SetDword(name, p.*row.number);
    else
      key.SetStringRaw(name, row.text ? p.*row.text : p.Script.Bytes());
  }
}

// The whole list in its new order; the numbers it no longer uses lose their values.
void WriteAll(platform::CStoreKey& key, const std::vector<RequestPreset>& all) {
  // Must be read before Count is overwritten, or the loop at the end would not know which numbers
  // to clear. Going from 5 sets to 4 deletes the values numbered 5.
  const int32_t before = StoredCount(key);
  const auto count = static_cast<int32_t>(all.size());
  key.SetDword(kCount, count);
  for (int32_t n = 1; n <= count; ++n) WriteOne(key, n, all[static_cast<size_t>(n - 1)]);
  for (int32_t n = count + 1; n <= before; ++n)
    for (const PartRow& row : kParts) key.DeleteValue(ValueName(row, n));
}

std::vector<RequestPreset>::iterator Find(std::vector<RequestPreset>& all,
                                          const codec::FsPath& script, const std::string& name) {
  // Script and name together identify a set, so one script and the sets for every script can each
  // have the same name.
  return std::find_if(all.begin(), all.end(),
                      [&](const RequestPreset& p) { return p.Script == script && p.Name == name; });
}

// Runs `change` on the list as the store holds it, under its lock, and writes what it left
// when it answers Done.
template <typename Change>
PresetResult ChangeList(const std::string& regKey, Change change) {
  platform::CStoreKey key;
  if (!key.Create(PresetKey(regKey))) return PresetResult::Failed;
  // Stays Failed if the function below never runs. Its answer is read only after Close, and a
  // failed Close overrides even Exists or Missing.
  PresetResult result = PresetResult::Failed;
  key.MergeOnClose([&](platform::CStoreKey& k) {
    std::vector<RequestPreset> all = ReadAll(k);
    result = change(all);
    if (result == PresetResult::Done) WriteAll(k, all);
  });
  if (!key.Close()) return PresetResult::Failed;
  return result;
}

}  // namespace

std::string PresetKey(const std::string& regKey) { return regKey + "\\Presets"; }

std::vector<RequestPreset> LoadPresets(const std::string& regKey, const codec::FsPath& script) {
  platform::CStoreKey key;
  if (!key.Create(PresetKey(regKey))) return {};
  std::vector<RequestPreset> all = ReadAll(key);
  key.Close();
  // The script's own sets first: they are what the user made for this very script.
  std::vector<RequestPreset> shown;
  // Without this test an empty path would list the sets for every script twice.
  if (!script.empty())
    std::copy_if(all.begin(), all.end(), std::back_inserter(shown),
                 [&](const RequestPreset& p) { return p.Script == script; });
  std::copy_if(all.begin(), all.end(), std::back_inserter(shown),
               [](const RequestPreset& p) { return p.Script.empty(); });
  return shown;
}

PresetResult SavePreset(const std::string& regKey, const RequestPreset& preset, bool replace) {
  // A set without a name would be written but skipped by ReadOne, so it is turned away before the
  // store is opened.
  if (preset.Name.empty()) return PresetResult::Missing;
  return ChangeList(regKey, [&](std::vector<RequestPreset>& all) {
    auto it = Find(all, preset.Script, preset.Name);
    if (it == all.end())
      all.push_back(preset);
    else if (!replace)
      return PresetResult::Exists;
    else
      *it = preset;
    return PresetResult::Done;
  });
}

PresetResult RenamePreset(const std::string& regKey, const codec::FsPath& script,
                          const std::string& name, const std::string& newName) {
  if (newName.empty()) return PresetResult::Missing;
  return ChangeList(regKey, [&](std::vector<RequestPreset>& all) {
    auto it = Find(all, script, name);
    if (it == all.end()) return PresetResult::Missing;
    // Has to come before the search for newName, which would find the set itself and answer
    // Exists.
    if (newName == name) return PresetResult::Done;
    if (Find(all, script, newName) != all.end()) return PresetResult::Exists;
    it->Name = newName;
    return PresetResult::Done;
  });
}

PresetResult DeletePreset(const std::string& regKey, const codec::FsPath& script,
                          const std::string& name) {
  return ChangeList(regKey, [&](std::vector<RequestPreset>& all) {
    auto it = Find(all, script, name);
    if (it == all.end()) return PresetResult::Missing;
    // The later sets move up one number: after deleting 2 of 3, the old third is written as 2 and
    // WriteAll clears number 3.
    all.erase(it);
    return PresetResult::Done;
  });
}

RequestPreset TakePreset(const ISettingPane& pane) {
  RequestPreset p;
  p.Method = pane.GetFieldNative(ids::IDC_SET_METHOD);
  p.Option = pane.GetFieldNative(ids::IDC_SET_OPTION);
  p.Stream = pane.GetFieldNative(ids::IDC_SET_STREAM);
  // Only the text "1" counts as set. ApplyPreset writes "1" or "0", so the box survives the way
  // there and back.
  p.CgiEnvironment = pane.GetFieldNative(ids::IDC_SET_CGIENV) == "1" ? 1 : 0;
  p.ExtraEnvironment = pane.GetFieldNative(ids::IDC_SET_EXTRAENV);
  return p;
}

void ApplyPreset(ISettingPane& pane, const RequestPreset& preset) {
  pane.SetFieldNative(ids::IDC_SET_METHOD, preset.Method);
  pane.SetFieldNative(ids::IDC_SET_OPTION, preset.Option);
  pane.SetFieldNative(ids::IDC_SET_STREAM, preset.Stream);
  pane.SetFieldNative(ids::IDC_SET_CGIENV, preset.CgiEnvironment != 0 ? "1" : "0");
  pane.SetFieldNative(ids::IDC_SET_EXTRAENV, preset.ExtraEnvironment);
}

}  // namespace workspace
