// The history database over real SQLite files in a private folder.
#include "history/HistoryDatabase.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace {

using history::CHistoryDatabase;
using history::Entry;
using history::Kind;

// Every entry gets the same fixed time, so a test that checks order relies on the order of
// insertion, not on the clock. nSize starts equal to the body's length; a test that needs the two
// to differ sets nSize afterwards or passes a body over the limit.
Entry MakeEntry(Kind kind, const std::string& script, const std::string& body) {
  Entry e;
  e.nWhenMs = 1700000000000;
  e.kind = kind;
  e.strScript = script;
  e.body = body;
  e.nSize = body.size();
  return e;
}

TEST(HistoryDatabase, KeepsEveryFieldOfAnEntryAsItWas) {
  test::TempDir dir;
  CHistoryDatabase db;
  ASSERT_EQ(db.Open(dir.File("h/sub/history.sqlite3")).opened, CHistoryDatabase::Opened::New);
  // The length 6 is given because the body holds a NUL after its first byte: a, NUL, b, CR, LF and
  // 0xFF. Without it the string would end at "a". The byte 0x83 in the script path is not valid
  // UTF-8 there, so the path has to come back as raw bytes.
  Entry e = MakeEntry(Kind::Request, "/srv/\x83\x65st.cgi", std::string("a\0b\r\n\xff", 6));
  e.strCommandLine = "/usr/bin/perl -w 'x y'";
  e.strMethod = "POST";
  e.strOption = "a=1&b=%82%A0";
  e.strStream = "s=1";
  e.strUrl = "localhost/cgi-bin/t.cgi";
  e.strExtraEnv = "HTTP_X=1\r\nFOO=2";
  e.bCgiEnv = true;
  e.nCharSet = 3;
  e.strDirectory = "/srv";
  // The highest unsigned 32-bit value: a round trip through a signed 32-bit number would bring it
  // back as -1.
  e.dwWaitTime = 0xFFFFFFFF;
  e.nConnectPort = 8080;
  // Two variables with a NUL after each, 3 + 1 + 3 + 1 = 8 bytes, so the inner NUL must survive
  // storage too.
  e.environment = std::string("A=1\0B=2\0", 8);
  e.strRequestHeaders = "POST /t HTTP/1.1\r\nHost: x\r\n\r\n";
  e.end = history::End::Answered;
  e.nStatus = 404;
  e.strStatusLine = "HTTP/1.1 404 Not Found";
  e.strResponseHeaders = "HTTP/1.1 404 Not Found\r\nA: b\r\n";
  e.errors = {{0, 2}, {4, 6}};
  // Differs on purpose from the 6 bytes of the body: a size worked out again from the stored body
  // would fail the check below.
  e.nSize = 123456789;
  e.nMillis = 42;
  ASSERT_TRUE(db.Insert(e)) << db.LastError();
  ASSERT_GT(e.nId, 0);

  Entry back;
  ASSERT_TRUE(db.Load(e.nId, back));
  // Pointers to members let one loop compare the thirteen string fields. A new string field of
  // Entry has to be added here by hand, or its loss would go unnoticed.
  for (auto field : {&Entry::strScript, &Entry::strCommandLine, &Entry::strMethod,
                     &Entry::strOption, &Entry::strStream, &Entry::strUrl, &Entry::strExtraEnv,
                     &Entry::strDirectory, &Entry::environment, &Entry::strRequestHeaders,
                     &Entry::strStatusLine, &Entry::strResponseHeaders, &Entry::body})
    EXPECT_EQ(back.*field, e.*field);
  EXPECT_EQ(back.kind, Kind::Request);
  EXPECT_EQ(back.end, history::End::Answered);
  EXPECT_EQ(back.nStatus, 404);
  EXPECT_TRUE(back.bCgiEnv);
  EXPECT_EQ(back.nCharSet, 3);
  EXPECT_EQ(back.dwWaitTime, 0xFFFFFFFFu);
  EXPECT_EQ(back.nConnectPort, 8080);
  EXPECT_EQ(back.errors, e.errors);
  EXPECT_EQ(back.nSize, 123456789u);
  EXPECT_EQ(back.nMillis, 42);
  EXPECT_EQ(back.nWhenMs, e.nWhenMs);
}

