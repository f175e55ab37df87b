// host/cli/run_folders.cpp: `zedovova folders` (the folder tree) and `zedovova choose` (the
// driver's Choose Folder dialog).
#include "host/cli/commands.h"
#include "host/cli/item_types.h"
#include "host/cli/messages.h"

namespace cli {
namespace {

std::string ItemTypeText(std::int32_t nType) {
  if (nType >= 0 && nType <= 4) return Shown(TableTypeName(nType));
  if (nType == 5) return "Note";
  return "Other (" + std::to_string(nType) + ")";
}

}  // namespace

int RunFolders(Context& c) {
  if (std::optional<int> exit = EnsureTree(c)) return *exit;
  auto writer = StandardWriter(c.options.nFormat);
  writer->Begin({"Location", "Item Type", "Items"});
  for (const FolderEntry& f : c.tree->folders) {
    std::vector<Cell> row;
    row.push_back(Cell::OfText(ShownAnsi(f.strLocation)));
    row.push_back(f.nItemType >= 0 || f.nItemType < -1 ? Cell::OfText(ItemTypeText(f.nItemType))
                                                       : Cell::Null());
    row.push_back(f.nItems >= 0 ? Cell::OfInteger(f.nItems) : Cell::Null());
    if (!writer->Write(row)) break;
  }
  writer->End();
  return kExitOk;
}

int RunChoose(Context& c) {
  DriverLogon logon = LogOnThroughDriver(c, 2, std::string());  // always the dialog
  if (!logon.pConnection)
    return LogonFailed(logon, kExitCancelled, "no folder was chosen (the dialog was cancelled)");
  std::string location = Shown(logon.pConnection->Location());
  std::string type = Shown(logon.pConnection->ItemType());
  COutput& out = StandardOutput();
  out.Printf("location: %s\nitem type: %s\n", location.c_str(), type.c_str());
  (void)out.Flush();
  if (!c.options.strSave.empty()) {
    ConnectionFile file{ShownAnsi(c.strProfile), location, type};
    std::string why;
    if (!SaveConnectionFile(c.options.strSave, file, why)) return Fail(kExitOutput, why);
  }
  return kExitOk;
}

}  // namespace cli
