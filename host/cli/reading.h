// host/cli/reading.h: what read and export share: the folder opened for reading, every record
// read with progress shown, and the records the driver skipped named.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/connection.h"
#include "host/cli/output.h"

namespace cli {

// Logs on to the folder of `c`, opens its table and selects the fields to read.
std::optional<int> OpenForReading(CContext& c, std::unique_ptr<host::CConnection>& connection,
                                  std::unique_ptr<host::CTable>& table, std::vector<int>& fields);

// Reads the records of an open table selected with `fields` (at most `nLimit`; -1: all),
// handing each record's cells to `sink`, which answers an exit code to stop with. A record
// whose memo text the driver cannot hand back ends the read. Counts what it read and what the
// driver skipped.
std::optional<int> ReadRows(
    host::CTable& table, const std::vector<int>& fields, std::int64_t nLimit,
    const std::function<std::optional<int>(const std::vector<CCell>&)>& sink,
    std::uint64_t& nRecords, std::uint64_t& nSkipped);

// Ends the reading of `table` (the driver's memo texts of it are gone then); `exit` when the
// read had already failed, else the failure of the end if there is one.
std::optional<int> EndReading(host::CTable& table, std::optional<int> exit);

// Tells how many records the driver skipped in the folder being read, and which items they
// were as far as the store names them; the note begins with `strWho`.
void ReportSkipped(CContext& c, const std::string& strWho, std::uint64_t nSkipped);

}  // namespace cli
