// host/cli/run_tables.cpp: `zedovova tables` (the table names of a folder) and `zedovova
// describe` (its table's fields).
#include "host/cli/commands.h"
#include "host/cli/item_types.h"
#include "host/cli/messages.h"
#include "host/cli/value_class.h"
#include "host/text_encoding.h"

namespace cli {

int RunTables(Context& c) {
  if (std::optional<int> exit = SettleFolder(c)) return *exit;
  std::unique_ptr<host::Connection> connection;
  if (std::optional<int> exit = LogOn(c, connection)) return *exit;
  std::string pattern;
  if (!host::FromUtf8(c.options.strPattern, DriverCodePage(), pattern))
    return Fail(kExitUsage, "the pattern cannot be written in the driver's code page");
  zv::Result r = zv::kResultOk;
  std::optional<std::string> name = connection->TableName(pattern, r);
  if (r != zv::kResultOk)
    return Fail(kExitFailed, "the table list failed (result " + std::to_string(r) + ")");
  auto writer = StandardWriter(c.options.nFormat);
  writer->Begin({"Table"});
  const bool bWritten = !name || writer->Write({Cell::OfText(Shown(*name))});
  writer->End();
  return bWritten ? kExitOk : OutputLost();
}

int RunDescribe(Context& c) {
  if (std::optional<int> exit = SettleFolder(c)) return *exit;
  std::unique_ptr<host::Connection> connection;
  if (std::optional<int> exit = LogOn(c, connection)) return *exit;
  std::unique_ptr<host::Table> table;
  if (std::optional<int> exit = OpenTable(c, *connection, table)) return *exit;
  auto writer = StandardWriter(c.options.nFormat);
  writer->Begin({"Name", "Kind", "Type", "Length", "Key Type", "Key Size", "Indexed"});
  for (const host::FieldInfo& f : table->Fields()) {
    Cell indexed;
    indexed.nKind = Cell::Kind::Bool;
    indexed.nInteger = f.bIndexed ? 1 : 0;
    if (!writer->Write({Cell::OfText(ShownName(f)), Cell::OfText(ValueClassName(ValueClassOf(f))),
                        Cell::OfInteger(f.nType), Cell::OfInteger(f.nLength),
                        Cell::OfInteger(f.nKeyType), Cell::OfInteger(f.nKeySize), indexed}))
      break;
  }
  writer->End();
  return kExitOk;
}

}  // namespace cli
