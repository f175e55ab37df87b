// tests/itemtables/deliver_values_test.cpp: the record's one-pass delivery into the flat record
// writes what FetchValues and each value's CopyTo write, with the same calls, for every field
// of every item table.
#include "itemtables/item_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/dispids.h"
#include "automation/item_dispids.h"
#include "tablemodel/memo_file.h"
#include "tests/itemtables/item_reader.h"
#include "tests/tablemodel/fake_outlook.h"
#include "tests/tablemodel/outlook_table_fixture.h"

using namespace itemtables;
using namespace tablemodel;

namespace {

using automation::Variant;
using fake::CObject;

constexpr std::size_t kStride = 256;  // Select's spacing of the flat record's fields

// A value of the type `row` asks for: texts with a tab and a character above ASCII, a date with
// a time of day, a list of two elements.
Variant ValueFor(const CFieldRow& row) {
  switch (row.m_nResultType) {
    case automation::VT_BSTR:
      return Variant::Bstr(u"Field\t" + std::u16string(1, static_cast<char16_t>(0xE9)) + u" " +
                           std::u16string(1, static_cast<char16_t>(u'a' + row.m_nDispId % 26)));
    case automation::VT_I4:
      return Variant::I4(static_cast<std::int32_t>(row.m_nDispId % 5));
    case automation::VT_BOOL:
      return Variant::Bool(automation::kVariantTrue);
    case automation::VT_DATE:
      return Variant::Date(fake::OleDate(2024, 5, 6, 7, 8, 9));
    case automation::VT_VARIANT:
      return fake::Strings({"first", "second"});
    default:
      return Variant();
  }
}

// An item with every member of the definition's rows, one with none of them (an item of
// another kind: every member is missing), and one whose user properties fill the user fields.
std::vector<fake::DispatchPtr> ItemsFor(const CTableDefinition& definition,
                                        std::vector<CObject*>& objects) {
  std::vector<std::pair<automation::DispId, Variant>> properties;
  for (std::uint16_t r = 0; r < definition.m_nRows; ++r) {
    const CFieldRow& row = definition.m_pRows[r];
    if (row.m_nDispId != 0 && row.m_nSource == ValueSource::kItem)
      properties.emplace_back(row.m_nDispId, ValueFor(row));
  }
  objects.assign(3, nullptr);
  std::vector<fake::DispatchPtr> items;
  items.push_back(fake::Item(properties, {}, &objects[0]));
  items.push_back(fake::Item({}, {}, &objects[1]));
  items.push_back(fake::Item(properties,
                             {fake::UserProperty("Project", 1, fake::Text("Zed\tova")),
                              fake::UserProperty("Hours", 3, Variant::R8(2.5))},
                             &objects[2]));
  return items;
}

// What one pass over every record delivered: the flat records, their null flags, the memo texts
// by record and field, and the records skipped.
struct CPass {
  std::vector<std::vector<unsigned char>> flats;
  std::vector<std::vector<std::uint16_t>> nulls;
  std::vector<std::string> memoTexts;
  int nSkipped = 0;
};

// Reads every record of `table` with all its fields selected in value form, through the
// record's own delivery or the generic one (FetchValues, then CopyTo).
CPass ReadAll(COutlookTable& table, bool bOwnDelivery) {
  CPass pass;
  std::unique_ptr<MemoFile> pMemo;
  EXPECT_TRUE(fake::Select(table, fake::FieldNames(table), {}, &pMemo));
  EXPECT_TRUE(table.Rewind());
  const CFieldSelection& values = table.GetValueSelection();
  for (int nGuard = 0; nGuard < 100; ++nGuard) {
    std::unique_ptr<CSQLRecord> pRecord = table.NextRecord();
    if (pRecord == nullptr) return pass;
    std::vector<unsigned char> flat(kStride * values.m_nCount, 0xEE);
    std::vector<std::uint16_t> nulls(values.m_nCount, 0xEEEE);
    const bool bRead =
        bOwnDelivery
            ? pRecord->DeliverValues(values, flat.data(), nulls.data(), pMemo.get())
            : pRecord->CSQLRecord::DeliverValues(values, flat.data(), nulls.data(), pMemo.get());
    if (!bRead) ++pass.nSkipped;
    for (std::uint16_t k = 0; k < values.m_nCount && bRead; ++k) {
      if (table.GetField(values.m_pFieldIndexes[k])->m_nType != zv::kTypeMemo || nulls[k] != 0)
        continue;
      zv::MemoReference reference{};
      std::memcpy(&reference, flat.data() + values.m_pOffsets[k], sizeof reference);
      std::string text(reference.nLength, '\0');
      std::uint32_t nRead = 0;
      EXPECT_TRUE(pMemo->Read(text.data(), reference.nLength, reference.nPosition, nRead));
      pass.memoTexts.push_back(text);
    }
    pass.flats.push_back(std::move(flat));
    pass.nulls.push_back(std::move(nulls));
  }
  ADD_FAILURE() << "the table never ran out of records";
  return pass;
}

// The calls each item received, by member.
std::vector<std::map<automation::DispId, int>> CallsOf(const CTableDefinition& definition,
                                                       const std::vector<CObject*>& objects) {
  std::vector<std::map<automation::DispId, int>> calls;
  for (CObject* pObject : objects) {
    std::map<automation::DispId, int> byMember;
    for (std::uint16_t r = 0; r < definition.m_nRows; ++r)
      byMember[definition.m_pRows[r].m_nDispId] = pObject->Calls(definition.m_pRows[r].m_nDispId);
    byMember[automation::dispid::kUserProperties] =
        pObject->Calls(automation::dispid::kUserProperties);
    calls.push_back(byMember);
  }
  return calls;
}

std::vector<std::map<automation::DispId, int>> Difference(
    const std::vector<std::map<automation::DispId, int>>& after,
    const std::vector<std::map<automation::DispId, int>>& before) {
  std::vector<std::map<automation::DispId, int>> out = after;
  for (std::size_t i = 0; i < out.size(); ++i)
    for (auto& [nDispId, nCalls] : out[i]) nCalls -= before[i].at(nDispId);
  return out;
}

template <const CTableDefinition& (*Definition)() noexcept>
void ExpectSameDelivery(const std::map<std::uint16_t, std::uint16_t>& retyped = {}) {
  CItemTable<Definition> table;
  const CTableDefinition& definition = Definition();
  std::vector<CObject*> objects;
  fake::OpenFolderOf(table, ItemsFor(definition, objects));
  // Type codes changed after the field list is built are the ones the values are written by.
  for (std::uint16_t i = 0; i < table.CountFields(); ++i) {
    auto* pField = static_cast<COutlookField*>(table.GetField(i));
    auto it = retyped.find(pField->m_nType);
    if (it != retyped.end()) pField->m_nType = it->second;
  }
  const auto start = CallsOf(definition, objects);
  const CPass generic = ReadAll(table, false);
  const auto afterGeneric = CallsOf(definition, objects);
  const CPass own = ReadAll(table, true);
  const auto afterOwn = CallsOf(definition, objects);

  ASSERT_EQ(own.flats.size(), generic.flats.size());
  EXPECT_GE(own.flats.size(), 3u);
  EXPECT_EQ(own.nSkipped, generic.nSkipped);
  const CFieldSelection& values = table.GetValueSelection();
  for (std::size_t r = 0; r < own.flats.size(); ++r) {
    for (std::uint16_t k = 0; k < values.m_nCount; ++k) {
      const std::string& name = table.GetField(values.m_pFieldIndexes[k])->m_strName;
      EXPECT_EQ(own.nulls[r][k], generic.nulls[r][k]) << "record " << r << ", " << name;
      const std::size_t nAt = values.m_pOffsets[k];
      EXPECT_TRUE(std::equal(own.flats[r].begin() + nAt, own.flats[r].begin() + nAt + kStride,
                             generic.flats[r].begin() + nAt))
          << "record " << r << ", " << name;
    }
  }
  EXPECT_EQ(own.memoTexts, generic.memoTexts);
  EXPECT_FALSE(own.memoTexts.empty());
  EXPECT_EQ(Difference(afterOwn, afterGeneric), Difference(afterGeneric, start));
}

}  // namespace

