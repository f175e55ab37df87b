// host/cli/run_read.cpp: `zedovova read` (a folder's records) and `zedovova lookup` (those whose
// key field matches a key).
#include "host/cli/commands.h"
#include "host/cli/field_selection.h"
#include "host/cli/key_parsing.h"
#include "host/cli/messages.h"
#include "host/cli/reading.h"

namespace cli {

// Writes a folder's records, or those matching a key, to standard output in the chosen format.
// Both commands settle the folder, log on, open the table and select fields before the writer
// begins, so a failure up to there leaves no partial output. RunRead leaves the loop to ReadRows;
// RunLookup runs its own over the table's Lookup. Each ends the writer before it reports a failed
// read.
int RunRead(CContext& c) {
  if (std::optional<int> exit = SettleFolder(c)) return *exit;
  std::unique_ptr<host::CConnection> connection;
  std::unique_ptr<host::CTable> table;
  std::vector<int> fields;
  if (std::optional<int> exit = OpenForReading(c, connection, table, fields)) return *exit;
  auto writer = StandardWriter(c.m_options.m_nFormat);
  writer->Begin(ColumnNames(*table, fields));
  std::uint64_t nRecords = 0, nSkipped = 0;
  // The exit code is held, not returned at once, so that the writer and the driver's read are both
  // ended first.
  std::optional<int> exit = ReadRows(
      *table, fields, c.m_options.m_nLimit,
      [&](const std::vector<CCell>& row) -> std::optional<int> {
        if (writer->Write(row)) return std::nullopt;
        // This code stops ReadRows and comes back through EndReading as the command's own.
        return OutputLost();
      },
      nRecords, nSkipped);
  writer->End();
  if (std::optional<int> failed = EndReading(*table, exit)) return *failed;
  ReportSkipped(c, "", nSkipped);
  return kExitOk;
}

int RunLookup(CContext& c) {
  const COptions& o = c.m_options;
  if (!o.m_bKeyField || !o.m_bKey) return Fail(kExitUsage, "lookup needs --key-field and --key");
  if (std::optional<int> exit = SettleFolder(c)) return *exit;
  std::unique_ptr<host::CConnection> connection;
  if (std::optional<int> exit = LogOn(c, connection)) return *exit;
  std::unique_ptr<host::CTable> table;
  if (std::optional<int> exit = OpenTable(c, *connection, table)) return *exit;
  int nKeyField = -1;
  if (std::optional<int> exit = FindFieldOrFail(*table, o.m_strKeyField, nKeyField)) return *exit;
  const host::CFieldInfo& keyField = table->Fields()[static_cast<std::size_t>(nKeyField)];
  // Checked before the key is parsed, since the lookup goes through an index of the table.
  if (!keyField.m_bIndexed) {
    return Fail(kExitUnknownField, "the field '" + o.m_strKeyField +
                                       "' is no index of the table (memo fields are none)");
  }
  std::vector<std::uint8_t> key;
  std::string why;
  if (!ParseKey(keyField, o.m_strKey, key, why)) return Fail(kExitUsage, why);
  std::vector<int> fields;
  if (std::optional<int> exit = SelectFields(o, *table, fields)) return *exit;
  // The key field is passed as the one index to use, where a plain read passes an empty list and
  // -1.
  if (table->Select(fields, {nKeyField}, nKeyField) != zv::kResultOk)
    return Fail(kExitFailed, "the driver did not take the field selection");
  auto writer = StandardWriter(o.m_nFormat);
  writer->Begin(ColumnNames(*table, fields));
  std::uint64_t nFound = 0;
  bool bRestart = o.m_bRestart;
  // With a limit of 3 the loop ends after the third match without asking for a fourth; a negative
  // limit goes on until none is found.
  while (o.m_nLimit < 0 || nFound < static_cast<std::uint64_t>(o.m_nLimit)) {
    bool bFound = false;
    std::string error;
    zv::Result r = table->Lookup(&key, bRestart, bFound, error);
    bRestart = false;  // the next lookup goes on after this one's record
    if (r != zv::kResultOk) {
      writer->End();
      return Fail(kExitFailed, "the lookup failed: " +
                                   (error.empty() ? "result " + std::to_string(r) : Shown(error)));
    }
    // No further match is a normal end: a key that matches nothing gives only what Begin and End
    // write, and success.
    if (!bFound) break;
    ++nFound;
    std::string strLost;
    std::vector<CCell> row = RowOf(*table, fields, strLost);
    if (!strLost.empty()) {
      writer->End();
      return Fail(kExitFailed, "the lookup failed: " + strLost);
    }
    if (!writer->Write(row)) break;
  }
  writer->End();
  if (std::optional<int> failed = EndReading(*table, std::nullopt)) return *failed;
  return kExitOk;
}

}  // namespace cli
