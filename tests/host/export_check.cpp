// tests/host/export_check.cpp: the export's tables read back through SQLite and compared with
// the records of read.
#include "tests/host/export_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace exportcheck {
namespace {

using json = nlohmann::json;

// The rows of a SQLite table as JSON values (INTEGER, REAL, TEXT, NULL), in rowid order.
std::vector<json> SqliteRows(sqlite3* pDb, const std::string& table,
                             std::vector<std::pair<std::string, std::string>>& columns) {
  std::vector<json> rows;
  columns.clear();
  // A table name cannot be a bound parameter, so it goes into the SQL as a quoted identifier with
  // inner quotes doubled: a"b becomes "a""b".
  std::string quoted = "\"";
  for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  sqlite3_stmt* pInfo = nullptr;
  EXPECT_EQ(
      sqlite3_prepare_v2(pDb, ("PRAGMA table_info(" + quoted + ")").c_str(), -1, &pInfo, nullptr),
      SQLITE_OK);
  // Field 1 of table_info is the column name, field 2 its declared type. An unknown table gives no
  // rows here, not an error; the SELECT below reports it.
  while (sqlite3_step(pInfo) == SQLITE_ROW) {
    columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(pInfo, 1)),
                         reinterpret_cast<const char*>(sqlite3_column_text(pInfo, 2)));
  }
  sqlite3_finalize(pInfo);
  sqlite3_stmt* pSelect = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(pDb, ("SELECT * FROM " + quoted + " ORDER BY rowid").c_str(), -1,
                               &pSelect, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(pDb);
  // EXPECT_EQ lets the function run on after a failed prepare, which leaves pSelect null.
  while (pSelect != nullptr && sqlite3_step(pSelect) == SQLITE_ROW) {
    json row = json::object();
    for (int i = 0; i < sqlite3_column_count(pSelect); ++i) {
      std::string name = sqlite3_column_name(pSelect, i);
      switch (sqlite3_column_type(pSelect, i)) {
        case SQLITE_INTEGER:
          row[name] = sqlite3_column_int64(pSelect, i);
          break;
        case SQLITE_FLOAT:
          row[name] = sqlite3_column_double(pSelect, i);
          break;
        case SQLITE_TEXT:
          row[name] = reinterpret_cast<const char*>(sqlite3_column_text(pSelect, i));
          break;
        default:
          row[name] = nullptr;
      }
    }
    rows.push_back(row);
  }
  sqlite3_finalize(pSelect);
  return rows;
}

// A record of `read --format json` as SQLite holds it: yes/no as 0 and 1.
json AsStored(json record) {
  // nlohmann::json keeps booleans and numbers apart, so true would not equal a stored 1. The
  // by-value copy is changed, at the top level only.
  for (auto& [key, value] : record.items())
    if (value.is_boolean()) value = value.get<bool>() ? 1 : 0;
  return record;
}

}  // namespace

std::vector<json> JsonLines(const std::string& text) {
  std::vector<json> records;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // With exceptions off, a bad line parses to a discarded value. It is reported with its text
    // and still pushed, so the result keeps one entry per line.
    json j = json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << line;
    EXPECT_TRUE(j.is_object()) << line;
    records.push_back(j);
  }
  return records;
}

void ExpectTableHoldsRecords(sqlite3* pDb, const std::string& location,
                             const std::vector<json>& records) {
  std::vector<std::pair<std::string, std::string>> columns;
  std::vector<json> rows = SqliteRows(pDb, location, columns);
  // A count mismatch ends the comparison here, because the loop below indexes records by row
  // number.
  ASSERT_EQ(rows.size(), records.size());
  // Whole objects are compared, so a missing or extra column fails too, while key order does not
  // matter.
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], AsStored(records[i])) << i;
  for (const auto& [name, type] : columns) {
    if (name == "Size" || name == "Read" || name == "Duration") {
      EXPECT_EQ(type, "INTEGER") << name;
    }
    if (name == "Subject" || name.find("Date") != std::string::npos) {
      EXPECT_EQ(type, "TEXT") << name;
    }
  }
}

}  // namespace exportcheck
