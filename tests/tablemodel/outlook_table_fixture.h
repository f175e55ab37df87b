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
inline bool Select(CSQLTable& table, const std::vector<std::string>& flat,
                   const std::vector<std::string>& key,
                   std::unique_ptr<zv::MemoFile>* ppMemoFile = nullptr) {
  zv::FieldDescription* pFields = nullptr;
  std::uint16_t nFields = 0;
  EXPECT_EQ(table.DescribeFields(&pFields, &nFields), zv::kResultOk);
  std::uint16_t nFlat = 0;
  std::uint16_t nKey = 0;
  for (const std::string& name : flat) {
    bool bFound = false;
    for (std::uint16_t i = 0; i < nFields; ++i) {
      if (name != pFields[i].pszName) continue;
      pFields[i].bInFlat = 1;
      pFields[i].nFlatOffset = static_cast<std::uint16_t>(256 * nFlat++);
      bFound = true;
      break;
    }
    EXPECT_TRUE(bFound) << name;
  }
  for (const std::string& name : key) {
    bool bFound = false;
    for (std::uint16_t i = 0; i < nFields; ++i) {
      if (name != pFields[i].pszName) continue;
      pFields[i].bInKey = 1;
      pFields[i].nKeyBufOffset = static_cast<std::uint16_t>(256 * nKey++);
      bFound = true;
      break;
    }
    EXPECT_TRUE(bFound) << name;
  }
  zv::DataFileInfo info{};
  info.nOne = 1;
  info.nFields = nFields;
  info.pFields = pFields;
  std::unique_ptr<zv::MemoFile> pMemo;
  bool bOk = table.SelectFields(&info, ppMemoFile != nullptr ? ppMemoFile : &pMemo);
  CSQLTable::FreeFieldDescriptions(pFields, nFields);
  return bOk;
}

// The position of the field named `name`, or -1.
inline int FieldIndex(const CSQLTable& table, const std::string& name) {
  for (std::uint16_t i = 0; i < table.m_nFields; ++i)
    if (table.m_ppFields[i]->m_strName == name) return i;
  return -1;
}

// The names of the table's fields in field order.
inline std::vector<std::string> FieldNames(const CSQLTable& table) {
  std::vector<std::string> names;
  for (std::uint16_t i = 0; i < table.m_nFields; ++i)
    names.push_back(table.m_ppFields[i]->m_strName);
  return names;
}

}  // namespace fake
