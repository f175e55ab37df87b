// tests/tablemodel/sql_table_test.cpp: field and index descriptions, selections, field lists.
#include "tablemodel/sql_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/allocator.h"
#include "tablemodel/memo_file.h"
#include "tests/support/temp_dir.h"

using namespace tablemodel;

namespace {

// One row of a table's field list. The rows are brace-initialized by position, so the order of the
// members counts: {"Date", 9, 4, 5, 4, 2201} is type 9, length 4, key type 5, key size 4, string
// id 2201.
struct FieldRow {
  const char* pszName;
  std::uint16_t nType, nLength, nKeyType, nKeySize, nStringId;
};

// A table of the generic model with a fixed field list and no records.
class CFixedTable : public CSQLTable {
 public:
  explicit CFixedTable(std::vector<FieldRow> rows) : m_rows(std::move(rows)) {}

  // BuildFields casts what GetField returns to COutlookField without a check, so the type
  // installed here and the type in that cast must stay the same.
  bool CreateFields(std::uint16_t nCount) override { return InstallFields<COutlookField>(nCount); }
  // Installs one field per row, then copies each row into the field at the same index. Since
  // CreateFields replaces the list, a second call starts afresh instead of adding to the first.
  bool BuildFields() override {
    if (!CreateFields(static_cast<std::uint16_t>(m_rows.size()))) return false;
    for (std::uint16_t i = 0; i < CountFields(); ++i) {
      auto* pField = static_cast<COutlookField*>(GetField(i));
      pField->m_strName = m_rows[i].pszName;
      pField->m_nType = m_rows[i].nType;
      pField->m_nLength = m_rows[i].nLength;
      pField->m_nKeyType = m_rows[i].nKeyType;
      pField->m_nKeySize = m_rows[i].nKeySize;
      pField->m_nStringId = m_rows[i].nStringId;
    }
    return true;
  }
  bool SelectFields(const zv::DataFileInfo* pInfo,
                    std::unique_ptr<tablemodel::MemoFile>* ppMemoFile) override {
    return StoreSelections(pInfo, ppMemoFile);
  }
  std::unique_ptr<CSQLRecord> NextRecord() override { return nullptr; }
  bool Rewind() override { return true; }
  std::int32_t RecurringRecordCount() override { return 0; }

 private:
  std::vector<FieldRow> m_rows;
};

// The memo fields are the two rows of type 13, at positions 0 and 3; the index and selection tests
// rely on those positions. The key sizes 10, 4, 4, 10, 256 and 4 put the keys at offsets 0, 10,
// 14, 18, 28 and 284.
const std::vector<FieldRow> kMixedRows = {
    {"Body", 13, 10, 11, 10, 2200},      {"Date", 9, 4, 5, 4, 2201},
    {"Importance", 11, 18, 4, 4, 2204},  {"Notes", 13, 10, 11, 10, 2202},
    {"Subject", 11, 256, 11, 256, 2203}, {"Size (User Defined)", 4, 4, 4, 4, 0},
};

// A table of `rows` with its fields built and described; the descriptions go back with it.
struct CDescribedTable {
  // A constructor cannot use googletest's ASSERT macros, so a failure here is recorded and the
  // test goes on. The tests therefore check the count or the pointer themselves before they read
  // the descriptions.
  explicit CDescribedTable(std::vector<FieldRow> rows) : m_table(std::move(rows)) {
    EXPECT_TRUE(m_table.BuildFields());
    EXPECT_EQ(m_table.DescribeFields(&m_pFields, &m_nCount), zv::kResultOk);
  }
  // Runs before m_table is destroyed, as a destructor's body comes before the destruction of the
  // members. The count must be the one DescribeFields gave with the array.
  ~CDescribedTable() { CSQLTable::FreeFieldDescriptions(m_pFields, m_nCount); }
  // A copy would hold the same array, and both destructors would free it.
  CDescribedTable(const CDescribedTable&) = delete;
  CDescribedTable& operator=(const CDescribedTable&) = delete;

