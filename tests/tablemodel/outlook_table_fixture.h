// tests/tablemodel/outlook_table_fixture.h: selecting fields of a table as the engine does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tablemodel/memo_file.h"
#include "tablemodel/sql_table.h"

namespace fake {

// Describes the table's fields, marks the named ones for the flat record and the key buffer
// (each at the next free offset, 256 bytes apart) and hands the marks to SelectFields.
inline bool Select(tablemodel::CSQLTable& table, const std::vector<std::string>& flat,
                   const std::vector<std::string>& key,
                   std::unique_ptr<tablemodel::MemoFile>* ppMemoFile = nullptr) {
  zv::FieldDescription* pFields = nullptr;
  std::uint16_t nFields = 0;
  EXPECT_EQ(table.DescribeFields(&pFields, &nFields), zv::kResultOk);
  using Mark = std::uint16_t zv::FieldDescription::*;
  auto mark = [&](const std::vector<std::string>& names, Mark pbIn, Mark pnOffset) {
    std::uint16_t nNext = 0;
    for (const std::string& name : names) {
      bool bFound = false;
      for (std::uint16_t i = 0; i < nFields && !bFound; ++i) {
        if (name != pFields[i].pszName) continue;
        pFields[i].*pbIn = 1;
        pFields[i].*pnOffset = static_cast<std::uint16_t>(256 * nNext++);
        bFound = true;
      }
      EXPECT_TRUE(bFound) << name;
    }
  };
  mark(flat, &zv::FieldDescription::bInFlat, &zv::FieldDescription::nFlatOffset);
  mark(key, &zv::FieldDescription::bInKey, &zv::FieldDescription::nKeyBufOffset);
  zv::DataFileInfo info{};
  info.nOne = 1;
  info.nFields = nFields;
  info.pFields = pFields;
  std::unique_ptr<tablemodel::MemoFile> pMemo;
  bool bOk = table.SelectFields(&info, ppMemoFile != nullptr ? ppMemoFile : &pMemo);
  tablemodel::CSQLTable::FreeFieldDescriptions(pFields, nFields);
  return bOk;
}

// The position of the field named `name`, or -1.
inline int FieldIndex(const tablemodel::CSQLTable& table, const std::string& name) {
  for (std::uint16_t i = 0; i < table.CountFields(); ++i)
    if (table.GetField(i)->m_strName == name) return i;
  return -1;
}

// The names of the table's fields in field order.
inline std::vector<std::string> FieldNames(const tablemodel::CSQLTable& table) {
  std::vector<std::string> names;
  for (std::uint16_t i = 0; i < table.CountFields(); ++i)
    names.push_back(table.GetField(i)->m_strName);
  return names;
}

}  // namespace fake
