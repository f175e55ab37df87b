// host/cli/reading.cpp: opening a folder for reading, the read loop, the skipped records.
#include "host/cli/reading.h"

#include "host/cli/field_selection.h"
#include "host/cli/messages.h"
#include "host/cli/progress.h"
#include "host/text_encoding.h"

namespace cli {

std::optional<int> OpenForReading(Context& c, std::unique_ptr<host::Connection>& connection,
                                  std::unique_ptr<host::Table>& table, std::vector<int>& fields) {
  if (std::optional<int> exit = LogOn(c, connection)) return exit;
  if (std::optional<int> exit = OpenTable(c, *connection, table)) return exit;
  if (std::optional<int> exit = SelectFields(c.options, *table, fields)) return exit;
  if (table->Select(fields, {}, -1) != zv::kResultOk)
    return Fail(kExitFailed, "the driver did not take the field selection");
  return std::nullopt;
}

std::optional<int> ReadRows(host::Table& table, const std::vector<int>& fields, std::int64_t nLimit,
                            const std::function<std::optional<int>(const std::vector<Cell>&)>& sink,
                            std::uint64_t& nRecords, std::uint64_t& nSkipped) {
  CProgress progress;
  nSkipped = 0;
  nRecords = 0;
  while (nLimit < 0 || nRecords < static_cast<std::uint64_t>(nLimit)) {
    bool bRead = false;
    std::uint32_t nSkippedNow = 0;
    std::string error;
    zv::Result r = table.Read(bRead, nSkippedNow, error);
    nSkipped += nSkippedNow;
    if (r != zv::kResultOk) {
      progress.Finish();
      return Fail(kExitFailed,
                  "reading record " + std::to_string(nRecords + nSkipped + 1) +
                      " failed: " + (error.empty() ? "result " + std::to_string(r) : Shown(error)));
    }
    if (!bRead) break;
    ++nRecords;
    std::string strLost;
    std::vector<Cell> row = RowOf(table, fields, strLost);
    if (!strLost.empty()) {
      progress.Finish();
      return Fail(kExitFailed,
                  "reading record " + std::to_string(nRecords) + " failed: " + strLost);
    }
    if (std::optional<int> exit = sink(row)) return exit;
    progress.Update(nRecords, nSkipped);
  }
  return std::nullopt;
}

std::optional<int> EndReading(host::Table& table, std::optional<int> exit) {
  const zv::Result r = table.TermForReading();
  if (exit || r == zv::kResultOk) return exit;
  return Fail(kExitFailed, "the driver did not end the read (result " + std::to_string(r) + ")");
}

void ReportSkipped(Context& c, const std::string& strWho, std::uint64_t nSkipped) {
  if (nSkipped == 0) return;
  std::string text = strWho + std::to_string(nSkipped) +
                     (nSkipped == 1 ? " record could not be read and was skipped"
                                    : " records could not be read and were skipped");
  // The driver gives only the count; the items are asked of the store afterwards.
  if (!c.tree) {
    FolderTree tree;
    std::string why;
    if (BrowseFolders(c.strProfile, c.password.secret.Get(), tree, why)) c.tree = std::move(tree);
  }
  // The tree's locations are in the ANSI code page, the driver's in its own.
  std::string location;
  if (!host::FromUtf8(Shown(c.strLocation), 0, location)) location = c.strLocation;
  const FolderEntry* pFolder = c.tree ? FindLocation(*c.tree, location) : nullptr;
  std::vector<UnreadableItem> items;
  std::string why = "the folder is not in the folder tree";
  if (pFolder != nullptr &&
      FindUnreadableItems(c.strProfile, c.password.secret.Get(), pFolder->strEntryId,
                          pFolder->strStoreId, static_cast<std::size_t>(nSkipped), items, why)) {
    text += ":";
    for (const UnreadableItem& item : items) {
      // The source only when the fault does not name it already.
      text += "\n  item " + std::to_string(item.nNumber) + ": ";
      if (item.strFault.find(item.strSource) == std::string::npos)
        text += ShownAnsi(item.strSource) + ": ";
      text += ShownAnsi(item.strFault);
    }
    if (items.size() < nSkipped)
      text += "\n  and " + std::to_string(nSkipped - items.size()) + " the store does not name";
  } else {
    text += " (the store does not name them: " + ShownAnsi(why) + ")";
  }
  Note(text);
}

}  // namespace cli
