// The desktop's list of recent files, judged as GTK's programs read it: through GLib's own
// bookmark-file reader (GLib is there with Qt; it is loaded by name, as its headers need not be).
#include "platform/DesktopRecent.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

using platform::AddToRecentlyUsed;
using platform::RecentlyUsedUri;
using test::TempDir;

// What GLib makes of one bookmark.
struct Bookmark {
  std::string mime;
  // Seconds since the epoch, as GLib returns them; the fractions written in the list are lost
  // here.
  int64_t added = 0;
  int64_t modified = 0;
  struct App {
    std::string exec;  // expanded, as a program would run it
    unsigned count = 0;
  };
  // Keyed by the name under which a program registered itself, such as "gedit". One bookmark can
  // carry several programs, each with its own count.
  std::map<std::string, App> apps;
};

// GLib's GBookmarkFile, as GtkRecentManager uses it. Empty with `error` set when GLib does not
// take the file.
class GlibList {
 public:
  explicit GlibList(const std::string& path) {
    void* glib = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!glib) {
      error = "libglib-2.0.so.0 cannot be loaded";
      return;
    }
    // Load copies what it needs into std::string and plain numbers, so nothing here points into
    // the library once it is closed.
    Load(glib, path);
    dlclose(glib);
  }

  std::map<std::string, Bookmark> bookmarks;  // by URI
  std::string error;

 private:
  // Mirrors the layout of GLib's public GError, since its headers are not included. The fields
  // must keep this order and these types, or `message` would be read from the wrong place.
  struct GError {
    uint32_t domain;
    int code;
    char* message;
  };
  // F must match the C signature of the named function exactly, as the cast hides any mismatch
  // from the compiler. A missing symbol gives null, which Load checks before the first call.
  template <typename F>
  static F Get(void* glib, const char* name) {
    return reinterpret_cast<F>(dlsym(glib, name));
  }

  void Load(void* glib, const std::string& path) {
    auto make = Get<void* (*)()>(glib, "g_bookmark_file_new");
    auto drop = Get<void (*)(void*)>(glib, "g_bookmark_file_free");
    auto load = Get<int (*)(void*, const char*, GError**)>(glib, "g_bookmark_file_load_from_file");
    auto uris = Get<char** (*)(void*, size_t*)>(glib, "g_bookmark_file_get_uris");
    auto mime = Get<char* (*)(void*, const char*, GError**)>(glib, "g_bookmark_file_get_mime_type");
    auto added = Get<time_t (*)(void*, const char*, GError**)>(glib, "g_bookmark_file_get_added");
    auto modified =
        Get<time_t (*)(void*, const char*, GError**)>(glib, "g_bookmark_file_get_modified");
    auto apps = Get<char** (*)(void*, const char*, size_t*, GError**)>(
        glib, "g_bookmark_file_get_applications");
    auto info = Get<int (*)(void*, const char*, const char*, char**, unsigned*, time_t*, GError**)>(
        glib, "g_bookmark_file_get_app_info");
    auto freeStrings = Get<void (*)(char**)>(glib, "g_strfreev");
    auto freeText = Get<void (*)(void*)>(glib, "g_free");
    auto freeError = Get<void (*)(GError*)>(glib, "g_error_free");
    if (!make || !drop || !load || !uris || !mime || !added || !modified || !apps || !info ||
        !freeStrings || !freeText || !freeError) {
      error = "GLib lacks a bookmark-file function";
      return;
    }
    void* file = make();
    GError* failure = nullptr;
    if (!load(file, path.c_str(), &failure)) {
      // The message is copied into `error` before the GError that owns it is freed. Tests compare
      // `error` with "" before they count bookmarks, so a refused file shows GLib's reason and not
      // just a wrong size.
      error = failure ? failure->message : "not loaded";
      if (failure) freeError(failure);
      drop(file);
      return;
    }
    // The array ends with a null pointer, so its length is not asked for. GLib allocates the array
    // and its strings, and freeStrings releases both.
    char** list = uris(file, nullptr);
    for (char** uri = list; uri && *uri; ++uri) {
      // The key is the href as GLib reports it, so two spellings of one file would show up as two
      // bookmarks.
      Bookmark& b = bookmarks[*uri];
      char* type = mime(file, *uri, nullptr);
      b.mime = type ? type : "";
      // g_free accepts null, so a bookmark without a MIME type needs no branch here, nor does
      // `exec` below when the query fails.
      freeText(type);
      b.added = added(file, *uri, nullptr);
      b.modified = modified(file, *uri, nullptr);
      char** names = apps(file, *uri, nullptr, nullptr);
      for (char** name = names; name && *name; ++name) {
        char* exec = nullptr;
        unsigned count = 0;
        time_t stamp = 0;
        if (info(file, *uri, *name, &exec, &count, &stamp, nullptr))
          b.apps[*name] = Bookmark::App{exec ? exec : "", count};
        freeText(exec);
      }
      freeStrings(names);
    }
    freeStrings(list);
    drop(file);
  }
};

