// host/cli/reading.cpp: opening a folder for reading, the read loop, the skipped records.
#include "host/cli/reading.h"

#include "host/cli/field_selection.h"
#include "host/cli/messages.h"
#include "host/cli/progress.h"
#include "host/text_encoding.h"

namespace cli {

// Takes a folder from logon to its last record, then names the records that were skipped.
// OpenForReading has to succeed first, since it makes the table and the field list that ReadRows
// works with. ReadRows pulls one record at a time from the table and pushes its cells to the
// caller's sink; EndReading then closes the read, and ReportSkipped looks the skipped items up in
// the store. An empty optional means go on, an exit code means stop.
std::optional<int> OpenForReading(CContext& c, std::unique_ptr<host::CConnection>& connection,
                                  std::unique_ptr<host::CTable>& table, std::vector<int>& fields) {
  if (std::optional<int> exit = LogOn(c, connection)) return exit;
  if (std::optional<int> exit = OpenTable(c, *connection, table)) return exit;
  if (std::optional<int> exit = SelectFields(c.m_options, *table, fields)) return exit;
  if (table->Select(fields, {}, -1) != zv::kResultOk)
    return Fail(kExitFailed, "the driver did not take the field selection");
  return std::nullopt;
}

std::optional<int> ReadRows(
    host::CTable& table, const std::vector<int>& fields, std::int64_t nLimit,
    const std::function<std::optional<int>(const std::vector<CCell>&)>& sink,
    std::uint64_t& nRecords, std::uint64_t& nSkipped) {
  CProgress progress;
  nSkipped = 0;
  nRecords = 0;
  // Only records read count towards the limit, not skipped ones; 0 reads nothing.
  while (nLimit < 0 || nRecords < static_cast<std::uint64_t>(nLimit)) {
    bool bRead = false;
    std::uint32_t nSkippedNow = 0;
    std::string error;
    zv::Result r = table.Read(bRead, nSkippedNow, error);
    // Added before the result is checked, so that the message below counts the failing call's
    // skips too: after 10 read and 2 skipped it names record 13.
    nSkipped += nSkippedNow;
    if (r != zv::kResultOk) {
      // Clears the progress line first, so that the message does not run on from it.
      progress.Finish();
      return Fail(kExitFailed,
                  "reading record " + std::to_string(nRecords + nSkipped + 1) +
                      " failed: " + (error.empty() ? "result " + std::to_string(r) : Shown(error)));
    }
    if (!bRead) break;
    ++nRecords;
    std::string strLost;
    std::vector<CCell> row = RowOf(table, fields, strLost);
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

std::optional<int> EndReading(host::CTable& table, std::optional<int> exit) {
  // Runs even when the read failed, so the driver's read is ended either way; the earlier exit
  // code then wins over a failure here.
  const zv::Result r = table.TermForReading();
  if (exit || r == zv::kResultOk) return exit;
  return Fail(kExitFailed, "the driver did not end the read (result " + std::to_string(r) + ")");
}

void ReportSkipped(CContext& c, const std::string& strWho, std::uint64_t nSkipped) {
  if (nSkipped == 0) return;
  std::string text = strWho + std::to_string(nSkipped) +
                     (nSkipped == 1 ? " record could not be read and was skipped"
                                    : " records could not be read and were skipped");
  // The driver gives only the count; the items are asked of the store afterwards.
  if (!c.m_tree) {
    // Kept in the context once it is read, so exporting several folders browses the store at most
    // once after a success.
    CFolderTree tree;
    std::string why;
    if (BrowseFolders(c.m_strProfile, c.m_password.m_secret.Get(), tree, why))
      c.m_tree = std::move(tree);
  }
  // The tree's locations are in the ANSI code page, the driver's in its own.
  std::string location;
  if (!host::FromUtf8(Shown(c.m_strLocation), 0, location)) location = c.m_strLocation;
  const CFolderEntry* pFolder = c.m_tree ? FindLocation(*c.m_tree, location) : nullptr;
  std::vector<CUnreadableItem> items;
  std::string why = "the folder is not in the folder tree";
  if (pFolder != nullptr &&
      FindUnreadableItems(c.m_strProfile, c.m_password.m_secret.Get(), pFolder->m_strEntryId,
                          pFolder->m_strStoreId, static_cast<std::size_t>(nSkipped), items, why)) {
    text += ":";
    for (const CUnreadableItem& item : items) {
      // The source only when the fault does not name it already.
      text += "\n  item " + std::to_string(item.m_nNumber) + ": ";
      if (item.m_strFault.find(item.m_strSource) == std::string::npos)
        text += ShownAnsi(item.m_strSource) + ": ";
      text += ShownAnsi(item.m_strFault);
    }
    // With 5 records skipped and 3 items found, the last line says "and 2 the store does not
    // name".
    if (items.size() < nSkipped)
      text += "\n  and " + std::to_string(nSkipped - items.size()) + " the store does not name";
  } else {
    text += " (the store does not name them: " + ShownAnsi(why) + ")";
  }
  Note(text);
}

}  // namespace cli
