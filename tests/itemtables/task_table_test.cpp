// tests/itemtables/task_table_test.cpp: the Task table's fields, three-level expansion and
// enumerations.
#include "itemtables/item_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "itemtables/table_factory.h"
#include "tests/itemtables/item_reader.h"
#include "tests/itemtables/record_rows.h"
#include "tests/tablemodel/fake_outlook.h"

using namespace itemtables;
using namespace tablemodel;

namespace {

using automation::Variant;

// The three lists are what the expansion tests vary. The numbers are the same for every task, and
// the enumeration test at the end relies on them.
fake::DispatchPtr Task(const std::string& subject, std::vector<std::string> categories,
                       std::vector<std::string> companies, std::vector<std::string> contacts) {
  return fake::Item({{0x37, fake::Text(subject)},
                     {0x9000, fake::Strings(std::move(categories))},
                     {0x8539, fake::Strings(std::move(companies))},
                     {0x853A, fake::Strings(std::move(contacts))},
                     {0x8101, Variant::I4(3)},
                     {0x8129, Variant::I4(2)},
                     {0x812A, Variant::I4(1)},
                     {0x8110, Variant::I4(1234)},
                     {0xF617, Variant::Bool(automation::kVariantTrue)}});
}

using TaskTableTest = fake::CItemTableTest<CTaskTable>;

TEST_F(TaskTableTest, FolderWithoutUserPropertiesHas46SortedFieldsAndNoPatternField) {
  OpenWith({Task("t", {}, {}, {})});
  EXPECT_EQ(m_table.CountFields(), 46);
  fake::ExpectSortedDistinctNames(m_table);
  for (const char* psz : {"Task Company", "Contacts", "Recurring", "% Complete", "Status"})
    EXPECT_GE(fake::FieldIndex(m_table, psz), 0) << psz;
  for (std::uint16_t i = 0; i < m_table.CountFields(); ++i) {
    auto* pField = static_cast<COutlookField*>(m_table.GetField(static_cast<std::uint16_t>(i)));
    EXPECT_FALSE(pField->m_nStringId >= 2739 && pField->m_nStringId <= 2782 &&
                 pField->m_nStringId != 2734 && pField->m_nStringId != 2735 &&
                 pField->m_nStringId != 2737 && pField->m_nStringId != 2738)
        << pField->m_strName;
  }
  EXPECT_EQ(m_table.RecurringRecordCount(), 0);
  // The factory check sits here so that the name "Task" and its table class are tested together.
  EXPECT_NE(dynamic_cast<CTaskTable*>(MakeTableForTypeName(u"Task").get()), nullptr);
}

// An empty expanded list counts as one pass with a null, so 2 x 1 x 2 gives four records. If it
// counted as zero passes, the task would give none.
TEST_F(TaskTableTest, ThreeListsWithAnEmptyMiddleList) {
  OpenWith({Task("t", {"A", "B"}, {}, {"X", "Y"})});
  EXPECT_EQ(fake::ReadRows(m_table, {"Categories", "Task Company", "Contacts", "Subject"}),
            (fake::CRecordRows{"A|-|X|t", "A|-|Y|t", "B|-|X|t", "B|-|Y|t"}));
}

TEST_F(TaskTableTest, CompaniesAloneInOrder) {
  // The first task's two categories and one contact are not selected, so they must not multiply
  // its three companies. The second task has no company and still gives one record.
  OpenWith({Task("t", {"A", "B"}, {"P", "Q", "R"}, {"X"}), Task("u", {}, {}, {})});
  EXPECT_EQ(fake::ReadRows(m_table, {"Subject", "Task Company"}),
            (fake::CRecordRows{"t|P", "t|Q", "t|R", "u|-"}));
}

// Every choice of expanded lists gives the records of nested loops over the expanded lists, at
// least one pass each, the first list outermost (an empty list reads null).
TEST(TaskOdometerTest, EveryCombinationOfExpandedListsGivesTheNestedLoops) {
  const std::vector<std::vector<std::string>> kLists = {{"A", "B"}, {"P", "Q", "R"}, {"X", "Y"}};
  // The second task covers the other list sizes: one element, none and two.
  const std::vector<std::vector<std::string>> kSecond = {{"C"}, {}, {"Z", "W"}};
  const char* const kFields[] = {"Categories", "Task Company", "Contacts"};
  // Bit 0 of the mask expands Categories, bit 1 Task Company and bit 2 Contacts, so the eight
  // values cover every choice, including none.
  for (int nMask = 0; nMask < 8; ++nMask) {
    SCOPED_TRACE(nMask);
    std::vector<std::string> flat = {"Subject"};
    for (int level = 0; level < 3; ++level)
      if (nMask & (1 << level)) flat.push_back(kFields[level]);

    fake::CRecordRows expected;
    for (const auto& [subject, lists] :
         {std::make_pair(std::string("t"), kLists), std::make_pair(std::string("u"), kSecond)}) {
      // A list that is not expanded takes one pass, and so does an expanded list that is empty.
      // For mask 7 the first task gives 2 x 3 x 2 = 12 rows and the second 1 x 1 x 2 = 2; for mask
      // 0 each gives one.
      auto passes = [&](int level) {
        return (nMask & (1 << level)) ? std::max<std::size_t>(1, lists[level].size()) : 1;
      };
      // The innermost loop runs over the contacts, so they change fastest from one record to the
      // next.
      for (std::size_t c = 0; c < passes(0); ++c)
        for (std::size_t p = 0; p < passes(1); ++p)
          for (std::size_t k = 0; k < passes(2); ++k) {
            std::string row = subject;
            // The array lets the loop below find the position in a list by its level.
            const std::size_t index[] = {c, p, k};
            for (int level = 0; level < 3; ++level) {
              if (!(nMask & (1 << level))) continue;
              // For an empty list the index 0 is not below the size 0, so the row gets "-", the
              // text ReadRows writes for a null.
              row += "|" + (index[level] < lists[level].size() ? lists[level][index[level]] : "-");
            }
            expected.push_back(row);
          }
    }
    // A new table for each mask keeps the expansion chosen for one mask from reaching the next.
    CTaskTable table;
    fake::OpenFolderOf(table, {Task("t", kLists[0], kLists[1], kLists[2]),
                               Task("u", kSecond[0], kSecond[1], kSecond[2])});
    EXPECT_EQ(fake::ReadRows(table, flat), expected);
  }
}

TEST_F(TaskTableTest, UnexpandedListsReadTheirFirstElementInTheKeyBuffer) {
  OpenWith({Task("t", {"A", "B"}, {"P", "Q"}, {"X", "Y"})});
  // Contacts is in both forms and therefore expands. The other two lists are in the key only, so
  // each stays at its first element while the contacts go from X to Y.
  ASSERT_TRUE(fake::Select(m_table, {"Contacts"}, {"Categories", "Task Company", "Contacts"}));
  std::vector<std::string> seen;
  while (std::unique_ptr<CSQLRecord> pRecord = m_table.NextRecord()) {
    CSQLFieldValue* pKeys = pRecord->FetchKeyValues();
    ASSERT_NE(pKeys, nullptr);
    std::string row;
    for (int k = 0; k < 3; ++k) row += std::string(k ? "|" : "") + pKeys[k].GetText();
    seen.push_back(row);
  }
  // Key values come in field order: Categories, Contacts, Task Company.
  EXPECT_EQ(seen, (std::vector<std::string>{"A|X|P", "A|Y|P"}));
}

TEST_F(TaskTableTest, EnumerationsAndNumbers) {
  OpenWith({Task("t", {}, {}, {})});
  fake::CDelivered d = fake::ReadField(m_table, "Status");
  // The flat text is cut to the field, while the key below keeps the full number 3.
  EXPECT_EQ(d.FlatText(), "Waiting for someone els");  // 23 characters
  EXPECT_EQ(d.Key<std::int32_t>(), 3);
  d = fake::ReadField(m_table, "Ownership");
  EXPECT_EQ(d.FlatText(), "Own task");
  EXPECT_EQ(d.Key<std::int32_t>(), 2);
  d = fake::ReadField(m_table, "Delegation State");
  // Delegation state 1 has no text of its own, so the flat record says "Unknown" and the key still
  // tells the number.
  EXPECT_EQ(d.FlatText(), "Unknown");
  EXPECT_EQ(d.Key<std::int32_t>(), 1);
  d = fake::ReadField(m_table, "Actual Work (hours)");
  EXPECT_EQ(d.Flat<std::int32_t>(), 1234);
  EXPECT_EQ(d.Key<std::int32_t>(), 1234);
  d = fake::ReadField(m_table, "Recurring");
  EXPECT_EQ(d.abFlat[0], 1);
}

}  // namespace

