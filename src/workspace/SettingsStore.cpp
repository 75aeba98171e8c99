/*
 * Moves the workspace's record, the frame's bar flags and the window placement between memory and
 * a key of the user store. LoadSettings reads each value over its default and hands those with a
 * field or pane to the holder; Held goes the other way, laying what the holder and the process's
 * current directory say over a copy of the record. SaveSettings then walks kValues: a value that
 * differs from the loaded snapshot is written at once, one that equals it is put off to a merge
 * callback. The bars are saved by the same scheme, while the placement is one comma-separated text
 * that is parsed strictly. A name or kind must agree between LoadSettings and kValues, since
 * reading and writing are listed separately.
 */
#include "workspace/SettingsStore.h"

#include "res/Ids.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace workspace {
namespace {

// Texts are read whatever their length: a fixed buffer would drop a long stream at the next
// start although it was saved whole.
constexpr size_t kAnyLength = SIZE_MAX;

constexpr int32_t kVisible = 268435456;  // the window-visible style bit

// The counterpart of Kind::Cp932 in WriteValue: what SetString wrote is read by QueryString, not
// by the raw query. A missing value leaves the field as it was, which is its default.
void ReadText(const platform::CStoreKey& key, const char* name, std::string& field) {
  std::string v;
  if (key.QueryString(name, v, kAnyLength)) field = v;
}

// Paths, command lines and what the user typed are kept exactly as they are.
bool ReadNative(const platform::CStoreKey& key, const char* name, std::string& field) {
  // The query fills a local, so a failed one cannot disturb the default already in the field.
  std::string v;
  if (!key.QueryStringRaw(name, v)) return false;
  field = std::move(v);
  return true;
}

void ReadNumber(const platform::CStoreKey& key, const char* name, int32_t& field) {
  int32_t v = 0;
  if (key.QueryDword(name, v)) field = v;
}

// Doubles the buffer while getcwd reports ERANGE, so 4096 bytes become 8192 and so on. Any other
// error, such as the folder having been deleted, ends the loop with false and leaves `out` alone.
bool CurrentFolder(std::string& out) {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return false;
    buf.resize(buf.size() * 2);
  }
  out = buf.data();
  return true;
}

}  // namespace

// The file is really created, so the name is taken from here on, and it stays on disk until
// someone deletes it. An unset and an empty TMPDIR both lead to /tmp.
std::string MakeTempPath() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env && *env) ? env : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string tmpl = dir + "/" + config::kTempPrefix + "XXXXXX";
  // mkstemp replaces the X's inside tmpl itself, which is why tmpl is the finished path
  // afterwards.
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return std::string();
  close(fd);
  return tmpl;
}

