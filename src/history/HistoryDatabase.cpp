/*
 * Keeps the history of runs in an SQLite file, with the settings and answers in one table and the
 * output in another under the same id. Open comes first: it makes the folders and the schema, and
 * moves a damaged file aside to begin a new one. Insert writes both rows and trims the oldest
 * entries in one transaction, while List and Load read summaries and whole entries back. Errors go
 * through Fail, which leaves the message and the damage flag in members that Open and Insert read
 * afterwards. Without an open connection the queries return nothing and Insert and Load fail.
 */
#include "history/HistoryDatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace history {
namespace {

// Another instance may hold the write lock for the length of one entry.
constexpr int kBusyMs = 10000;

// Settings and answers in the hot table, the output in `bodies`. Big columns come last: a
// listing reads a row only as far as the columns it asks for.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS entries(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  at_ms INTEGER NOT NULL, kind INTEGER NOT NULL, script BLOB NOT NULL,
  end_kind INTEGER NOT NULL, status INTEGER NOT NULL, status_line BLOB NOT NULL,
  size INTEGER NOT NULL, millis INTEGER NOT NULL, kept INTEGER NOT NULL,
  charset INTEGER NOT NULL, command_line BLOB NOT NULL, method BLOB NOT NULL,
  option BLOB NOT NULL, stream BLOB NOT NULL, url BLOB NOT NULL, cgi_env INTEGER NOT NULL,
  extra_env BLOB NOT NULL, directory BLOB NOT NULL, wait_time INTEGER NOT NULL,
  connect_port INTEGER NOT NULL, environment BLOB NOT NULL, request_headers BLOB NOT NULL,
  response_headers BLOB NOT NULL);
CREATE INDEX IF NOT EXISTS entries_script ON entries(script, id);
CREATE TABLE IF NOT EXISTS bodies(entry_id INTEGER PRIMARY KEY, body BLOB NOT NULL,
  errors BLOB NOT NULL);
)";

// One prepared statement, finalized when it goes out of scope, on early returns too. Parameters
// count from 1 and result columns from 0, as in SQLite itself.
class CStatement {
 public:
  CStatement(sqlite3* db, const char* sql) {
    m_rc = sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr);
  }
  ~CStatement() { sqlite3_finalize(m_s); }
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;

  int Prepared() const { return m_rc; }
  void Bind(int i, const std::string& bytes) {
    // SQLITE_STATIC means SQLite makes no copy: the bytes must stay alive and unchanged until the
    // last Step.
    sqlite3_bind_blob64(m_s, i, bytes.data(), bytes.size(), SQLITE_STATIC);
  }
  void Bind(int i, const char* bytes, uint64_t length) {
    sqlite3_bind_blob64(m_s, i, bytes, length, SQLITE_STATIC);
  }
  void Bind(int i, int64_t n) { sqlite3_bind_int64(m_s, i, n); }
  int Step() { return sqlite3_step(m_s); }
  int64_t Int(int i) const { return sqlite3_column_int64(m_s, i); }
  std::string Bytes(int i) const {
    // SQLite gives a null pointer for a NULL column and for a blob of length zero; both become an
    // empty string.
    const void* p = sqlite3_column_blob(m_s, i);
    const int n = sqlite3_column_bytes(m_s, i);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
  }

 private:
  sqlite3_stmt* m_s = nullptr;
  int m_rc = SQLITE_ERROR;
};

bool IsDamage(int code) {
  // Extended result codes keep the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779,
  // and 779 & 0xff is 11, SQLITE_CORRUPT.
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The spans as 16 bytes each, little end first.
std::string PackSpans(const std::vector<Span>& spans) {
  // A span {1, 258} becomes 01 and seven zero bytes, then 02 01 and six zero bytes. Fixing the
  // byte order here keeps the file readable on a machine of the other endianness.
  std::string out;
  out.reserve(spans.size() * 16);
  for (const Span& s : spans)
    for (uint64_t v : {s.nFrom, s.nTo})
      for (int b = 0; b < 8; ++b) out += static_cast<char>((v >> (8 * b)) & 0xff);
  return out;
}

std::vector<Span> UnpackSpans(const std::string& bytes) {
  std::vector<Span> spans;
  // Only whole groups of 16 bytes are read: 40 bytes give two spans and the last 8 are left out.
  // An empty blob gives no spans.
  for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
    uint64_t v[2] = {0, 0};
    // The highest byte is taken first, so that each shift by 8 undoes the order PackSpans wrote.
    for (int k = 0; k < 2; ++k)
      for (int b = 7; b >= 0; --b)
        v[k] = (v[k] << 8) | static_cast<unsigned char>(bytes[at + 8 * k + b]);
    spans.push_back({v[0], v[1]});
  }
  return spans;
}