namespace {

// Each list row reads the property of its list level, and no two rows share a string id.
TEST(ItemDefinitionsTest, ListRowsMatchTheirLevelsAndIdsAreDistinct) {
  for (const CTableDefinition* pDefinition :
       {&TaskDefinition(), &ContactDefinition(), &AppointmentDefinition()}) {
    const CTableDefinition& d = *pDefinition;
    // The set is made anew for each definition, so an id may occur in two tables but not twice in
    // one.
    std::set<std::uint16_t> ids;
    int nListRows = 0;
    for (std::uint16_t r = 0; r < d.m_nRows; ++r) {
      const CFieldRow& row = d.m_pRows[r];
      SCOPED_TRACE(row.m_nStringId);
      // The insertion reports false when the id is already there, which marks the repeated row.
      EXPECT_TRUE(ids.insert(row.m_nStringId).second);
      if (row.m_nKind != ConversionKind::kElement) continue;
      ++nListRows;
      // The level is used as an index on the next line, so a level out of range has to stop the
      // test here.
      ASSERT_LT(row.m_nListLevel, d.m_nLists);
      EXPECT_EQ(row.m_nDispId, d.m_pLists[row.m_nListLevel].m_nDispId);
    }
    // The number of element rows must equal the number of lists, so a list without a field to show
    // it changes the count.
    EXPECT_EQ(nListRows, d.m_nLists);
  }
}

}  // namespace