void LoadSettings(platform::CStoreKey& key, const std::string& regKey, WorkspaceSettings& settings,
                  ISettingsHolder& holder) {
  // A key that cannot be opened answers every query as missing: all defaults.
  key.Create(regKey);
  // The record is built aside and replaces the caller's at the end, but the holder is filled along
  // the way, with the default where the store has no value.
  WorkspaceSettings s;

  ReadNative(key, "Command", s.Command);
  holder.SetFieldNative(ids::IDC_SET_COMMAND, s.Command);
  ReadNative(key, "RootDir", s.RootDir);
  holder.SetFieldNative(ids::IDC_SET_ROOTDIR, s.RootDir);
  ReadNative(key, "Server", s.Server);
  holder.SetFieldNative(ids::IDC_SET_SERVER, s.Server);
  ReadNative(key, "DefaultExt", s.DefaultExt);
  ReadNumber(key, "FontSizeEditer", s.FontSizeEditer);
  holder.SetPointSize(res::PANE_EDIT, s.FontSizeEditer);
  ReadNumber(key, "FontSizeCommand", s.FontSizeCommand);
  holder.SetPointSize(res::PANE_COMMAND, s.FontSizeCommand);
  ReadNumber(key, "FontSizeServer", s.FontSizeServer);
  holder.SetPointSize(res::PANE_SERVER, s.FontSizeServer);
  ReadNumber(key, "WaitTime", s.WaitTime);
  // Only a missing value makes a new file; a stored one is kept even if it is empty or its file is
  // gone. TempPath ends up empty when no file could be made.
  if (!ReadNative(key, "TempPath", s.TempPath)) s.TempPath = MakeTempPath();
  // chdir acts on the whole process, so relative paths resolve from the restored folder
  // afterwards. When it fails, the record still carries the stored name until Held puts the real
  // current directory over it.
  if (ReadNative(key, "CurrentDirectory", s.CurrentDirectory) &&
      chdir(s.CurrentDirectory.c_str()) != 0) {
    // The folder is gone: the program stays where it was started.
  }
  ReadNumber(key, "RecentFiles", s.RecentFiles);
  ReadNumber(key, "LeftMargin", s.LeftMargin);
  ReadNumber(key, "SplitCommand", s.SplitCommand);
  ReadNumber(key, "SplitServer", s.SplitServer);
  ReadNumber(key, "SplitBrowser", s.SplitBrowser);
  ReadText(key, "FontName", s.FontName);
  ReadNumber(key, "DbClickEditGoLine", s.DbClickEditGoLine);
  ReadNative(key, "Stream", s.Stream);  // every character typed, in UTF-8
  holder.SetFieldNative(ids::IDC_SET_STREAM, s.Stream);
  ReadNumber(key, "CgiEnvironment", s.CgiEnvironment);
  // The field knows just "1" and "0", so a stored 5 shows as "1". Held compares the two as on or
  // off and thereby keeps the 5.
  holder.SetFieldNative(ids::IDC_SET_CGIENV, s.CgiEnvironment != 0 ? "1" : "0");
  ReadNative(key, "ExtraEnvironment", s.ExtraEnvironment);
  holder.SetFieldNative(ids::IDC_SET_EXTRAENV, s.ExtraEnvironment);
  ReadNumber(key, "KeepHistory", s.KeepHistory);
  ReadNumber(key, "CarryCookies", s.CarryCookies);
  holder.SetFieldNative(ids::IDC_SET_CARRYCOOKIES, s.CarryCookies != 0 ? "1" : "0");
  ReadNative(key, "ServerErrorLog", s.ServerErrorLog);
  holder.SetFieldNative(ids::IDC_SET_ERRORLOG, s.ServerErrorLog);
  ReadNumber(key, "Multipart", s.Multipart);
  holder.SetFieldNative(ids::IDC_SET_MULTIPART, s.Multipart != 0 ? "1" : "0");
  ReadNumber(key, "ServerSendsStream", s.ServerSendsStream);
  holder.SetFieldNative(ids::IDC_SET_SERVERSTREAM, s.ServerSendsStream != 0 ? "1" : "0");
  ReadNumber(key, "CheckWhileTyping", s.CheckWhileTyping);
  holder.SetFieldNative(ids::IDC_SET_CHECKTYPING, s.CheckWhileTyping != 0 ? "1" : "0");

  settings = std::move(s);
  key.Close();
}

