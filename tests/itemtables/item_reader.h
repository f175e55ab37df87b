// tests/itemtables/item_reader.h: opening an item table on a folder of fake items, and reading
// one field of one record in both forms, as the reader does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tablemodel/outlook_table.h"
#include "tests/tablemodel/fake_outlook.h"
#include "tests/tablemodel/outlook_table_fixture.h"

namespace fake {

// Opens `table` on a folder holding `items` and builds its fields.
inline void OpenFolderOf(tablemodel::COutlookTable& table, std::vector<DispatchPtr> items) {
  automation::DispatchDriver nameSpace(NameSpaceWith(Collection(std::move(items))));
  ASSERT_TRUE(table.OpenFolder(nameSpace, "entry", "store", "Folder"));
  ASSERT_TRUE(table.BuildFields());
}

// The suite of one item table: m_table, opened by OpenWith on the test's items.
template <class Table>
class CItemTableTest : public testing::Test {
 protected:
  void OpenWith(std::vector<DispatchPtr> items) { OpenFolderOf(m_table, std::move(items)); }
  Table m_table;
};

// What one field of a record delivered: the bytes at its place in the flat record and in the
// key buffer, and both null flags.
struct CDelivered {
  std::vector<unsigned char> abFlat;
  std::uint16_t bFlatNull = 0;
  std::vector<unsigned char> abKey;
  std::uint16_t bKeyNull = 0;

  std::string FlatText() const { return reinterpret_cast<const char*>(abFlat.data()); }
  std::string KeyText() const { return reinterpret_cast<const char*>(abKey.data()); }
  template <class T>
  T Flat() const {
    T value{};
    std::memcpy(&value, abFlat.data(), sizeof value);
    return value;
  }
  template <class T>
  T Key() const {
    T value{};
    std::memcpy(&value, abKey.data(), sizeof value);
    return value;
  }
};

// Selects `field` in both forms and delivers the first record of the (rewound) table. Bytes that
// the value does not write stay 0xEE.
inline CDelivered ReadField(tablemodel::COutlookTable& table, const std::string& field) {
  CDelivered out;
  EXPECT_TRUE(Select(table, {field}, {field}));
  EXPECT_TRUE(table.Rewind());
  std::unique_ptr<tablemodel::CSQLRecord> pRecord = table.NextRecord();
  EXPECT_NE(pRecord, nullptr);
  if (pRecord == nullptr) return out;
  out.abFlat.assign(300, 0xEE);
  out.abKey.assign(300, 0xEE);
  std::unique_ptr<tablemodel::MemoFile> pMemo;
  tablemodel::CSQLFieldValue* pValues = pRecord->FetchValues();
  EXPECT_NE(pValues, nullptr);
  if (pValues == nullptr) return out;
  pValues[0].CopyTo(out.abFlat.data(), nullptr, &out.bFlatNull);
  pRecord->DeleteValues();
  tablemodel::CSQLFieldValue* pKeys = pRecord->FetchKeyValues();
  EXPECT_NE(pKeys, nullptr);
  if (pKeys == nullptr) return out;
  pKeys[0].CopyKeyTo(out.abKey.data(), &out.bKeyNull);
  pRecord->DeleteValues();
  return out;
}

}  // namespace fake
