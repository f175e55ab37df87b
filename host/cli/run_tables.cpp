// host/cli/run_tables.cpp: `zedovova tables` (the table names of a folder) and `zedovova
// describe` (its table's fields).
#include "host/cli/commands.h"
#include "host/cli/item_types.h"
#include "host/cli/messages.h"
#include "host/cli/value_class.h"
#include "host/text_encoding.h"

namespace cli {

// Shows what a folder offers as a table: RunTables prints its table name if there is one for the
// pattern, and RunDescribe prints one row for each field of the table. Both settle the folder and
// log on first, but only RunDescribe opens the table, as the name comes from the connection.
int RunTables(CContext& c) {
  if (std::optional<int> exit = SettleFolder(c)) return *exit;
  std::unique_ptr<host::CConnection> connection;
  if (std::optional<int> exit = LogOn(c, connection)) return *exit;
  std::string pattern;
  // Refused before the driver is asked when the pattern has no form in its code page.
  if (!host::FromUtf8(c.m_options.m_strPattern, DriverCodePage(), pattern))
    return Fail(kExitUsage, "the pattern cannot be written in the driver's code page");
  zv::Result r = zv::kResultOk;
  std::optional<std::string> name = connection->TableName(pattern, r);
  if (r != zv::kResultOk)
    return Fail(kExitFailed, "the table list failed (result " + std::to_string(r) + ")");
  auto writer = StandardWriter(c.m_options.m_nFormat);
  writer->Begin({"Table"});
  // No name with a good result is not a failure: the row is left out and bWritten is true, so only
  // a failed write counts as lost output.
  const bool bWritten = !name || writer->Write({CCell::OfText(Shown(*name))});
  writer->End();
  return bWritten ? kExitOk : OutputLost();
}

int RunDescribe(CContext& c) {
  if (std::optional<int> exit = SettleFolder(c)) return *exit;
  std::unique_ptr<host::CConnection> connection;
  if (std::optional<int> exit = LogOn(c, connection)) return *exit;
  std::unique_ptr<host::CTable> table;
  if (std::optional<int> exit = OpenTable(c, *connection, table)) return *exit;
  auto writer = StandardWriter(c.m_options.m_nFormat);
  writer->Begin({"Name", "Kind", "Type", "Length", "Key Type", "Key Size", "Indexed"});
  for (const host::CFieldInfo& f : table->Fields()) {
    // CCell has no maker for a Bool, so kind and value are set by hand.
    CCell indexed;
    indexed.m_nKind = CCell::Kind::kBool;
    indexed.m_nInteger = f.m_bIndexed ? 1 : 0;
    // The cells must keep the order of the seven columns given to Begin.
    if (!writer->Write({CCell::OfText(ShownName(f)), CCell::OfText(ValueClassName(ValueClassOf(f))),
                        CCell::OfInteger(f.m_nType), CCell::OfInteger(f.m_nLength),
                        CCell::OfInteger(f.m_nKeyType), CCell::OfInteger(f.m_nKeySize), indexed}))
      break;
  }
  writer->End();
  return kExitOk;
}

}  // namespace cli