// A list as a GTK program leaves it: gedit opened two files, one with a title and a group.
const char* const kOthersList = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <!-- kept -->
  <bookmark href="file:///srv/other.txt" added="2024-01-02T03:04:05.000006Z" modified="2024-01-02T03:04:05.000006Z" visited="2024-01-02T03:04:05.000006Z">
    <title>as it was</title>
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:groups><bookmark:group>kept group</bookmark:group></bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2024-01-02T03:04:05.000006Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
  <bookmark href="SAME" added="2024-01-02T03:04:05.000006Z" modified="2024-01-02T03:04:05.000006Z" visited="2024-01-02T03:04:05.000006Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/x-perl"/>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2024-01-02T03:04:05.000006Z" count="2"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// Replaces the first occurrence only. `what` must occur in the text: otherwise find gives npos and
// replace throws std::out_of_range.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  text.replace(text.find(what), what.size(), with);
  return text;
}

// Gives each test a temporary folder of its own, which holds both the scripts and the list, so the
// user's real list is not touched.
class DesktopRecent : public ::testing::Test {
 protected:
  // Writes a file and returns its path. The default text is a Perl first line, and the scripts
  // made with it are expected to be listed as application/x-perl.
  std::string Script(const std::string& name, const std::string& text = "#!/usr/bin/perl\n") {
    return m_dir.Write(name, text);
  }
  TempDir m_dir;
  // Must be declared after m_dir, which its initializer uses. Tests that plant a list or a link
  // here create the share folder first; those that start without a list leave that to
  // AddToRecentlyUsed.
  const std::string m_list = m_dir.File("share/recently-used.xbel");
};

