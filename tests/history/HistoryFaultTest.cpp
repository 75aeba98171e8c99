// The history database where things go wrong: a file that is no database, a folder it may not
// write, a full disk, two processes writing at once, a writer killed in the middle.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "history/HistoryDatabase.h"
#include "history/HistoryRecorder.h"
#include "support/TempDir.h"

namespace {

using history::CHistoryDatabase;
using history::Entry;

Entry Body(const std::string& body) {
  Entry e;
  e.strScript = "/s.pl";
  e.body = body;
  e.nSize = body.size();
  return e;
}

// Runs `child` in a forked process and returns its exit code (-signal when killed).
template <typename Fn>
int InChild(Fn child) {
  const pid_t pid = fork();
  // The child leaves through _exit, so it runs neither the exit handlers nor the destructors it
  // shares with the parent. With a plain return it would go on running the test and remove the
  // parent's TempDir.
  if (pid == 0) _exit(child());
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit code lies between 0 and 255, so the negative range is free for signals: a child killed
  // by signal 9 gives -9.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Reads the file through the sqlite3 command-line tool, independent of the class under test.
// Standard error joins the output, so a failed query shows up in the comparison. The SQL stands in
// double quotes for the shell and the path in single ones, so the SQL may hold single quotes but
// no double ones, and no $ or backtick. Newlines at the end are cut, those between rows stay.
std::string Sqlite(const std::string& path, const std::string& sql) {
  const std::string cmd = "sqlite3 '" + path + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(HistoryFault, AFileThatIsNoDatabaseIsMovedAsideAndANewOneStarted) {
  test::TempDir dir;
  const std::string path = dir.Write("history.sqlite3", std::string(8192, 'n') + "not sqlite");
  CHistoryDatabase db;
  const auto r = db.Open(path);
  ASSERT_EQ(r.opened, CHistoryDatabase::Opened::MovedAside) << r.strError;
  // The old bytes must be found unchanged at strMovedTo: the file is set aside, not emptied or
  // overwritten.
  EXPECT_EQ(test::TempDir::Read(r.strMovedTo), std::string(8192, 'n') + "not sqlite");
  Entry e = Body("after");
  ASSERT_TRUE(db.Insert(e)) << db.LastError();
  EXPECT_EQ(Sqlite(path, "PRAGMA integrity_check"), "ok");
}

TEST(HistoryFault, TheRecorderSaysOnceThatItMovedADamagedFileAside) {
  test::TempDir dir;
  const std::string path = dir.Write("history.sqlite3", "SQLite format 3\0garbage garbage");
  std::vector<std::string> told;
  {
    history::CHistoryRecorder recorder(path);
    // Set before the first Record, so the notice cannot come before there is someone to hear it.
    // The callback keeps only MovedAside; other notices would not count.
    recorder.SetNotice([&](history::CHistoryRecorder::Notice n, const std::string& detail) {
      if (n == history::CHistoryRecorder::Notice::MovedAside) told.push_back(detail);
    });
    recorder.Record(Body("one"));
    recorder.Record(Body("two"));
    // Record only hands an entry over, so Written is read after Flush, once both entries have been
    // dealt with.
    recorder.Flush();
    EXPECT_EQ(recorder.Written(), 2u);
  }
  // Two entries were recorded but one notice came. The detail is the path of the file set aside,
  // which must exist.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(told[0]));
  EXPECT_EQ(Sqlite(path, "SELECT COUNT(*) FROM entries"), "2");
}

TEST(HistoryFault, AFolderItMayNotWriteFailsTheOpenAndNothingElse) {
  test::TempDir dir;
  const std::filesystem::path locked = dir.Path() / "locked";
  // The owner may read and enter this folder but not create anything in it.
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root writes anywhere: the check runs as nobody then.
  const int code = InChild([&] {
    // Giving up root cannot be taken back, which is why this runs in a child process. The exit
    // codes tell the failures apart: 10 for setuid, 1 for the database, 2 for the recorder.
    if (geteuid() == 0 && setuid(65534) != 0) return 10;
    CHistoryDatabase db;
    // Here even the folder "morvane" would have to be made first. The recorder below gets a path
    // directly in the locked folder, so both ways of failing are covered.
    const auto r = db.Open((locked / "morvane" / "history.sqlite3").string());
    if (r.opened != CHistoryDatabase::Opened::Failed || r.strError.empty()) return 1;
    history::CHistoryRecorder recorder((locked / "history.sqlite3").string());
    int failures = 0;
    recorder.SetNotice([&](history::CHistoryRecorder::Notice, const std::string&) { ++failures; });
    recorder.Record(Body("a"));
    recorder.Record(Body("b"));
    recorder.Flush();
    // Both entries count as dropped, yet the failure is told once and not per entry.
    return recorder.Written() == 0 && recorder.Dropped() == 2 && failures == 1 ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

TEST(HistoryFault, AFullDiskLosesTheEntryThatDidNotFitAndKeepsTheRest) {
  test::TempDir dir;
  const std::string path = dir.File("history.sqlite3");
  const int code = InChild([&] {
    // By default SIGXFSZ kills a process that writes past its file size limit. Ignored, the write
    // fails with an error instead, much as on a full disk, and SQLite can report it.
    signal(SIGXFSZ, SIG_IGN);
    CHistoryDatabase db;
    if (db.Open(path).opened == CHistoryDatabase::Opened::Failed) return 1;
    Entry small = Body("small");
    if (!db.Insert(small)) return 2;
    // Files may grow to 2 MB from here: a 4 MB body cannot be written.
    rlimit limit{2 << 20, 2 << 20};
    // Set only after the schema and the first entry are in the file. The limit holds for the whole
    // process and the lowered hard limit cannot be raised again without privileges, so it must
    // stay in the child.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    Entry big = Body(std::string(4 << 20, 'b'));
    // Here success is the failure: 4 << 20 is 4194304 bytes, twice the 2097152 a file may reach.
    if (db.Insert(big)) return 4;
    // The same connection is used again: the failed insert must leave no open transaction that
    // would block this one.
    Entry after = Body("after");
    return db.Insert(after) ? 0 : 5;
  });
  ASSERT_EQ(code, 0);
  EXPECT_EQ(Sqlite(path, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(Sqlite(path, "SELECT group_concat(CAST(body AS TEXT), ',') FROM bodies"),
            "small,after");
}

TEST(HistoryFault, TwoProcessesWritingAtOnceBothKeepTheirEntries) {
  test::TempDir dir;
  const std::string path = dir.File("history.sqlite3");
  {
    // The scope also closes the connection before the forks, as a SQLite connection must not be
    // carried into a child process.
    CHistoryDatabase db;  // made first, so neither writer makes the schema
    ASSERT_NE(db.Open(path).opened, CHistoryDatabase::Opened::Failed);
  }
  constexpr int kEach = 60;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    writers[w] = fork();
    if (writers[w] == 0) {
      // Each writer opens its own connection after the fork. An insert that gives up because the
      // other process holds the lock ends the child with 2, so the test demands that writers wait
      // for each other.
      CHistoryDatabase db;
      if (db.Open(path).opened == CHistoryDatabase::Opened::Failed) _exit(1);
      for (int i = 0; i < kEach; ++i) {
        Entry e = Body(std::string(20000, static_cast<char>('a' + w)));
        e.strScript = "/writer" + std::to_string(w);
        if (!db.Insert(e)) _exit(2);
      }
      _exit(0);
    }
  }
  // Both children are collected before the count, so 60 rows per script are final.
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(Sqlite(path, "SELECT script, COUNT(*) FROM entries GROUP BY script"),
            "/writer0|60\n/writer1|60");
}

TEST(HistoryFault, KillNineDuringAWriteLosesAtMostThatEntry) {
  test::TempDir dir;
  const std::string path = dir.File("history.sqlite3");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // The parent stays the only reader of the pipe. The child sends one byte after each insert
    // that returned true, so the bytes are a count of finished inserts.
    close(fds[0]);
    CHistoryDatabase db;
    if (db.Open(path).opened == CHistoryDatabase::Opened::Failed) _exit(1);
    for (;;) {
      Entry e = Body(std::string(1 << 20, 'k'));
      if (!db.Insert(e)) _exit(2);
      const char done = 1;
      if (write(fds[1], &done, 1) != 1) _exit(3);
    }
  }
  // The parent must close its own writing end: as long as it is open, the loop that drains the
  // pipe after the kill would never see the end and would hang.
  close(fds[1]);
  // Killed once several entries are in, while it writes the next.
  int committed = 0;
  char c;
  while (committed < 8 && read(fds[0], &c, 1) == 1) ++committed;
  // SIGKILL cannot be caught, so the child gets no chance to finish or roll back. Bytes it sent
  // before dying are still in the pipe and are added to committed after waitpid.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (read(fds[0], &c, 1) == 1) ++committed;
  close(fds[0]);
  // A child that left by itself with 1, 2 or 3 had an error of its own and proves nothing about
  // the kill.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Sqlite(path, "PRAGMA integrity_check"), "ok");
  const int kept = std::stoi(Sqlite(path, "SELECT COUNT(*) FROM entries"));
  // One row more than bytes is allowed, as the kill may fall between the commit and the byte. With
  // 9 bytes read, 9 or 10 rows are right; 8 would mean a finished entry was lost.
  EXPECT_GE(kept, committed);
  EXPECT_LE(kept, committed + 1);
  // An entry and its body are stored in two tables. A row without a body would mean that only half
  // of an insert was kept.
  EXPECT_EQ(Sqlite(path,
                   "SELECT COUNT(*) FROM entries LEFT JOIN bodies ON entry_id = id "
                   "WHERE body IS NULL"),
            "0");
}

}  // namespace
