// host/cli/run_folders.cpp: `zedovova folders` (the folder tree) and `zedovova choose` (the
// driver's Choose Folder dialog).
#include "host/cli/commands.h"
#include "host/cli/item_types.h"
#include "host/cli/messages.h"

namespace cli {
namespace {

// Lists the folder tree as records, and lets the user pick a folder in the driver's dialog,
// printing the choice and saving it to a connection file on request. Item types are printed as
// words: 0 to 4 by the driver's table type name, 5 as Note, and the rest by number, so 9 gives
// "Other (9)".
std::string ItemTypeText(std::int32_t nType) {
  if (nType >= 0 && nType <= 4) return Shown(TableTypeName(nType));
  if (nType == 5) return "Note";
  return "Other (" + std::to_string(nType) + ")";
}

}  // namespace

int RunFolders(CContext& c) {
  if (std::optional<int> exit = EnsureTree(c)) return *exit;
  auto writer = StandardWriter(c.m_options.m_nFormat);
  writer->Begin({"Location", "Item Type", "Items"});
  for (const CFolderEntry& f : c.m_tree->m_folders) {
    std::vector<CCell> row;
    row.push_back(CCell::OfText(ShownAnsi(f.m_strLocation)));
    // Only -1 gives a null cell; another negative type, such as -2, is still shown, as "Other
    // (-2)".
    row.push_back(f.m_nItemType >= 0 || f.m_nItemType < -1
                      ? CCell::OfText(ItemTypeText(f.m_nItemType))
                      : CCell::Null());
    row.push_back(f.m_nItems >= 0 ? CCell::OfInteger(f.m_nItems) : CCell::Null());
    if (!writer->Write(row)) break;
  }
  writer->End();
  return kExitOk;
}

int RunChoose(CContext& c) {
  CDriverLogon logon = LogOnThroughDriver(c, 2, std::string());  // always the dialog
  if (!logon.m_pConnection)
    return LogonFailed(logon, kExitCancelled, "no folder was chosen (the dialog was cancelled)");
  std::string location = Shown(logon.m_pConnection->Location());
  std::string type = Shown(logon.m_pConnection->ItemType());
  COutput& out = StandardOutput();
  // Printed before the save, so the choice is seen even when the file cannot be written.
  out.Printf("location: %s\nitem type: %s\n", location.c_str(), type.c_str());
  (void)out.Flush();
  if (!c.m_options.m_strSave.empty()) {
    CConnectionFile file{ShownAnsi(c.m_strProfile), location, type};
    std::string why;
    if (!SaveConnectionFile(c.m_options.m_strSave, file, why)) return Fail(kExitOutput, why);
  }
  return kExitOk;
}

}  // namespace cli
