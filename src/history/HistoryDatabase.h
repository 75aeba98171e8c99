// The history's SQLite database: one file in WAL mode, one transaction per entry, the bodies in
// a table of their own so that listing never reads them, the oldest entries dropped past a
// count and a size. A file that is no database, or a damaged one, is moved aside and a new one
// started. Not thread-safe: one connection per thread; several connections (threads or
// processes) may share the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryEntry.h"

struct sqlite3;

namespace history {

// How much the history keeps; past either bound the oldest entries go.
struct HistoryLimits {
  size_t nMaxEntries = 1000;
  uint64_t nMaxBytes = 1ull << 30;  // of the kept bodies together
};

class CHistoryDatabase {
 public:
  using Limits = HistoryLimits;
  enum class Opened { New, Existing, MovedAside, Failed };
  struct OpenResult {
    Opened opened = Opened::Failed;
    std::string strMovedTo;  // MovedAside: where the damaged file now is
    std::string strError;    // Failed: SQLite's or the system's message
  };
  struct Filter {
    std::string strScript;  // empty: every script
    int nKind = -1;         // a Kind, or -1 for all
  };

  explicit CHistoryDatabase(Limits limits = {});
  ~CHistoryDatabase();
  CHistoryDatabase(const CHistoryDatabase&) = delete;
  CHistoryDatabase& operator=(const CHistoryDatabase&) = delete;

  // Makes the folder if need be. A damaged file is moved aside and a new one made.
  OpenResult Open(const std::string& path);
  bool IsOpen() const { return m_db != nullptr; }
  void Close();

  // One transaction; sets entry.nId. False with LastError() when nothing was stored.
  bool Insert(Entry& entry);
  // Newest first.
  std::vector<Summary> List(const Filter& filter);
  // The scripts that have entries, by name.
  std::vector<std::string> Scripts();
  // The whole entry with its body; false when it is gone.
  bool Load(int64_t id, Entry& out);
  int64_t Count();

  const std::string& LastError() const { return m_strError; }
  // The last failure said the file is no database or is damaged.
  bool LastWasDamage() const { return m_bDamage; }

  // A damaged file's new name beside it; the journal files go with it.
  static std::string MoveAside(const std::string& path);

 private:
  bool Exec(const char* sql);
  bool Fail(int code);
  bool MakeSchema();
  // The parts of one Insert, inside its transaction.
  bool InsertRow(const Entry& entry, uint64_t kept);
  bool InsertBody(int64_t id, const Entry& entry, uint64_t kept);
  bool Trim();

  Limits m_limits;
  sqlite3* m_db = nullptr;
  std::string m_strPath;
  std::string m_strError;
  bool m_bDamage = false;
};

}  // namespace history