  CFixedTable m_table;
  zv::FieldDescription* m_pFields = nullptr;
  std::uint16_t m_nCount = 0;
};

// Checks after every test that the engine allocations are back at the number counted before it.
// Objects local to a test body are gone by the time TearDown runs, so what CDescribedTable holds
// is already freed when the count is taken.
class SqlTableTest : public testsupport::TempDirTest {
 protected:
  void TearDown() override {
    // A test that stops at a failed ASSERT skips its own reset, and the injected failure would
    // then reach into the next test.
    zv::SetEngineAllocFailure(0);
    EXPECT_EQ(zv::CountLiveEngineAllocations(), m_nLiveAtStart) << "engine memory not given back";
    TempDirTest::TearDown();
  }
  // Googletest builds a new fixture object for each test, so this initializer takes the count
  // before the test body starts.
  long m_nLiveAtStart = zv::CountLiveEngineAllocations();
};

// ---------------------------------------------------------------------------------------------
// DescribeFields
// ---------------------------------------------------------------------------------------------

TEST_F(SqlTableTest, DescribeFieldsFillsEveryWordInFieldOrder) {
  CDescribedTable described(kMixedRows);
  const zv::FieldDescription* pFields = described.m_pFields;
  const std::uint16_t nCount = described.m_nCount;
  ASSERT_EQ(nCount, kMixedRows.size());
  std::uint16_t nOffset = 0;
  for (std::uint16_t i = 0; i < nCount; ++i) {
    SCOPED_TRACE(kMixedRows[i].pszName);
    const zv::FieldDescription& d = pFields[i];
    EXPECT_STREQ(d.pszName, kMixedRows[i].pszName);
    EXPECT_EQ(d.nType, kMixedRows[i].nType);
    EXPECT_EQ(d.nLength, kMixedRows[i].nLength);
    EXPECT_EQ(d.nZero8, 0u);
    EXPECT_EQ(d.nZero12, 0);
    EXPECT_EQ(d.nOne14, 1);
    EXPECT_EQ(d.nKeyType, kMixedRows[i].nKeyType);
    EXPECT_EQ(d.nKeyOffset, nOffset);
    EXPECT_EQ(d.nKeySize, kMixedRows[i].nKeySize);
    EXPECT_EQ(d.nStringId, kMixedRows[i].nStringId);
    EXPECT_EQ(d.bInFlat, 0);
    EXPECT_EQ(d.nFlatOffset, 0);
    EXPECT_EQ(d.bInKey, 0);
    EXPECT_EQ(d.nKeyBufOffset, 0);
    // The sum is computed as an int and cut back to 16 bits, the same wrap that
    // RunningKeyOffsetsWrapAt16Bits expects of the table.
    nOffset = static_cast<std::uint16_t>(nOffset + kMixedRows[i].nKeySize);
  }
}

TEST_F(SqlTableTest, RunningKeyOffsetsWrapAt16Bits) {
  // 300 text fields of key size 256: the running offset passes 65536 after 256 of them.
  std::vector<FieldRow> rows(300, FieldRow{"T", 11, 256, 11, 256, 0});
  CDescribedTable described(rows);
  const zv::FieldDescription* pFields = described.m_pFields;
  ASSERT_EQ(described.m_nCount, 300);
  // 255 * 256 is 65280, the last offset that fits. The next field would start at 65536, which
  // wraps to 0, and field 299 lands at 76544 - 65536 = 11008.
  EXPECT_EQ(pFields[255].nKeyOffset, 65280);
  EXPECT_EQ(pFields[256].nKeyOffset, 0);
  EXPECT_EQ(pFields[299].nKeyOffset, (299 * 256) % 65536);
}

TEST_F(SqlTableTest, DescribeFieldsFreesEverythingWhenAnAllocationFails) {
  CFixedTable table(kMixedRows);
  ASSERT_TRUE(table.BuildFields());
  // The array, then one name per field: fail each of them in turn.
  for (long n = 1; n <= static_cast<long>(kMixedRows.size()) + 1; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    zv::SetEngineAllocFailure(n);
    // Neither start value is a result the call may leave behind, so the checks below prove that a
    // failing call resets both outputs to null and 0.
    zv::FieldDescription* pFields = reinterpret_cast<zv::FieldDescription*>(1);
    std::uint16_t nCount = 99;
    EXPECT_EQ(table.DescribeFields(&pFields, &nCount), zv::kResultFailed);
    EXPECT_EQ(pFields, nullptr);
    EXPECT_EQ(nCount, 0);
    // For n = 4, the array and three names exist when the failure comes, and all of them must be
    // freed again. The table's own fields do not show in this count: it equals the start value
    // although they were built before.
    EXPECT_EQ(zv::CountLiveEngineAllocations(), m_nLiveAtStart);
  }
  zv::SetEngineAllocFailure(0);
}

// ---------------------------------------------------------------------------------------------
// DescribeIndexes
// ---------------------------------------------------------------------------------------------

TEST_F(SqlTableTest, EveryNonMemoFieldIsAOneFieldIndexAtItsPosition) {
  CFixedTable table(kMixedRows);
  ASSERT_TRUE(table.BuildFields());
  zv::IndexInfo info{};
  ASSERT_EQ(table.DescribeIndexes(&info), zv::kResultOk);
  ASSERT_EQ(info.nIndexes, 4);
  const std::uint16_t kPositions[] = {1, 2, 4, 5};  // memo fields 0 and 3 still count
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const zv::IndexDescription& d = info.pIndexes[i];
    // The field number is read through a pointer; with one field per index, only its first element
    // is used.
    EXPECT_EQ(*d.pnFieldNumber, kPositions[i]);
    EXPECT_EQ(d.nZero0, 0);
    EXPECT_EQ(d.nOne2, 1);
    EXPECT_EQ(d.nZero8, 0u);
    EXPECT_EQ(d.nZero12, 0u);
    EXPECT_EQ(d.nOne16, 1);
    EXPECT_EQ(d.nOne18, 1);
    EXPECT_EQ(d.nZero20, 0u);
    EXPECT_EQ(d.nZero24, 0u);
    EXPECT_EQ(d.nOne28, 1);
    EXPECT_EQ(d.nOne30, 1);
  }
  CSQLTable::FreeIndexDescriptions(info.pIndexes, info.nIndexes);
}