namespace {

// Chooses the setter in WriteValue, and must match the reader that LoadSettings uses for the same
// name.
enum class Kind { Native, Cp932, Number };

// Exactly one of the two member pointers is set, and it must fit the kind: WriteValue goes by
// kind, SameValue by whether text is null, and using a null member pointer is undefined.
struct ValueRow {
  const char* name;
  Kind kind;
  std::string WorkspaceSettings::*text;
  int32_t WorkspaceSettings::*number;
};

using S = WorkspaceSettings;

// The workspace's values in the order in which they are written.
constexpr ValueRow kValues[] = {
    {"Command", Kind::Native, &S::Command, nullptr},
    {"RootDir", Kind::Native, &S::RootDir, nullptr},
    {"Server", Kind::Native, &S::Server, nullptr},
    {"DefaultExt", Kind::Native, &S::DefaultExt, nullptr},
    {"FontSizeEditer", Kind::Number, nullptr, &S::FontSizeEditer},
    {"FontSizeCommand", Kind::Number, nullptr, &S::FontSizeCommand},
    {"FontSizeServer", Kind::Number, nullptr, &S::FontSizeServer},
    {"WaitTime", Kind::Number, nullptr, &S::WaitTime},
    {"TempPath", Kind::Native, &S::TempPath, nullptr},
    {"CurrentDirectory", Kind::Native, &S::CurrentDirectory, nullptr},
    {"RecentFiles", Kind::Number, nullptr, &S::RecentFiles},
    {"LeftMargin", Kind::Number, nullptr, &S::LeftMargin},
    {"SplitCommand", Kind::Number, nullptr, &S::SplitCommand},
    {"SplitServer", Kind::Number, nullptr, &S::SplitServer},
    {"SplitBrowser", Kind::Number, nullptr, &S::SplitBrowser},
    {"FontName", Kind::Cp932, &S::FontName, nullptr},
    {"DbClickEditGoLine", Kind::Number, nullptr, &S::DbClickEditGoLine},
    {"Stream", Kind::Native, &S::Stream, nullptr},
    {"CgiEnvironment", Kind::Number, nullptr, &S::CgiEnvironment},
    {"ExtraEnvironment", Kind::Native, &S::ExtraEnvironment, nullptr},
    {"KeepHistory", Kind::Number, nullptr, &S::KeepHistory},
    {"CarryCookies", Kind::Number, nullptr, &S::CarryCookies},
    {"ServerErrorLog", Kind::Native, &S::ServerErrorLog, nullptr},
    {"Multipart", Kind::Number, nullptr, &S::Multipart},
    {"ServerSendsStream", Kind::Number, nullptr, &S::ServerSendsStream},
    {"CheckWhileTyping", Kind::Number, nullptr, &S::CheckWhileTyping},
};

void WriteValue(platform::CStoreKey& key, const ValueRow& row, const WorkspaceSettings& s) {
  switch (row.kind) {
    case Kind::Native: key.SetStringRaw(row.name, s.*row.text); break;
    case Kind::Cp932: key.SetString(row.name, s.*row.text); break;
    case Kind::Number: key.SetDword(row.name, s.*row.number); break;
  }
}

bool SameValue(const ValueRow& row, const WorkspaceSettings& a, const WorkspaceSettings& b) {
  return row.text ? a.*row.text == b.*row.text : a.*row.number == b.*row.number;
}

// One raw query serves rows of all kinds and the bars too, so the check relies on it answering for
// numbers as well as texts.
bool Stored(const platform::CStoreKey& key, const char* name) {
  std::string any;
  return key.QueryStringRaw(name, any);
}

// A box's stored number stays as read while the box says the same.
void KeepFlag(ISettingsHolder& holder, int id, int32_t stored, int32_t& out) {
  // With 7 stored, a box at "1" leaves `out` at 7 and a box at "0" makes it 0; with 0 stored, "1"
  // makes it 1. `out` must already hold the stored number, as it is not set when the two agree.
  const bool on = holder.GetFieldNative(id) == "1";
  if (on != (stored != 0)) out = on ? 1 : 0;
}

// Starts from a copy, so values without a holder, such as WaitTime or TempPath, pass through from
// the record. `haveCwd` tells the caller whether CurrentDirectory is the real one or just the
// record's old text.
WorkspaceSettings Held(const WorkspaceSettings& settings, ISettingsHolder& holder, bool& haveCwd) {
  WorkspaceSettings s = settings;
  s.Command = holder.GetFieldNative(ids::IDC_SET_COMMAND);
  s.RootDir = holder.GetFieldNative(ids::IDC_SET_ROOTDIR);
  s.Server = holder.GetFieldNative(ids::IDC_SET_SERVER);
  s.FontSizeEditer = holder.GetPointSize(res::PANE_EDIT);
  s.FontSizeCommand = holder.GetPointSize(res::PANE_COMMAND);
  s.FontSizeServer = holder.GetPointSize(res::PANE_SERVER);
  std::string cwd;
  haveCwd = CurrentFolder(cwd);
  if (haveCwd) s.CurrentDirectory = cwd;
  s.Stream = holder.GetFieldNative(ids::IDC_SET_STREAM);
  // The stored number stays as read while the box says the same.
  const bool cgi = holder.GetFieldNative(ids::IDC_SET_CGIENV) == "1";
  if (cgi != (settings.CgiEnvironment != 0)) s.CgiEnvironment = cgi ? 1 : 0;
  s.ExtraEnvironment = holder.GetFieldNative(ids::IDC_SET_EXTRAENV);
  const bool carry = holder.GetFieldNative(ids::IDC_SET_CARRYCOOKIES) == "1";
  if (carry != (settings.CarryCookies != 0)) s.CarryCookies = carry ? 1 : 0;
  s.ServerErrorLog = holder.GetFieldNative(ids::IDC_SET_ERRORLOG);
  KeepFlag(holder, ids::IDC_SET_MULTIPART, settings.Multipart, s.Multipart);
  KeepFlag(holder, ids::IDC_SET_SERVERSTREAM, settings.ServerSendsStream, s.ServerSendsStream);
  KeepFlag(holder, ids::IDC_SET_CHECKTYPING, settings.CheckWhileTyping, s.CheckWhileTyping);
  return s;
}

}  // namespace

