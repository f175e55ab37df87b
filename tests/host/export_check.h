// tests/host/export_check.h: what the tests of `zedovova export --sqlite` compare on every
// platform: a table of the exported database against the records `read --format json` gives.
#pragma once

#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace exportcheck {

// The records of `read --format json` (one object a line; a failed line is reported).
std::vector<nlohmann::json> JsonLines(const std::string& text);

// Expects the table `location` of `pDb` to hold `records` (as read gives them, yes/no stored as
// 0 and 1) in rowid order, with declared types that follow the values: whole numbers and yes/no
// INTEGER, texts and dates TEXT.
void ExpectTableHoldsRecords(sqlite3* pDb, const std::string& location,
                             const std::vector<nlohmann::json>& records);

}  // namespace exportcheck
