// host/cli/field_selection.h: the fields a command reads, found by the names the command shows,
// and the cells of a record in the order they were asked for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/cli/output.h"
#include "host/engine.h"

namespace cli {

// The position of the field the command shows as `strName` (UTF-8) in `nField`; nothing when
// there is one, else exit 3 with the nearest names.
std::optional<int> FindFieldOrFail(const host::CTable& table, const std::string& strName,
                                   int& nField);

// The fields to read: --fields in the order given, else every field but the memo fields
// (--memo: with them); --skip-lists leaves out the multi-valued fields either way.
std::optional<int> SelectFields(const COptions& o, const host::CTable& table,
                                std::vector<int>& fields);

// The column names of `fields` as the command shows them.
std::vector<std::string> ColumnNames(const host::CTable& table, const std::vector<int>& fields);

// The cells of the last record read, in the order of `fields`. A memo text that the driver
// could not hand back is named in `strLost` (empty when every text came): no row is written then.
std::vector<CCell> RowOf(const host::CTable& table, const std::vector<int>& fields,
                         std::string& strLost);

}  // namespace cli
