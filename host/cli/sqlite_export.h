// host/cli/sqlite_export.h: a SQLite database written one folder table at a time, each table in
// one transaction.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/cli/output.h"
#include "host/cli/value_class.h"

namespace cli {

// A column of an exported table: its name and declared type ("INTEGER", "REAL" or "TEXT").
struct CSqliteColumn {
  std::string m_strName;
  const char* m_pszType;
};

// The SQL type a driver field of value class `nClass` is exported as: dates go as texts
// YYYY-MM-DD.
inline const char* SqliteTypeOf(ValueClass nClass) noexcept {
  switch (nClass) {
    case ValueClass::kInteger:
    case ValueClass::kYesNo:
      return "INTEGER";
    case ValueClass::kNumber:
    case ValueClass::kCurrency:
      return "REAL";
    default:
      return "TEXT";
  }
}

class CSqliteExport {
 public:
  // Opens (or creates) the database file. Null when it cannot be opened, with the reason.
  static std::unique_ptr<CSqliteExport> Open(const std::string& strPath, std::string& error);
  virtual ~CSqliteExport() = default;

  // Starts the transaction of one table: replaces any table of that name with a new one of
  // these columns (column names that SQLite would take as equal get a " (2)", " (3)" suffix).
  [[nodiscard]] virtual bool BeginTable(const std::string& strTable,
                                        const std::vector<CSqliteColumn>& columns,
                                        std::string& error) = 0;
  // Inserts one row (one cell per column), every value bound as a parameter.
  [[nodiscard]] virtual bool Insert(const std::vector<CCell>& cells, std::string& error) = 0;
  // Commits the table's transaction.
  [[nodiscard]] virtual bool Commit(std::string& error) = 0;
  // Abandons the table's transaction, leaving the database as it was before BeginTable.
  virtual void Rollback() noexcept = 0;
};

}  // namespace cli
