// host/cli/sqlite_export.cpp: the SQLite export through libsqlite3: quoted identifiers, bound
// parameters, one transaction per table.
#include "host/cli/sqlite_export.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/ascii.h"

namespace cli {
namespace {

// An identifier as SQL text: in double quotes, inner quotes doubled, so no name can end it.
std::string Quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    // A quote inside is written twice: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// Holds one open database and at most one transaction with its prepared insert. BeginTable starts
// both, Insert runs the statement once for each record, and Commit or Rollback ends both. The
// object owns the database handle and the statement.
class CSqliteFile : public CSqliteExport {
 public:
  explicit CSqliteFile(sqlite3* pDb) : m_pDb(pDb) {}
  ~CSqliteFile() override {
    // Comes before the close because sqlite3_close refuses a database that still has an
    // unfinalized statement.
    Rollback();
    sqlite3_close(m_pDb);
  }

  bool BeginTable(const std::string& strTable, const std::vector<CSqliteColumn>& columns,
                  std::string& error) override {
    // IMMEDIATE takes the write lock now, so a database locked by another writer fails here and
    // not at a later statement.
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    m_bInTransaction = true;
    // SQLite compares identifiers ignoring ASCII case.
    std::vector<std::string> names, folded;
    for (const CSqliteColumn& c : columns) {
      std::string name = c.m_strName;
      // Each candidate is checked against the names already used: columns A, a, A become A, a (2),
      // A (3).
      for (int n = 2; std::find(folded.begin(), folded.end(), platform::ascii::Lower(name)) != folded.end(); ++n)
        name = c.m_strName + " (" + std::to_string(n) + ")";
      names.push_back(name);
      folded.push_back(platform::ascii::Lower(name));
    }
    std::string create = "CREATE TABLE " + Quoted(strTable) + " (";
    std::string insert = "INSERT INTO " + Quoted(strTable) + " VALUES (";
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) {
        create += ", ";
        insert += ", ";
      }
      create += Quoted(names[i]) + " " + columns[i].m_pszType;
      // One placeholder for each column: two columns give VALUES (?, ?).
      insert += "?";
    }
    create += ")";
    insert += ")";
    // The drop is inside the transaction, so a rollback brings the earlier table back.
    if (!Exec("DROP TABLE IF EXISTS " + Quoted(strTable), error) || !Exec(create, error)) {
      Rollback();
      return false;
    }
    // Prepared only after the create, since SQLite resolves the table when it prepares the
    // statement.
    if (sqlite3_prepare_v2(m_pDb, insert.c_str(), -1, &m_pInsert, nullptr) != SQLITE_OK) {
      error = sqlite3_errmsg(m_pDb);
      Rollback();
      return false;
    }
    m_nColumns = columns.size();
    return true;
  }

  bool Insert(const std::vector<CCell>& cells, std::string& error) override {
    if (m_pInsert == nullptr) {
      error = "no table is being written";
      return false;
    }
    // A stepped statement must be reset before it takes new values. Clearing the bindings sets
    // them to NULL, so a row with too few cells does not repeat values of the row before.
    sqlite3_reset(m_pInsert);
    sqlite3_clear_bindings(m_pInsert);
    for (std::size_t i = 0; i < m_nColumns && i < cells.size(); ++i) {
      const CCell& c = cells[i];
      // SQLite numbers parameters from 1, the cells start at 0.
      int n = static_cast<int>(i) + 1;
      int r = SQLITE_OK;
      switch (c.m_nKind) {
        case CCell::Kind::kNull:
          r = sqlite3_bind_null(m_pInsert, n);
          break;
        case CCell::Kind::kInteger:
        case CCell::Kind::kBool:
          r = sqlite3_bind_int64(m_pInsert, n, c.m_nInteger);
          break;
        case CCell::Kind::kReal:
          r = sqlite3_bind_double(m_pInsert, n, c.m_dReal);
          break;
        case CCell::Kind::kText:
        case CCell::Kind::kDate:
          // SQLITE_TRANSIENT makes SQLite copy the text, so the cell need not outlive the call.
          r = sqlite3_bind_text(m_pInsert, n, c.m_strText.data(),
                                static_cast<int>(c.m_strText.size()), SQLITE_TRANSIENT);
          break;
      }
      if (r != SQLITE_OK) {
        error = sqlite3_errmsg(m_pDb);
        return false;
      }
    }
    if (sqlite3_step(m_pInsert) != SQLITE_DONE) {
      error = sqlite3_errmsg(m_pDb);
      return false;
    }
    return true;
  }

  bool Commit(std::string& error) override {
    Finalize();
    // When the commit fails the flag is still set, so Rollback really rolls back and the table
    // stays as it was.
    if (!Exec("COMMIT", error)) {
      Rollback();
      return false;
    }
    m_bInTransaction = false;
    return true;
  }

  void Rollback() noexcept override {
    // Does nothing when no statement or transaction is open, so the destructor can call it after a
    // Commit or an earlier Rollback.
    Finalize();
    if (m_bInTransaction) {
      sqlite3_exec(m_pDb, "ROLLBACK", nullptr, nullptr, nullptr);
      m_bInTransaction = false;
    }
  }

 private:
  void Finalize() noexcept {
    if (m_pInsert != nullptr) sqlite3_finalize(m_pInsert);
    m_pInsert = nullptr;
  }

  bool Exec(const std::string& sql, std::string& error) {
    char* pszError = nullptr;
    if (sqlite3_exec(m_pDb, sql.c_str(), nullptr, nullptr, &pszError) == SQLITE_OK) return true;
    // Copied into the string before the message is freed; SQLite allocated it, and sqlite3_free
    // accepts null.
    error = pszError != nullptr ? pszError : sqlite3_errmsg(m_pDb);
    sqlite3_free(pszError);
    return false;
  }

  sqlite3* m_pDb;
  sqlite3_stmt* m_pInsert = nullptr;
  std::size_t m_nColumns = 0;
  bool m_bInTransaction = false;
};

}  // namespace

std::unique_ptr<CSqliteExport> CSqliteExport::Open(const std::string& strPath, std::string& error) {
  sqlite3* pDb = nullptr;
  int r =
      sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (r != SQLITE_OK) {
    // A failed open usually still gives a handle, which holds the message and must be closed; it
    // is null when SQLite had no memory for it.
    error = pDb != nullptr ? sqlite3_errmsg(pDb) : sqlite3_errstr(r);
    sqlite3_close(pDb);
    return nullptr;
  }
  // Opening succeeds on a file that is no database; reading its schema shows it.
  char* pszError = nullptr;
  if (sqlite3_exec(pDb, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, &pszError) !=
      SQLITE_OK) {
    error = pszError != nullptr ? pszError : sqlite3_errmsg(pDb);
    sqlite3_free(pszError);
    sqlite3_close(pDb);
    return nullptr;
  }
  // From here the returned object owns the handle and closes it; the failing paths above close it
  // themselves.
  return std::make_unique<CSqliteFile>(pDb);
}

}  // namespace cli