bool MakeFolders(const std::string& path) {
  // The search starts at 1 to pass over the root's '/', and what follows the last '/' is the file,
  // which is not made: "/a/b/h.db" makes "/a" and "/a/b". A folder that is already there is no
  // failure.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string dir = path.substr(0, at);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

CHistoryDatabase::CHistoryDatabase(Limits limits) : m_limits(limits) {}

CHistoryDatabase::~CHistoryDatabase() { Close(); }

void CHistoryDatabase::Close() {
  if (m_db) sqlite3_close_v2(m_db);
  m_db = nullptr;
}

// Call it right after the failing call, since the next call on the connection replaces SQLite's
// message. Without a connection the text comes from the code alone. It returns false so that
// callers can return its result directly.
bool CHistoryDatabase::Fail(int code) {
  m_bDamage = IsDamage(code);
  m_strError = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
  return false;
}

bool CHistoryDatabase::Exec(const char* sql) {
  const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK || Fail(rc);
}

// Runs on every open, so each step must do no harm to a database that already has its tables. WAL
// lets other connections read while one writes; with synchronous NORMAL a power cut may lose the
// latest commits but leaves the file consistent.
bool CHistoryDatabase::MakeSchema() {
  // Reading the schema is the first read of the file: a file that is not SQLite fails here.
  return Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=NORMAL") && Exec(kSchema);
}

std::string CHistoryDatabase::MoveAside(const std::string& path) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string aside = path + ".damaged-" + stamp;
  // rename would replace a file of the same name, so a second move within the same second gets
  // "-2", the next "-3".
  for (int n = 2; access(aside.c_str(), F_OK) == 0; ++n)
    aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
  if (std::rename(path.c_str(), aside.c_str()) != 0) return std::string();
  // The journals belong to the moved file and must not be left for the new database at this path.
  // Either may be absent, so these results are not looked at.
  for (const char* journal : {"-wal", "-shm"})
    std::rename((path + journal).c_str(), (aside + journal).c_str());
  return aside;
}

CHistoryDatabase::OpenResult CHistoryDatabase::Open(const std::string& path) {
  Close();
  m_strPath = path;
  OpenResult result;
  if (!MakeFolders(path)) {
    result.strError = std::strerror(errno);
    return result;
  }
  struct stat st {};
  // Asked before sqlite3_open_v2, which may create the file. An empty file counts as new.
  const bool existed = stat(path.c_str(), &st) == 0 && st.st_size > 0;
  // The second attempt is reached only after a damaged file was moved away, which is why success
  // there reports MovedAside.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int rc = sqlite3_open_v2(
        path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(m_db, kBusyMs);
      sqlite3_extended_result_codes(m_db, 1);
      if (MakeSchema()) {
        result.opened = attempt == 1 ? Opened::MovedAside
                        : existed    ? Opened::Existing
                                     : Opened::New;
        return result;
      }
    } else {
      // SQLite usually hands out a connection even when opening fails: Fail takes the message from
      // it and the Close below releases it.
      Fail(rc);
    }
    const std::string error = m_strError;
    const bool damage = m_bDamage;
    Close();
    // Only damage justifies moving the file. One that is locked or may not be opened stays where
    // it is, and its error is reported.
    if (!damage || attempt == 1) {
      result.strError = error;
      return result;
    }
    result.strMovedTo = MoveAside(path);
    if (result.strMovedTo.empty()) {
      result.strError = error;
      return result;
    }
  }
  return result;
}

