/*
 * Checks that cookies reach the disk only while saving is on, and that the file's existence is
 * what carries this setting to the next start. Load turns saving on when it finds the file, Save
 * writes the jar, and SetSaving creates or removes the file at once.
 */
#include "workspace/CookieStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>

#include "support/TempDir.h"

namespace {

constexpr int64_t kNow = 1'700'000'000;

using workspace::CCookieStore;

TEST(CookieStore, AJarIsKeptOnlyWhileSavingIsOnInAFileOnlyItsOwnerReads) {
  test::TempDir dir;
  const std::string path = dir.File("data/morvane/cookies");
  {
    CCookieStore store(path);
    store.Load(kNow);  // no file: nothing kept, nothing written
    EXPECT_FALSE(store.Saving());
    store.Jar().SetCookie("sid=1; Path=/", net::CookieOriginOf("127.0.0.1/a.cgi"), kNow);
    // With saving off, Save reports success though it writes nothing.
    EXPECT_TRUE(store.Save(kNow));
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(store.SetSaving(true, kNow)) << store.Error();
    // SetSaving alone has written the file, before any further Save.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Expires at kNow + 60, so it is still sent at kNow + 1 below.
    store.Jar().SetCookie("lang=ja; Max-Age=60", net::CookieOriginOf("127.0.0.1/a.cgi"), kNow);
    ASSERT_TRUE(store.Save(kNow)) << store.Error();
  }
  // The next start finds the file: saving is on, and the cookies are back.
  CCookieStore next(path);
  next.Load(kNow + 1);
  EXPECT_TRUE(next.Saving());
  EXPECT_EQ(next.Jar().CookieHeader(net::CookieOriginOf("127.0.0.1/b.cgi"), kNow + 1),
            "sid=1; lang=ja");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("data/morvane")),
                          std::filesystem::directory_iterator()),
            1);  // no temporary left beside it

  // Off: the file goes, and the next start keeps nothing.
  ASSERT_TRUE(next.SetSaving(false, kNow + 1));
  EXPECT_FALSE(std::filesystem::exists(path));
  CCookieStore after(path);
  after.Load(kNow + 2);
  EXPECT_FALSE(after.Saving());
  EXPECT_TRUE(after.Jar().Empty());
}

TEST(CookieStore, TheDefaultFileIsInTheDataFolder) {
  const char* was = std::getenv("XDG_DATA_HOME");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = was ? was : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  EXPECT_EQ(workspace::DefaultCookiePath(), "/x/data/morvane/cookies");
  // Without XDG_DATA_HOME the path falls back to .local/share under HOME.
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(workspace::DefaultCookiePath(), "/home/u/.local/share/morvane/cookies");
  if (was) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
