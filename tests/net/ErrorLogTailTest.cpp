/*
 * Checks that a log tail reports only text written after its mark. Each test marks a file in its
 * own temporary directory, changes the file, then asks whether it grew and for its last gained
 * lines. The mark has to come before the change, since it sets where reading starts.
 */
#include "net/ErrorLogTail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace {

using Lines = std::vector<std::string>;

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// tail looks at it.
void Append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::app | std::ios::binary) << text;
}

TEST(ErrorLogTail, ReadsOnlyWhatTheLogGainedSinceTheMark) {
  test::TempDir dir;
  const std::string log = dir.Write("error.log", "old 1\nold 2\n");
  net::CErrorLogTail tail;
  tail.Mark(codec::FsPath(log));
  EXPECT_FALSE(tail.Grew());
  EXPECT_EQ(tail.Gained(10), Lines{});
  Append(log, "boom at a.cgi line 2.\r\n\nsecond\nthird");  // CR LF, an empty line, no end
  EXPECT_TRUE(tail.Grew());
  EXPECT_EQ(tail.Gained(10), (Lines{"boom at a.cgi line 2.", "second", "third"}));
  // Asking again still finds the same lines, so reading does not move the mark; the limit keeps
  // the last lines, not the first.
  EXPECT_EQ(tail.Gained(2), (Lines{"second", "third"}));
}

TEST(ErrorLogTail, ALogRotatedTruncatedOrMadeMeanwhileIsReadFromItsStart) {
  test::TempDir dir;
  const std::string log = dir.File("error.log");
  struct Case {
    const char* name;
    void (*change)(const std::string& log, const std::string& aside);
  } cases[] = {
      {"rotated: moved aside, a new one made",
       [](const std::string& log, const std::string& aside) {
         // This line leaves with the moved file and is not expected among the gained lines.
         Append(log, "before the move\n");
         ASSERT_EQ(std::rename(log.c_str(), aside.c_str()), 0);
         std::ofstream(log) << "new\n";
       }},
      {"truncated and written again",
       [](const std::string& log, const std::string&) { std::ofstream(log) << "new\n"; }},
      {"made after the mark",
       [](const std::string& log, const std::string&) {
         ASSERT_EQ(unlink(log.c_str()), 0);
         std::ofstream(log) << "new\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 58 bytes here against 4 for "new\n": the log ends up shorter than at the mark, yet must
    // count as grown.
    std::ofstream(log) << "a long line that was there before the request\nand another\n";
    net::CErrorLogTail tail;
    tail.Mark(codec::FsPath(log));
    c.change(log, dir.File("error.log.1"));
    EXPECT_TRUE(tail.Grew());
    EXPECT_EQ(tail.Gained(10), Lines{"new"});
  }
  // Gone, or never named: nothing.
  net::CErrorLogTail tail;
  tail.Mark(codec::FsPath(log));
  ASSERT_EQ(unlink(log.c_str()), 0);
  EXPECT_FALSE(tail.Grew());
  EXPECT_EQ(tail.Gained(10), Lines{});
  EXPECT_EQ(net::CErrorLogTail().Gained(10), Lines{});
}

TEST(ErrorLogTail, AFloodIsReadOnlyAsFarAsItsLastLines) {
  test::TempDir dir;
  const std::string log = dir.Write("error.log", "");
  net::CErrorLogTail tail;
  tail.Mark(codec::FsPath(log));
  std::string flood;
  for (int i = 0; i < 20000; ++i) flood += "line " + std::to_string(i) + "\n";
  // The flood is 208,890 bytes; were it within kReadMax, the read limit would go untested.
  ASSERT_GT(flood.size(), net::CErrorLogTail::kReadMax);
  Append(log, flood);
  EXPECT_EQ(tail.Gained(2), (Lines{"line 19998", "line 19999"}));
}

}  // namespace