// The snapshot comes from the same function as the values of a later save. If a pane answers with
// another size than it was given, both sides carry that answer and it does not count as a change.
WorkspaceSettings HeldSettings(const WorkspaceSettings& settings, ISettingsHolder& holder) {
  bool haveCwd = false;
  return Held(settings, holder, haveCwd);
}

bool SaveSettings(platform::CStoreKey& key, const std::string& regKey,
                  const WorkspaceSettings& settings, ISettingsHolder& holder,
                  const WorkspaceSettings* loaded) {
  bool haveCwd = false;
  // Taken once, before the key is opened, so the direct writes and the merge work from the same
  // values.
  const WorkspaceSettings now = Held(settings, holder, haveCwd);
  if (!key.Create(regKey)) return false;

  key.SetString("", res::Text(res::TextId::StoreNotice));
  std::vector<const ValueRow*> asLoaded;
  for (const auto& row : kValues) {
    // A folder that no longer exists has no name to keep: the stored one stays.
    if (row.text == &S::CurrentDirectory && !haveCwd) continue;
    // Without a snapshot every row that gets here is written, whatever the store holds.
    if (loaded && SameValue(row, now, *loaded))
      asLoaded.push_back(&row);
    else
      WriteValue(key, row, now);
  }
  // Another window may have changed what this one left alone: that change stays.
  if (!asLoaded.empty())
    key.MergeOnClose([asLoaded, now](platform::CStoreKey& k) {
      // Say WaitTime was loaded as 30 and is still 30 here, while another window stored 60: the
      // name is found and 60 stays. Had the value been removed, 30 would be written. The row
      // pointers stay valid because kValues is static.
      for (const ValueRow* row : asLoaded)
        if (!Stored(k, row->name)) WriteValue(k, *row, now);
    });
  // The merge has to be registered before this call, whose result is the save's result.
  return key.Close();
}

namespace {

struct BarRow {
  const char* name;
  bool BarVisibility::*field;
};

// The record's order, in which the values are read and written.
constexpr BarRow kBars[] = {
    {"ShowToolBar", &BarVisibility::ShowToolBar},
    {"ShowStatusBar", &BarVisibility::ShowStatusBar},
    {"ShowAddressBar", &BarVisibility::ShowAddressBar},
    {"ShowTabBar", &BarVisibility::ShowTabBar},
    {"ShowBrowserBar", &BarVisibility::ShowBrowserBar},
};

}  // namespace