TEST_F(DesktopRecent, ANewListHoldsEachFileWithThisProgram) {
  const std::string text = Script("notes.txt", "plain\n");
  const std::string perl = Script("hello.cgi");
  // Taken before the call, so the entry's time can be equal to it or later but not earlier.
  const time_t before = time(nullptr);
  ASSERT_TRUE(AddToRecentlyUsed(m_list, {text, perl}));
  const GlibList glib(m_list);
  ASSERT_EQ(glib.error, "");
  ASSERT_EQ(glib.bookmarks.size(), 2u);
  for (const auto& [path, mime] : {std::pair{text, "text/plain"}, {perl, "application/x-perl"}}) {
    SCOPED_TRACE(path);
    // The plain path serves as the URI because these names hold no character that needs a percent
    // escape.
    const Bookmark& b = glib.bookmarks.at("file://" + path);
    EXPECT_EQ(b.mime, mime);
    EXPECT_GE(b.added, before);
    ASSERT_EQ(b.apps.count("Morvane"), 1u);
    EXPECT_EQ(b.apps.at("Morvane").count, 1u);
    EXPECT_EQ(b.apps.at("Morvane").exec, "morvane " + path);  // GLib unquotes and expands %f
  }
  struct stat st {};
  ASSERT_EQ(stat(m_list.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // what the user opened is the user's own business
}

TEST_F(DesktopRecent, OtherProgramsEntriesStayAndAFilesOwnEntryIsUpdated) {
  const std::string same = Script("same.cgi");
  const std::string fresh = Script("fresh.pl");
  std::filesystem::create_directories(m_dir.File("share"));
  // Puts the script's own URI into gedit's second bookmark, so the file to be added is already
  // listed by another program.
  const std::string original = Replace(kOthersList, "SAME", "file://" + same);
  m_dir.Write(m_list, original);
  // Differs from the 0600 that a new list gets, so a rewrite that fell back to that mode would be
  // noticed at the end.
  chmod(m_list.c_str(), 0640);
  ASSERT_TRUE(AddToRecentlyUsed(m_list, {same}));
  // Adds `same` a second time and `fresh` for the first time. This program's count for `same` must
  // go from 1 to 2, while gedit's count of 2 stays.
  ASSERT_TRUE(AddToRecentlyUsed(m_list, {same, fresh}));

  const GlibList glib(m_list);
  ASSERT_EQ(glib.error, "");
  // other.txt, same.cgi and fresh.pl: the two additions of same.cgi must not make a second
  // bookmark for it.
  ASSERT_EQ(glib.bookmarks.size(), 3u);
  const Bookmark& other = glib.bookmarks.at("file:///srv/other.txt");
  EXPECT_EQ(other.mime, "text/plain");
  ASSERT_EQ(other.apps.size(), 1u);
  EXPECT_EQ(other.apps.at("gedit").count, 3u);
  EXPECT_EQ(other.modified, 1704164645);  // 2024-01-02T03:04:05Z

  const Bookmark& mine = glib.bookmarks.at("file://" + same);
  EXPECT_EQ(mine.mime, "application/x-perl");
  EXPECT_EQ(mine.added, 1704164645);  // first added by gedit
  // The first-added time stays in 2024 while the modified time moves on to this run.
  EXPECT_GT(mine.modified, mine.added);
  EXPECT_EQ(mine.apps.at("gedit").count, 2u);
  EXPECT_EQ(mine.apps.at("Morvane").count, 2u);  // opened twice here
  EXPECT_EQ(glib.bookmarks.at("file://" + fresh).apps.at("Morvane").count, 1u);

  // What this program does not read it writes back as it was, and the file keeps its mode.
  const std::string now = TempDir::Read(m_list);
  // These are checked in the raw text, because GlibList does not collect comments, titles or
  // groups.
  EXPECT_NE(now.find("<!-- kept -->"), std::string::npos) << now;
  EXPECT_NE(now.find("<title>as it was</title>"), std::string::npos) << now;
  EXPECT_NE(now.find("<bookmark:group>kept group</bookmark:group>"), std::string::npos) << now;
  struct stat st {};
  ASSERT_EQ(stat(m_list.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(DesktopRecent, FileUrisArePercentEncodedFromTheFileSystemsBytes) {
  struct Case {
    std::string name;
    std::string encoded;
  } cases[] = {
      {"a b.cgi", "a%20b.cgi"},
      {"caf\xC3\xA9.cgi", "caf%C3%A9.cgi"},
      {"x\xFF.cgi", "x%FF.cgi"},  // no UTF-8: the byte itself
      {"100%;#?.pl", "100%25%3B%23%3F.pl"},
      {"a&b'(c)+,=@$!*~_-.pl", "a&b'(c)+,=@$!*~_-.pl"},  // as GLib leaves them
      {"<\"q\">.pl", "%3C%22q%22%3E.pl"},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Script(c.name);
    paths.push_back(path);
    EXPECT_EQ(RecentlyUsedUri(path),
              "file://" + RecentlyUsedUri(m_dir.Path().string()).substr(7) + "/" + c.encoded);
  }
  // All names go into one list, so one badly written entry would spoil the file for GLib. A URI
  // may keep '&' as it is, but in the XML attribute that character has to be escaped, and GLib
  // undoes this on reading.
  ASSERT_TRUE(AddToRecentlyUsed(m_list, paths));
  const GlibList glib(m_list);
  ASSERT_EQ(glib.error, "");
  for (const std::string& path : paths) EXPECT_EQ(glib.bookmarks.count(RecentlyUsedUri(path)), 1u);
}

TEST_F(DesktopRecent, AnEntryWrittenWithOtherEscapesIsTheSameEntry) {
  const std::string path = Script("caf\xC3\xA9 & co.cgi");
  std::filesystem::create_directories(m_dir.File("share"));
  // Lower-case hex and an escaped '&', as other writers may spell it.
  std::string href =
      "file://" + RecentlyUsedUri(m_dir.Path().string()).substr(7) + "/caf%c3%a9%20%26%20co.cgi";
  // RecentlyUsedUri would spell this name "caf%C3%A9%20&%20co.cgi". Comparing the two strings as
  // they stand would miss the match and add a third bookmark.
  m_dir.Write(m_list, Replace(kOthersList, "SAME", href));
  ASSERT_TRUE(AddToRecentlyUsed(m_list, {path}));
  const GlibList glib(m_list);
  ASSERT_EQ(glib.error, "");
  EXPECT_EQ(glib.bookmarks.size(), 2u);
  // Found under the old spelling: the entry keeps the href its first writer gave it and only gains
  // this program.
  EXPECT_EQ(glib.bookmarks.at(href).apps.at("Morvane").count, 1u);
}

TEST_F(DesktopRecent, ADamagedListIsLeftUntouched) {
  const std::string path = Script("a.cgi");
  std::filesystem::create_directories(m_dir.File("share"));
  // Text that is no well-formed xbel list: an unclosed document, plain words, another root
  // element, an undeclared prefix, two roots, and bytes that are not UTF-8. The last one gives its
  // length, 6 + 2 + 7 = 15 bytes.
  const std::string cases[] = {
      std::string(kOthersList).substr(0, 400),  // cut short
      "not a list at all",
      "<?xml version=\"1.0\"?>\n<other/>\n",
      "<xbel version=\"1.0\"><bookmark:x/></xbel>",  // a prefix nobody declared
      "<xbel/><xbel/>",
      std::string("<xbel>\xFF\xFE</xbel>", 15),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    m_dir.Write(m_list, text);
    EXPECT_FALSE(AddToRecentlyUsed(m_list, {path}));
    // The bytes must be the same as before, since replacing a list that cannot be read would lose
    // other programs' entries.
    EXPECT_EQ(TempDir::Read(m_list), text);
  }
  // Nothing else was left beside it either.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(m_dir.File("share")))
    names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order, so the names are sorted before they are compared. A
  // leftover temporary file would appear as a third name.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"morvane", "recently-used.xbel"}));
}

TEST_F(DesktopRecent, ALinkInPlaceOfTheListStaysALink) {
  const std::string path = Script("a.cgi");
  const std::string real = m_dir.File("elsewhere.xbel");
  std::filesystem::create_directories(m_dir.File("share"));
  // The target does not exist yet, so the first write has to create it through a dangling link.
  // Renaming a new file over the link would replace the link and leave the target missing.
  std::filesystem::create_symlink(real, m_list);
  ASSERT_TRUE(AddToRecentlyUsed(m_list, {path}));
  EXPECT_TRUE(std::filesystem::is_symlink(m_list));
  EXPECT_EQ(GlibList(real).bookmarks.count(RecentlyUsedUri(path)), 1u);
}

TEST_F(DesktopRecent, InstancesWritingAtOnceLoseNoEntry) {
  // Two threads with twelve files each must end as 24 bookmarks. Every addition rewrites the
  // shared list, so if two of them read the same state, the later write would drop the other's
  // entry.
  constexpr int kEach = 12;
  std::vector<std::string> paths[2];
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < kEach; ++i)
      paths[t].push_back(Script("s" + std::to_string(t) + "-" + std::to_string(i) + ".pl"));
  // Captures by reference, which holds because both threads are joined before the locals go. The
  // scripts are all written beforehand, so the threads contend for the list alone.
  auto write = [&](int t) {
    for (const std::string& p : paths[t]) AddToRecentlyUsed(m_list, {p});
  };
  std::thread a(write, 0), b(write, 1);
  a.join();
  b.join();
  const GlibList glib(m_list);
  ASSERT_EQ(glib.error, "");
  EXPECT_EQ(glib.bookmarks.size(), 2u * kEach);
}

TEST_F(DesktopRecent, TheThreadWritesWhatItWasHandedAndFinishesBeforeItGoes) {
  const std::string a = Script("a.cgi"), b = Script("b.cgi"), c = Script("c.cgi");
  {
    platform::CDesktopRecent recent(m_list);
    recent.Add(codec::FsPath(a));
    recent.Add(codec::FsPath(b));
    // Once this returns, both entries handed over so far must be in the file, which is read
    // straight after.
    recent.Wait();
    EXPECT_EQ(GlibList(m_list).bookmarks.size(), 2u);
    // No Wait follows, so the destructor at the end of this block has to see the entry written
    // before it returns.
    recent.Add(codec::FsPath(c));  // and goes at once
  }
  const GlibList glib(m_list);
  EXPECT_EQ(glib.bookmarks.size(), 3u);
  EXPECT_EQ(glib.bookmarks.count(RecentlyUsedUri(c)), 1u);
}

TEST_F(DesktopRecent, TheListIsTheUsersDataFolders) {
  struct Case {
    const char* data;
    const char* home;
    std::string list;
  } cases[] = {
      {"/d/share", "/h", "/d/share/recently-used.xbel"},
      {"/d/share/", "/h", "/d/share/recently-used.xbel"},
      {nullptr, "/h", "/h/.local/share/recently-used.xbel"},
      {"relative", "/h", "/h/.local/share/recently-used.xbel"},  // not absolute: ignored
  };
  // Copied into strings, because the setenv and unsetenv calls below may invalidate the pointers
  // that getenv returns.
  const std::string data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // Null in a row means that the variable is unset, which is the case that falls back to
    // .local/share under HOME.
    if (c.data)
      setenv("XDG_DATA_HOME", c.data, 1);
    else
      unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(platform::RecentlyUsedPath(), c.list);
  }
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
