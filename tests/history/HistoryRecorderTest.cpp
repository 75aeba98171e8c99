// The history's writer thread: entries from several threads, the setting that turns it off.
#include "history/HistoryRecorder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

using history::CHistoryDatabase;
using history::CHistoryRecorder;
using history::Entry;

TEST(HistoryRecorder, WritesWhatEveryThreadHandsOverAndNothingWhenOff) {
  test::TempDir dir;
  const std::string path = dir.File("data/morvane/history.sqlite3");
  {
    CHistoryRecorder recorder(path);
    std::vector<std::thread> threads;
    // Four threads with 25 entries each share one recorder, so 100 must be written whatever order
    // they arrive in.
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&recorder, t] {
        for (int i = 0; i < 25; ++i) {
          Entry e;
          e.strScript = "/t" + std::to_string(t);
          e.body = std::to_string(i);
          recorder.Record(std::move(e));
        }
      });
    for (auto& th : threads) th.join();
    recorder.Flush();
    EXPECT_EQ(recorder.Written(), 100u);
    recorder.SetKeeping(false);
    // Handed over while keeping is off, so this entry must vanish; were it kept, the count below
    // would be 102.
    recorder.Record(Entry{});
    recorder.SetKeeping(true);
    Entry last;
    last.strScript = "/last";
    recorder.Record(std::move(last));  // written as the recorder goes
  }
  // Opened after the recorder's scope has ended, when its destructor has written what was still
  // waiting. The 100 entries of the threads and "/last" make 101, and "/last" must be the newest.
  CHistoryDatabase db;
  ASSERT_EQ(db.Open(path).opened, CHistoryDatabase::Opened::Existing);
  EXPECT_EQ(db.Count(), 101);
  EXPECT_EQ(db.List({}).front().strScript, "/last");
}

}  // namespace