namespace {

TEST(DeliverValues, WritesWhatEachValueWritesForEveryFieldOfEveryTable) {
  ExpectSameDelivery<&AppointmentDefinition>();
  ExpectSameDelivery<&ContactDefinition>();
  ExpectSameDelivery<&JournalDefinition>();
  ExpectSameDelivery<&MailDefinition>();
  ExpectSameDelivery<&TaskDefinition>();
}

TEST(DeliverValues, WritesByTheFieldsTypeCodesWhenTheyDifferFromTheRows) {
  // Texts as memos, integers as bytes and doubles, day numbers as texts (which write nothing):
  // each written as the value of the row's kind is written under the field's type code.
  const std::map<std::uint16_t, std::uint16_t> retyped = {{zv::kTypeText, zv::kTypeMemo},
                                                          {zv::kTypeInteger, zv::kTypeByte},
                                                          {zv::kTypeLong, zv::kTypeDouble},
                                                          {zv::kTypeDayNumber, zv::kTypeText}};
  ExpectSameDelivery<&MailDefinition>(retyped);
  ExpectSameDelivery<&AppointmentDefinition>(retyped);
}

TEST(DeliverValues, SkipsARecordWithoutUserPropertiesBeforeWritingAnything) {
  CMailTable table;
  CObject* pItem = nullptr;
  fake::DispatchPtr item =
      fake::Item({{automation::dispid::kSubject, fake::Text("Hello")}}, {}, &pItem);
  fake::OpenFolderOf(table, {item});
  pItem->Fail(automation::dispid::kUserProperties);
  std::unique_ptr<MemoFile> pMemo;
  ASSERT_TRUE(fake::Select(table, fake::FieldNames(table), {}, &pMemo));
  ASSERT_TRUE(table.Rewind());
  std::unique_ptr<CSQLRecord> pRecord = table.NextRecord();
  ASSERT_NE(pRecord, nullptr);
  const CFieldSelection& values = table.GetValueSelection();
  std::vector<unsigned char> flat(kStride * values.m_nCount, 0xEE);
  std::vector<std::uint16_t> nulls(values.m_nCount, 0xEEEE);
  EXPECT_FALSE(pRecord->DeliverValues(values, flat.data(), nulls.data(), pMemo.get()));
  EXPECT_EQ(flat, std::vector<unsigned char>(flat.size(), 0xEE));
  EXPECT_EQ(nulls, std::vector<std::uint16_t>(nulls.size(), 0xEEEE));
  EXPECT_EQ(pItem->Calls(automation::dispid::kSubject), 0);
}

}  // namespace