bool LoadBarVisibility(platform::CStoreKey& key, const std::string& regKey, BarVisibility& bars) {
  if (!key.Create(regKey)) return false;
  const BarVisibility defaults;
  for (const auto& row : kBars) {
    int32_t v = 0;
    // A missing value takes the default of a fresh BarVisibility, not what the caller had in
    // `bars`.
    bars.*row.field = key.QueryDword(row.name, v) ? v != 0 : defaults.*row.field;
  }
  return true;
}

bool SaveBarVisibility(platform::CStoreKey& key, const std::string& regKey,
                       const BarVisibility& bars, const BarVisibility* loaded) {
  if (!key.Create(regKey)) return false;
  std::vector<const BarRow*> asLoaded;
  for (const auto& row : kBars) {
    if (loaded && loaded->*row.field == bars.*row.field)
      asLoaded.push_back(&row);
    else
      key.SetDword(row.name, bars.*row.field ? kVisible : 0);
  }
  if (!asLoaded.empty())
    key.MergeOnClose([asLoaded, bars](platform::CStoreKey& k) {
      // The key stays open after the return, so this can run when the caller's `bars` is gone;
      // hence the captures by value.
      for (const BarRow* row : asLoaded)
        if (!Stored(k, row->name)) k.SetDword(row->name, bars.*row->field ? kVisible : 0);
    });
  // True says that the key was opened and the values handed over, not that they are on disk.
  return true;
}

namespace {

constexpr const char* kPlacementName = "WindowPlacement";

// The value's numbers in their order; the last is the maximised flag.
constexpr int32_t WindowPlacement::*kPlacementParts[] = {
    &WindowPlacement::Left, &WindowPlacement::Top, &WindowPlacement::Width,
    &WindowPlacement::Height};

// Reads an optional minus and one to nine digits, leaving `at` behind them: "-12," gives -12 with
// `at` on the comma. A tenth digit is refused, so the result is at most 999999999 either way and
// fits an int32_t. On failure `at` may have moved, so the caller must give up.
bool ParseNumber(const std::string& text, size_t& at, long long& out) {
  const size_t start = at;
  if (at < text.size() && text[at] == '-') ++at;
  const size_t digits = at;
  long long v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digits < 9)
    v = v * 10 + (text[at++] - '0');
  if (at == digits || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return false;
  out = text[start] == '-' ? -v : v;
  return true;
}

// "10,20,800,600,1" gives place 10,20, size 800 by 600, maximised. `out` is assigned after the
// last check, so a refused text changes nothing.
bool ParsePlacement(const std::string& text, WindowPlacement& out) {
  WindowPlacement p;
  size_t at = 0;
  long long v = 0;
  for (const auto part : kPlacementParts) {
    // The bounds test comes before the comma is read and stepped over; a text that ends early is
    // refused here.
    if (!ParseNumber(text, at, v) || at >= text.size() || text[at++] != ',') return false;
    p.*part = static_cast<int32_t>(v);
  }
  // The flag must be the last thing in the text, so a trailing blank or a sixth number is refused.
  if (!ParseNumber(text, at, v) || at != text.size() || (v != 0 && v != 1)) return false;
  p.Maximized = v == 1;
  // Left and Top may be negative, but a window without a positive size could not be shown again.
  if (p.Width <= 0 || p.Height <= 0) return false;
  out = p;
  return true;
}

}  // namespace

bool LoadWindowPlacement(platform::CStoreKey& key, const std::string& regKey,
                         WindowPlacement& placement) {
  std::string text;
  return key.Create(regKey) && key.QueryString(kPlacementName, text, kAnyLength) &&
         ParsePlacement(text, placement);
}

bool SaveWindowPlacement(platform::CStoreKey& key, const std::string& regKey,
                         const WindowPlacement& placement) {
  if (!key.Create(regKey)) return false;
  std::string text;
  // Each number is followed by its comma and the flag by none, which is exactly the form
  // ParsePlacement accepts.
  for (const auto part : kPlacementParts) text += std::to_string(placement.*part) + ",";
  text += placement.Maximized ? "1" : "0";
  return key.SetString(kPlacementName, text);
}

}  // namespace workspace