TEST_F(SqlTableTest, ATableOfOnlyMemoFieldsHasNoIndexes) {
  CFixedTable table({{"Body", 13, 10, 11, 10, 1}, {"Notes", 13, 10, 11, 10, 2}});
  ASSERT_TRUE(table.BuildFields());
  zv::IndexInfo info{};
  EXPECT_EQ(table.DescribeIndexes(&info), zv::kResultOk);
  EXPECT_EQ(info.nIndexes, 0);
  // The free function must also accept what DescribeIndexes returns for a table without indexes.
  CSQLTable::FreeIndexDescriptions(info.pIndexes, info.nIndexes);
}

TEST_F(SqlTableTest, DescribeIndexesFreesEverythingWhenAnAllocationFails) {
  CFixedTable table(kMixedRows);
  ASSERT_TRUE(table.BuildFields());
  // The four indexes of kMixedRows take at least five engine allocations, and a failure of any of
  // the first five must fail the whole call.
  for (long n = 1; n <= 5; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    zv::SetEngineAllocFailure(n);
    zv::IndexInfo info{};
    EXPECT_EQ(table.DescribeIndexes(&info), zv::kResultFailed);
    EXPECT_EQ(info.nIndexes, 0);
    // The unary plus hands the macro a copy of the pointer, so it binds no reference to the member
    // itself.
    EXPECT_EQ(+info.pIndexes, nullptr);
    EXPECT_EQ(zv::CountLiveEngineAllocations(), m_nLiveAtStart);
  }
  zv::SetEngineAllocFailure(0);
}

// ---------------------------------------------------------------------------------------------
// Selections
// ---------------------------------------------------------------------------------------------