TEST(HistoryDatabase, ListsNewestFirstFilteredByScriptAndKind) {
  test::TempDir dir;
  CHistoryDatabase db;
  ASSERT_NE(db.Open(dir.File("history.sqlite3")).opened, CHistoryDatabase::Opened::Failed);
  const struct {
    Kind kind;
    const char* script;
  } rows[] = {{Kind::Run, "/a.pl"},
              {Kind::Request, "/a.pl"},
              {Kind::Run, "/b.pl"},
              {Kind::Browser, "/a.pl"}};
  for (const auto& r : rows) {
    Entry e = MakeEntry(r.kind, r.script, "x");
    ASSERT_TRUE(db.Insert(e));
  }
  // The four rows share one time, so newest means last inserted: the Browser row leads and ids
  // fall from front to back.
  const auto all = db.List({});
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all.front().kind, Kind::Browser);
  EXPECT_GT(all[0].nId, all[1].nId);
  // Kind -1 leaves the kind open: three of the four rows are of /a.pl, as Run, Request and
  // Browser.
  EXPECT_EQ(db.List({"/a.pl", -1}).size(), 3u);
  EXPECT_EQ(db.List({"", static_cast<int>(Kind::Run)}).size(), 2u);
  const auto one = db.List({"/a.pl", static_cast<int>(Kind::Run)});
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].strScript, "/a.pl");
  EXPECT_EQ(db.Scripts(), (std::vector<std::string>{"/a.pl", "/b.pl"}));
}

TEST(HistoryDatabase, DropsTheOldestPastTheCountAndPastTheSize) {
  test::TempDir dir;
  {
    // The size limit of 1 GiB is far out of reach, so the count of 3 alone decides what goes.
    CHistoryDatabase db({3, 1u << 30});
    ASSERT_NE(db.Open(dir.File("count.sqlite3")).opened, CHistoryDatabase::Opened::Failed);
    for (int i = 0; i < 5; ++i) {
      Entry e = MakeEntry(Kind::Run, "/s", std::to_string(i));
      ASSERT_TRUE(db.Insert(e));
    }
    const auto rows = db.List({});
    ASSERT_EQ(rows.size(), 3u);
    // List gives newest first, so back() is the oldest row left. Of the bodies 0 to 4 the last
    // three stay, which makes it "2".
    Entry oldest;
    ASSERT_TRUE(db.Load(rows.back().nId, oldest));
    EXPECT_EQ(oldest.body, "2");
  }
  {
    // 10 bytes of bodies at most: a 6-byte entry leaves room for one 4-byte one before it.
    CHistoryDatabase db({1000, 10});
    ASSERT_NE(db.Open(dir.File("size.sqlite3")).opened, CHistoryDatabase::Opened::Failed);
    for (const char* body : {"aaaa", "bbbb", "cccc", "dddddd"}) {
      Entry e = MakeEntry(Kind::Run, "/s", body);
      ASSERT_TRUE(db.Insert(e));
    }
    // The newest bodies are kept while they fit: "dddddd" and "cccc" make 6 + 4 = 10, exactly the
    // limit and still allowed. With "bbbb" it would be 14, so that one and "aaaa" are gone.
    const auto rows = db.List({});
    ASSERT_EQ(rows.size(), 2u);
    Entry e;
    ASSERT_TRUE(db.Load(rows[1].nId, e));
    EXPECT_EQ(e.body, "cccc");
  }
}

TEST(HistoryDatabase, KeepsAtMostTheBodyLimitButCountsAllOfIt) {
  test::TempDir dir;
  CHistoryDatabase db;
  ASSERT_NE(db.Open(dir.File("history.sqlite3")).opened, CHistoryDatabase::Opened::Failed);
  // Ten bytes over the limit: the insert still succeeds, the body comes back cut to kBodyLimit,
  // and nSize keeps the full length so a reader can tell that something was cut.
  Entry e = MakeEntry(Kind::Run, "/s", std::string(history::kBodyLimit + 10, 'x'));
  ASSERT_TRUE(db.Insert(e));
  Entry back;
  ASSERT_TRUE(db.Load(e.nId, back));
  EXPECT_EQ(back.body.size(), history::kBodyLimit);
  EXPECT_EQ(back.nSize, history::kBodyLimit + 10);
}

TEST(HistoryDatabase, ReopensWhatItWrote) {
  test::TempDir dir;
  int64_t id = 0;
  {
    // The inner scope closes the first connection before the second opens, so the entry is read
    // from the file and not from state the first object still holds.
    CHistoryDatabase db;
    ASSERT_EQ(db.Open(dir.File("history.sqlite3")).opened, CHistoryDatabase::Opened::New);
    Entry e = MakeEntry(Kind::Run, "/s", "kept");
    ASSERT_TRUE(db.Insert(e));
    // The entry ends with this scope, so its id is copied out to load the same row later.
    id = e.nId;
  }
  CHistoryDatabase db;
  // The same path now gives Existing where the first Open gave New.
  ASSERT_EQ(db.Open(dir.File("history.sqlite3")).opened, CHistoryDatabase::Opened::Existing);
  Entry e;
  ASSERT_TRUE(db.Load(id, e));
  EXPECT_EQ(e.body, "kept");
}

}  // namespace