// The binds follow the column list one for one, with i going up before each, so a new column needs
// its place in the list, in the question marks and here. `kept` is the number of body bytes
// stored, which may be below the entry's own size.
bool CHistoryDatabase::InsertRow(const Entry& e, uint64_t kept) {
  CStatement s(m_db,
               "INSERT INTO entries(at_ms,kind,script,end_kind,status,status_line,size,millis,"
               "kept,charset,command_line,method,option,stream,url,cgi_env,extra_env,directory,"
               "wait_time,connect_port,environment,request_headers,response_headers) VALUES "
               "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  if (s.Prepared() != SQLITE_OK) return Fail(s.Prepared());
  int i = 0;
  for (int64_t n : {e.nWhenMs, static_cast<int64_t>(e.kind)}) s.Bind(++i, n);
  s.Bind(++i, e.strScript);
  for (int64_t n : {static_cast<int64_t>(e.end), static_cast<int64_t>(e.nStatus)}) s.Bind(++i, n);
  s.Bind(++i, e.strStatusLine);
  for (int64_t n : {static_cast<int64_t>(e.nSize), e.nMillis, static_cast<int64_t>(kept),
                    static_cast<int64_t>(e.nCharSet)})
    s.Bind(++i, n);
  for (const std::string* t :
       {&e.strCommandLine, &e.strMethod, &e.strOption, &e.strStream, &e.strUrl})
    s.Bind(++i, *t);
  s.Bind(++i, static_cast<int64_t>(e.bCgiEnv ? 1 : 0));
  s.Bind(++i, e.strExtraEnv);
  s.Bind(++i, e.strDirectory);
  for (int64_t n : {static_cast<int64_t>(e.dwWaitTime), static_cast<int64_t>(e.nConnectPort)})
    s.Bind(++i, n);
  for (const std::string* t : {&e.environment, &e.strRequestHeaders, &e.strResponseHeaders})
    s.Bind(++i, *t);
  const int rc = s.Step();
  return rc == SQLITE_DONE || Fail(rc);
}

bool CHistoryDatabase::InsertBody(int64_t id, const Entry& e, uint64_t kept) {
  CStatement s(m_db, "INSERT INTO bodies(entry_id,body,errors) VALUES (?,?,?)");
  if (s.Prepared() != SQLITE_OK) return Fail(s.Prepared());
  s.Bind(1, id);
  s.Bind(2, e.body.data(), kept);
  // Held in a named string because Bind does not copy: a temporary would be gone before Step.
  const std::string spans = PackSpans(e.errors);
  s.Bind(3, spans);
  const int rc = s.Step();
  return rc == SQLITE_DONE || Fail(rc);
}

bool CHistoryDatabase::Insert(Entry& e) {
  if (!m_db) return Fail(SQLITE_MISUSE);
  // Taken for writing at once: a second instance waits here, within the busy time-out.
  if (!Exec("BEGIN IMMEDIATE")) return false;
  // Only the first kBodyLimit bytes of a longer body are stored; Trim adds up this count, not the
  // full size.
  const uint64_t kept = std::min<uint64_t>(e.body.size(), kBodyLimit);
  const bool row = InsertRow(e, kept);
  const int64_t id = sqlite3_last_insert_rowid(m_db);
  // Both rows and the trimming take effect together or not at all, and the entry gets its id only
  // once the commit has succeeded. If the first insert failed, `id` is not this entry's, and
  // testing `row` first keeps it from being used.
  if (row && InsertBody(id, e, kept) && Trim() && Exec("COMMIT")) {
    e.nId = id;
    return true;
  }
  // The failure's own message stays, not the rollback's.
  const std::string error = m_strError;
  const bool damage = m_bDamage;
  sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
  m_strError = error;
  m_bDamage = damage;
  return false;
}

bool CHistoryDatabase::Trim() {
  // Past the count, then past the size, counting from the newest.
  CStatement count(m_db, "SELECT id FROM entries ORDER BY id DESC LIMIT 1 OFFSET ?");
  // The offset skips the entries to keep: with a limit of 3 and ids 10, 9, 8, 7, 6 it lands on 7,
  // so 7 and 6 go. With no more entries than the limit there is no row and the cut stays 0.
  count.Bind(1, static_cast<int64_t>(m_limits.nMaxEntries));
  int64_t cut = count.Step() == SQLITE_ROW ? count.Int(0) : 0;
  CStatement size(m_db,
                  "SELECT id FROM (SELECT id, SUM(kept) OVER (ORDER BY id DESC) AS total "
                  "FROM entries) WHERE total > ? ORDER BY id DESC LIMIT 1");
  // The sum runs from the newest entry back: with a limit of 100 and kept sizes 60, 30, 20, 5 the
  // totals are 60, 90, 110, 115, so the third entry and those older go.
  size.Bind(1, static_cast<int64_t>(m_limits.nMaxBytes));
  // The higher id removes more, so taking it meets both limits.
  if (size.Step() == SQLITE_ROW) cut = std::max(cut, size.Int(0));
  // AUTOINCREMENT ids start at 1, so 0 can stand for nothing to remove.
  if (cut == 0) return true;
  for (const char* sql :
       {"DELETE FROM bodies WHERE entry_id <= ?", "DELETE FROM entries WHERE id <= ?"}) {
    CStatement del(m_db, sql);
    del.Bind(1, cut);
    const int rc = del.Step();
    if (rc != SQLITE_DONE) return Fail(rc);
  }
  return true;
}

std::vector<Summary> CHistoryDatabase::List(const Filter& filter) {
  std::vector<Summary> rows;
  if (!m_db) return rows;
  CStatement s(m_db,
               "SELECT id,at_ms,kind,script,end_kind,status,status_line,size,millis FROM entries "
               "WHERE (length(?1) = 0 OR script = ?1) AND (?2 < 0 OR kind = ?2) ORDER BY id DESC");
  if (s.Prepared() != SQLITE_OK) {
    Fail(s.Prepared());
    return rows;
  }
  // An empty script name or a negative kind switches that condition off. The name is bound as a
  // blob like the stored ones, because SQLite never finds a text value equal to a blob.
  s.Bind(1, filter.strScript);
  s.Bind(2, static_cast<int64_t>(filter.nKind));
  int rc;
  while ((rc = s.Step()) == SQLITE_ROW) {
    Summary r;
    r.nId = s.Int(0);
    r.nWhenMs = s.Int(1);
    r.kind = static_cast<Kind>(s.Int(2));
    r.strScript = s.Bytes(3);
    r.end = static_cast<End>(s.Int(4));
    r.nStatus = static_cast<int>(s.Int(5));
    r.strStatusLine = s.Bytes(6);
    r.nSize = static_cast<uint64_t>(s.Int(7));
    r.nMillis = s.Int(8);
    rows.push_back(std::move(r));
  }
  // The loop also ends on an error: the rows read so far are still returned, and the message is
  // kept by Fail.
  if (rc != SQLITE_DONE) Fail(rc);
  return rows;
}

std::vector<std::string> CHistoryDatabase::Scripts() {
  std::vector<std::string> names;
  if (!m_db) return names;
  // Blobs sort by their bytes, so the order follows no language's rules and upper case comes
  // before lower.
  CStatement s(m_db, "SELECT DISTINCT script FROM entries ORDER BY script");
  while (s.Step() == SQLITE_ROW) names.push_back(s.Bytes(0));
  return names;
}

int64_t CHistoryDatabase::Count() {
  if (!m_db) return 0;
  CStatement s(m_db, "SELECT COUNT(*) FROM entries");
  return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

bool CHistoryDatabase::Load(int64_t id, Entry& e) {
  if (!m_db) return Fail(SQLITE_MISUSE);
  // The LEFT JOIN still finds an entry that has no row in `bodies`; its body and error spans then
  // come back empty.
  CStatement s(m_db,
               "SELECT at_ms,kind,script,end_kind,status,status_line,size,millis,charset,"
               "command_line,method,option,stream,url,cgi_env,extra_env,directory,wait_time,"
               "connect_port,environment,request_headers,response_headers,body,errors "
               "FROM entries LEFT JOIN bodies ON entry_id = id WHERE id = ?");
  s.Bind(1, id);
  const int rc = s.Step();
  // An id that is not there returns false without setting an error, and `e` is left untouched.
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? false : Fail(rc);
  // i walks the columns in the order of the SELECT above, so the reads below must keep to that
  // order.
  int i = 0;
  e.nId = id;
  e.nWhenMs = s.Int(i++);
  e.kind = static_cast<Kind>(s.Int(i++));
  e.strScript = s.Bytes(i++);
  e.end = static_cast<End>(s.Int(i++));
  e.nStatus = static_cast<int>(s.Int(i++));
  e.strStatusLine = s.Bytes(i++);
  e.nSize = static_cast<uint64_t>(s.Int(i++));
  e.nMillis = s.Int(i++);
  e.nCharSet = static_cast<int>(s.Int(i++));
  for (std::string* t : {&e.strCommandLine, &e.strMethod, &e.strOption, &e.strStream, &e.strUrl})
    *t = s.Bytes(i++);
  e.bCgiEnv = s.Int(i++) != 0;
  e.strExtraEnv = s.Bytes(i++);
  e.strDirectory = s.Bytes(i++);
  e.dwWaitTime = static_cast<uint32_t>(s.Int(i++));
  e.nConnectPort = static_cast<int>(s.Int(i++));
  for (std::string* t : {&e.environment, &e.strRequestHeaders, &e.strResponseHeaders, &e.body})
    *t = s.Bytes(i++);
  e.errors = UnpackSpans(s.Bytes(i++));
  return true;
}

}  // namespace history
