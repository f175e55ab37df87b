// tests/itemtables/record_rows.h: every record of a table as rows of texts, for the list
// expansions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tablemodel/outlook_table.h"
#include "tests/tablemodel/outlook_table_fixture.h"

namespace fake {

// One record's value-form texts of the selected fields, in the order the test names them,
// joined with "|"; null values read "-".
using CRecordRows = std::vector<std::string>;

// Selects `fields` in value form (which sets the expand flags of the list fields among them),
// rewinds and reads every record. Every selected field must be a text field.
inline CRecordRows ReadRows(tablemodel::COutlookTable& table,
                            const std::vector<std::string>& fields) {
  CRecordRows rows;
  EXPECT_TRUE(Select(table, fields, {}));
  EXPECT_TRUE(table.Rewind());
  // Far more records than any test's items make: a runaway odometer fails instead of hanging.
  for (int nGuard = 0; nGuard < 1000; ++nGuard) {
    std::unique_ptr<tablemodel::CSQLRecord> pRecord = table.NextRecord();
    if (pRecord == nullptr) return rows;
    tablemodel::CSQLFieldValue* pValues = pRecord->FetchValues();
    EXPECT_NE(pValues, nullptr);
    if (pValues == nullptr) return rows;
    // The values come in field order; the row lists them in the order `fields` names them.
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i != 0) row += "|";
      for (std::size_t k = 0; k < fields.size(); ++k) {
        if (pValues[k].m_pField == nullptr || pValues[k].m_pField->m_strName != fields[i]) continue;
        const char* pszText = pValues[k].GetText();
        row += pValues[k].m_bNull != 0 ? "-" : (pszText != nullptr ? pszText : "<no text>");
      }
    }
    rows.push_back(row);
  }
  ADD_FAILURE() << "the table never ran out of records";
  return rows;
}

// The field names of `table` are in case-insensitive order and all present and distinct.
inline void ExpectSortedDistinctNames(const tablemodel::COutlookTable& table) {
  std::vector<std::string> names = FieldNames(table);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_FALSE(names[i].empty()) << i;
    if (i == 0) continue;
    EXPECT_LT(tablemodel::CompareTextNoCase(names[i - 1].c_str(), names[i].c_str()), 0)
        << names[i - 1] << " / " << names[i];
  }
}

}  // namespace fake
