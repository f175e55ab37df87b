// host/cli/run_export.cpp: `zedovova export`: every folder into a SQLite database.
#include <cstdio>

#include "host/cli/commands.h"
#include "host/cli/field_selection.h"
#include "host/cli/item_types.h"
#include "host/cli/messages.h"
#include "host/cli/reading.h"
#include "host/cli/sqlite_export.h"
#include "host/cli/value_class.h"
#include "host/text_encoding.h"

namespace cli {
namespace {

// A folder to export: its location and item type in the driver's code page.
struct CExportTarget {
  std::string m_strLocation;
  std::string m_strType;
};

// Exports the folder of `c` into table `strTable` of `db`, in one transaction: the table is
// either written whole or left as it was.
std::optional<int> ExportFolder(CContext& c, CSqliteExport& db, const std::string& strTable,
                                std::uint64_t& nRecords, std::uint64_t& nSkipped) {
  std::unique_ptr<host::CConnection> connection;
  std::unique_ptr<host::CTable> table;
  std::vector<int> fields;
  if (std::optional<int> exit = OpenForReading(c, connection, table, fields)) return exit;
  std::vector<CSqliteColumn> columns;
  for (int i : fields) {
    const host::CFieldInfo& f = table->Fields()[static_cast<std::size_t>(i)];
    columns.push_back({ShownName(f), SqliteTypeOf(ValueClassOf(f))});
  }
  std::string error;
  if (!db.BeginTable(strTable, columns, error))
    return Fail(kExitOutput, "cannot create table '" + strTable + "': " + error);
  std::optional<int> exit = ReadRows(
      *table, fields, -1,
      [&](const std::vector<CCell>& row) -> std::optional<int> {
        if (db.Insert(row, error)) return std::nullopt;
        return Fail(kExitOutput, "cannot write to '" + strTable + "': " + error);
      },
      nRecords, nSkipped);
  if (exit) {
    db.Rollback();
    return exit;
  }
  if (!db.Commit(error)) return Fail(kExitOutput, "cannot commit '" + strTable + "': " + error);
  return EndReading(*table, std::nullopt);
}

// The folders to export: the one given, or every folder the driver has a table for.
std::optional<int> ExportTargets(CContext& c, std::vector<CExportTarget>& targets) {
  if (!c.m_strLocation.empty()) {
    if (std::optional<int> exit = SettleFolder(c)) return exit;
    targets.push_back({c.m_strLocation, c.m_strType});
    return std::nullopt;
  }
  if (std::optional<int> exit = EnsureTree(c)) return exit;
  for (const CFolderEntry& f : c.m_tree->m_folders) {
    std::string type = TableTypeName(f.m_nItemType);
    if (type.empty()) {
      Note("'" + ShownAnsi(f.m_strLocation) + "' left out: the driver has no table for its items");
      continue;
    }
    // Folder names come in the ANSI code page; the logon record takes the driver's.
    std::string location;
    if (!host::FromUtf8(ShownAnsi(f.m_strLocation), DriverCodePage(), location))
      location = f.m_strLocation;
    targets.push_back({location, c.m_strType.empty() ? type : c.m_strType});
  }
  return std::nullopt;
}

}  // namespace

int RunExport(CContext& c) {
  const COptions& o = c.m_options;
  if (o.m_strSqlite.empty()) return Fail(kExitUsage, "export needs --sqlite FILE");
  if (o.m_bFields) return Fail(kExitUsage, "export writes every field; --fields is for read");
  std::vector<CExportTarget> targets;
  if (std::optional<int> exit = ExportTargets(c, targets)) return *exit;
  std::string error;
  auto db = CSqliteExport::Open(o.m_strSqlite, error);
  if (!db)
    return Fail(kExitOutput, "cannot open the SQLite file '" + o.m_strSqlite + "': " + error);
  // A folder that fails is told and passed over; the others are still exported. What fails for
  // every folder (the logon, the store, the database) ends the export.
  std::vector<std::string> failed;
  int nFirstFailure = kExitOk;
  for (const CExportTarget& target : targets) {
    c.m_strLocation = target.m_strLocation;
    c.m_strType = target.m_strType;
    const std::string strTable = Shown(target.m_strLocation);
    std::string failure;
    std::uint64_t nRecords = 0, nSkipped = 0;
    std::optional<int> exit;
    {
      CFailureCapture capture(failure);
      exit = ExportFolder(c, *db, strTable, nRecords, nSkipped);
    }
    if (!exit) {
      Note(strTable + ": " + std::to_string(nRecords) + " records");
      ReportSkipped(c, strTable + ": ", nSkipped);
      continue;
    }
    if (*exit != kExitFailed && *exit != kExitNoFolder) return Fail(*exit, failure);
    Note(strTable + ": not exported: " + failure);
    failed.push_back(strTable);
    if (nFirstFailure == kExitOk) nFirstFailure = *exit;
  }
  if (failed.empty()) return kExitOk;
  std::string list;
  for (const std::string& f : failed) list += (list.empty() ? "" : ", ") + f;
  Note(std::to_string(failed.size()) + " of " + std::to_string(targets.size()) +
       (failed.size() == 1 ? " folders was" : " folders were") + " not exported: " + list);
  return nFirstFailure;
}

}  // namespace cli