TEST_F(SqlTableTest, SelectionsFollowTheEnginesMarksInFieldOrder) {
  CDescribedTable described(kMixedRows);
  CFixedTable& table = described.m_table;
  zv::FieldDescription* pFields = described.m_pFields;
  const std::uint16_t nCount = described.m_nCount;
  ASSERT_NE(pFields, nullptr);
  // The offsets run against the field order on purpose: field 1 goes to 40 and field 4 to 4, and
  // in the key field 4 goes to 100 and field 5 to 0. A selection sorted by offset would fail the
  // checks below.
  pFields[1].bInFlat = 1;
  pFields[1].nFlatOffset = 40;
  pFields[4].bInFlat = 1;
  pFields[4].nFlatOffset = 4;
  pFields[4].bInKey = 1;
  pFields[4].nKeyBufOffset = 100;
  pFields[5].bInKey = 1;
  pFields[5].nKeyBufOffset = 0;
  // The info only points at the descriptions that `described` owns. Marks changed later through
  // pFields are therefore seen by the next SelectFields call without filling the info again.
  zv::DataFileInfo info{};
  info.nFields = nCount;
  info.pFields = pFields;
  std::unique_ptr<tablemodel::MemoFile> memo;
  ASSERT_TRUE(table.SelectFields(&info, &memo));
  EXPECT_EQ(memo, nullptr) << "no memo field is read in value form";
  ASSERT_EQ(table.GetValueSelection().m_nCount, 2);
  EXPECT_EQ(table.GetValueSelection().m_pFieldIndexes[0], 1);
  EXPECT_EQ(table.GetValueSelection().m_pOffsets[0], 40);
  EXPECT_EQ(table.GetValueSelection().m_pFieldIndexes[1], 4);
  EXPECT_EQ(table.GetValueSelection().m_pOffsets[1], 4);
  ASSERT_EQ(table.GetKeySelection().m_nCount, 2);
  EXPECT_EQ(table.GetKeySelection().m_pFieldIndexes[0], 4);
  EXPECT_EQ(table.GetKeySelection().m_pOffsets[0], 100);
  EXPECT_EQ(table.GetKeySelection().m_pFieldIndexes[1], 5);

  // A memo read in value form brings a memo file; a memo read only as a key does not.
  pFields[3].bInKey = 1;
  ASSERT_TRUE(table.SelectFields(&info, &memo));
  EXPECT_EQ(memo, nullptr);
  pFields[0].bInFlat = 1;
  ASSERT_TRUE(table.SelectFields(&info, &memo));
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->IsOpen());
  // Fields 0, 1 and 4. Each SelectFields call replaces the selection before it; adding to it would
  // give more than 3.
  EXPECT_EQ(table.GetValueSelection().m_nCount, 3);
  memo.reset();
}

// The fields of the list before are deleted (a leak shows under the sanitizer), and an empty
// list describes no field and no index.
TEST_F(SqlTableTest, BuildingTheFieldsAgainReplacesTheList) {
  CFixedTable table(kMixedRows);
  ASSERT_TRUE(table.BuildFields());
  ASSERT_TRUE(table.BuildFields());
  EXPECT_EQ(table.CountFields(), kMixedRows.size());
  CFixedTable empty({});
  ASSERT_TRUE(empty.BuildFields());
  ASSERT_TRUE(empty.BuildFields());
  EXPECT_EQ(empty.CountFields(), 0);
  // An index past the end gives null, and in an empty list that already holds for index 0.
  EXPECT_EQ(empty.GetField(0), nullptr);
  zv::IndexInfo info{};
  ASSERT_EQ(empty.DescribeIndexes(&info), zv::kResultOk);
  EXPECT_EQ(info.nIndexes, 0);
  CSQLTable::FreeIndexDescriptions(info.pIndexes, info.nIndexes);
}

// A record that serves a fixed text for every selected field.
class CTextRecord : public CSQLRecord {
 public:
  // The record owns the array handed to SetValues, so the one before is deleted first. A pointer
  // from an earlier fetch is no longer valid after this call.
  CSQLFieldValue* FetchValues() override {
    DeleteValues();
    SetValues(new CSQLFieldValue[2]);
    GetValues()[0].SetText("a");
    GetValues()[1].SetText("b");
    return GetValues();
  }
  // Both forms share the one array, so fetching the keys also ends the values fetched before.
  CSQLFieldValue* FetchKeyValues() override { return FetchValues(); }
};

// Covers the three states DeleteValues can meet: nothing fetched yet, an array present, and an
// array already deleted.
TEST(SqlRecord, DeleteValuesIsHarmlessBeforeAFetchAndWhenRepeated) {
  CTextRecord record;
  record.DeleteValues();
  ASSERT_NE(record.FetchValues(), nullptr);
  record.DeleteValues();
  record.DeleteValues();
  record.FetchKeyValues();  // the destructor frees this one
}

}  // namespace
