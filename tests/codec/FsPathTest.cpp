#include "codec/FsPath.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <unordered_set>

#include "platform/DesktopRecent.h"
#include "platform/Prompts.h"
#include "workspace/BlockReader.h"
#include "workspace/RecentFileList.h"
#include "workspace/SafeFileWriter.h"
#include "workspace/ThreadFile.h"

namespace {

using codec::FsPath;

// A display string never becomes a path by itself, nor a path a string.
static_assert(!std::is_convertible_v<std::string, FsPath>);
static_assert(!std::is_convertible_v<const char*, FsPath>);
static_assert(!std::is_convertible_v<FsPath, std::string>);
static_assert(std::is_constructible_v<FsPath, std::string>);

// The boundaries that take a path refuse a std::string.
template <class T>
concept OpensString = requires(T t, const std::string& s) {
  t.Open(s);
};
template <class T>
concept AddsString = requires(T t, const std::string& s) {
  t.Add(s);
};
template <class T>
concept WatchesString = requires(T t, const std::string& s) {
  t.StartWatch(s);
};
template <class T>
concept OpensPath = requires(T t, const FsPath& p) {
  t.Open(p);
};
static_assert(OpensPath<workspace::CBlockReader> && OpensPath<workspace::CSafeFileWriter>);
static_assert(!OpensString<workspace::CBlockReader>);
static_assert(!OpensString<workspace::CSafeFileWriter>);
static_assert(!WatchesString<workspace::CThreadFile>);
static_assert(!AddsString<workspace::CRecentFileList>);
static_assert(!AddsString<platform::CDesktopRecent>);
static_assert(std::is_invocable_v<decltype(&workspace::ReadWholeFile), FsPath, std::string&>);
static_assert(!std::is_invocable_v<decltype(&workspace::ReadWholeFile), std::string, std::string&>);
static_assert(!std::is_assignable_v<decltype(platform::FileDialogRequest::strPath)&, std::string>);
static_assert(!std::is_assignable_v<decltype(platform::PathDialogRequest::strPath)&, std::string>);

TEST(FsPath, KeepsBytesThatAreNoText) {
  // Bytes of no character set: a CP932 lead byte alone, a stray continuation byte, a NUL-free
  // UTF-8 name beside them.
  const std::string bytes = "/srv/\x82\xa0/\x80/日本.pl";
  const FsPath path(bytes);
  EXPECT_EQ(path.Bytes(), bytes);
  EXPECT_EQ(std::string(path.c_str()), bytes);
  EXPECT_FALSE(path.empty());
  EXPECT_TRUE(FsPath().empty());
}

TEST(FsPath, ComparesAndHashesByBytes) {
  const FsPath a("/a.pl"), a2(std::string("/a.pl")), upper("/A.pl");
  EXPECT_EQ(a, a2);
  EXPECT_NE(a, upper);  // file names differ in case here
  EXPECT_LT(upper, a);
  std::unordered_set<FsPath> set{a, a2, upper};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
