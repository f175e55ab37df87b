// tests/driver/reader_test.cpp: query set-up, delivery, reading with skips, and key lookups.
#include "driver/reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "driver/exports.h"
#include "platform/exception.h"
#include "tests/support/temp_dir.h"

using namespace tablemodel;

namespace {

// One scripted record: a text, an integer key, and whether it can be read.
struct Row {
  std::string text;
  // Serves two purposes: it is delivered as the value of field 0 and compared with the searched
  // key in MatchesKey.
  std::int32_t nKey;
  // False makes FetchValues return null; FetchKeyValues ignores it.
  bool bReadable = true;
};

// Declared ahead because the record refers to its table while the table creates the records.
class CScriptedTable;

class CScriptedRecord : public CSQLRecord {
 public:
  // The row is copied but the table is held by reference, so a record must not outlive its table.
  CScriptedRecord(CScriptedTable& table, const Row& row) : m_table(table), m_row(row) {}
  CSQLFieldValue* FetchValues() override;
  CSQLFieldValue* FetchKeyValues() override;
  bool MatchesKey(std::uint16_t, CSQLField*, const void* pKey,
                  const std::uint16_t* pbKeyIsNull) override {
    // The null flag is tested first, so the key bytes are not read for a null key. The field
    // argument is ignored: the key is taken to be a 32-bit integer whatever field is searched.
    if (*pbKeyIsNull != 0) return false;
    std::int32_t n;
    std::memcpy(&n, pKey, sizeof n);
    return n == m_row.nKey;
  }

 private:
  CSQLFieldValue* Fetch(const CFieldSelection& selection);
  CScriptedTable& m_table;
  Row m_row;
};

// Fields: 0 "Key" (integer), 1 "Notes" (memo), 2 "Text" (text of 8 bytes).
class CScriptedTable : public CSQLTable {
 public:
  explicit CScriptedTable(std::vector<Row> rows) : m_rows(std::move(rows)) {
    // During construction this call runs the BuildFields of this class, even when the object being
    // built is a CFailingTable.
    if (!BuildFields()) throw std::runtime_error("no fields");
  }
  bool CreateFields(std::uint16_t nCount) override { return InstallFields<COutlookField>(nCount); }
  bool BuildFields() override {
    // The fields must exist before Set looks them up with GetField.
    if (!CreateFields(3)) return false;
    Set(0, "Key", zv::kTypeInteger, 4, zv::kTypeInteger, 4);
    Set(1, "Notes", zv::kTypeMemo, 10, zv::kTypeText, 10);
    Set(2, "Text", zv::kTypeText, 8, zv::kTypeText, 8);
    return true;
  }
  bool SelectFields(const zv::DataFileInfo* pInfo,
                    std::unique_ptr<tablemodel::MemoFile>* ppMemoFile) override {
    // Counted before the refusal is decided, so refused calls count too. Tests use the number to
    // see whether a set-up reached the table.
    ++m_nSelections;
    return m_bRefuseSelection ? false : StoreSelections(pInfo, ppMemoFile);
  }
  std::unique_ptr<CSQLRecord> NextRecord() override {
    if (m_nNext >= m_rows.size()) return nullptr;
    // Unreadable rows are handed out as records too and move the position on; skipping them is
    // left to the reader. The caller owns the record.
    return std::make_unique<CScriptedRecord>(*this, m_rows[m_nNext++]);
  }
  bool Rewind() override {
    m_nNext = 0;
    return true;
  }
  std::int32_t RecurringRecordCount() override { return 0; }

  bool m_bRefuseSelection = false;
  int m_nSelections = 0;

 private:
  void Set(int i, const char* pszName, std::uint16_t nType, std::uint16_t nLength,
           std::uint16_t nKeyType, std::uint16_t nKeySize) {
    CSQLField* pField = GetField(static_cast<std::uint16_t>(i));
    pField->m_strName = pszName;
    pField->m_nType = nType;
    pField->m_nLength = nLength;
    pField->m_nKeyType = nKeyType;
    pField->m_nKeySize = nKeySize;
  }
  std::vector<Row> m_rows;
  std::size_t m_nNext = 0;
};

// Builds one value per selected field, in the order of the selection and not of the table: a
// selection of fields 2 and 0 gives the text first and the key second. Values from an earlier call
// are deleted first, so their pointers become invalid. The record keeps the new array, and the
// caller gets a pointer into it.
CSQLFieldValue* CScriptedRecord::Fetch(const CFieldSelection& selection) {
  DeleteValues();
  SetValues(new CSQLFieldValue[selection.m_nCount]);
  CSQLFieldValue* pValues = GetValues();
  for (std::uint16_t k = 0; k < selection.m_nCount; ++k) {
    std::uint16_t nField = selection.m_pFieldIndexes[k];
    pValues[k].m_pField = m_table.GetField(nField);
    if (nField == 0) {
      pValues[k].SetInteger(m_row.nKey);
    } else {
      // The memo field 1 and the text field 2 share the same row text.
      pValues[k].SetText(m_row.text);
    }
  }
  return pValues;
}

CSQLFieldValue* CScriptedRecord::FetchValues() {
  // Null is how a record reports that it cannot be read, which the reader counts as a skip.
  if (!m_row.bReadable) return nullptr;
  return Fetch(m_table.GetValueSelection());
}

// Without a check of bReadable, so a row marked unreadable still supplies its key.
CSQLFieldValue* CScriptedRecord::FetchKeyValues() { return Fetch(m_table.GetKeySelection()); }

// The engine's side of one data file: its descriptions with marks, its buffers.
class ReaderTest : public testsupport::TempDirTest {
 protected:
  // Sets up the table and fetches the descriptions that Flat, Key and the index choice modify, so
  // it must come before them. A failed ASSERT leaves this helper but not the calling test.
  void Open(std::vector<Row> rows) {
    m_file.m_pTable = std::make_unique<CScriptedTable>(std::move(rows));
    ASSERT_EQ(m_file.m_pTable->DescribeFields(&m_pFields, &m_nFields), zv::kResultOk);
    ASSERT_EQ(m_file.m_pTable->DescribeIndexes(&m_index), zv::kResultOk);
    m_info.nFields = m_nFields;
    m_info.pFields = m_pFields;
  }
  void TearDown() override {
    CSQLTable::FreeFieldDescriptions(m_pFields, m_nFields);
    CSQLTable::FreeIndexDescriptions(m_index.pIndexes, m_index.nIndexes);
    // m_file lives until the fixture is destroyed, which is after TearDown; the spill file has to
    // go before the temporary directory is cleared.
    m_file.m_pMemoFile.reset();
    TempDirTest::TearDown();
  }
  // The cast holds because the tests install a CScriptedTable or a class derived from it.
  CScriptedTable& Table() { return static_cast<CScriptedTable&>(*m_file.m_pTable); }
  // Marks field i for the flat record at `nOffset`.
  void Flat(int i, std::uint16_t nOffset) {
    m_pFields[i].bInFlat = 1;
    m_pFields[i].nFlatOffset = nOffset;
  }
  // The counterpart of Flat for the key buffer. A field may be marked in both, with a different
  // offset in each.
  void Key(int i, std::uint16_t nOffset) {
    m_pFields[i].bInKey = 1;
    m_pFields[i].nKeyBufOffset = nOffset;
  }
  zv::Result SetUp1() {
    CDataFile* files[1] = {&m_file};
    zv::DataFileInfo* infos[1] = {&m_info};
    zv::IndexInfo* indexes[1] = {&m_index};
    return zv::SetUpQuery(files, infos, indexes, 1);
  }
  zv::CRecordBuffers Buffers() { return {m_flat, m_flatNulls, m_key, m_keyNulls}; }
  // One ReadNextRecord into the buffers: whether a record was read, how many were skipped.
  struct CRead {
    std::uint16_t bRead = 9;  // both start set: the read must answer them
    std::uint32_t nSkipped = 9;
  };
  CRead ReadNext() {
    CRead read;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(zv::ReadNextRecord(m_file, Buffers(), read.bRead, read.nSkipped), zv::kResultOk);
    return read;
  }

  CDataFile m_file;
  zv::FieldDescription* m_pFields = nullptr;
  std::uint16_t m_nFields = 0;
  zv::DataFileInfo m_info{};
  zv::IndexInfo m_index{};
  char m_flat[64] = {};
  std::uint16_t m_flatNulls[3] = {};
  char m_key[64] = {};
  std::uint16_t m_keyNulls[3] = {};
};

TEST_F(ReaderTest, SkippedRecordsAreCountedBeforeTheOneDelivered) {
  Open({{"bad1", 1, false},
        {"bad2", 2, false},
        {"bad3", 3, false},
        {"good", 4},
        {"bad5", 5, false}});
  // This mark creates the value selection; the readability of a row matters only when values are
  // wanted.
  Flat(2, 0);
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  CRead read = ReadNext();
  EXPECT_EQ(read.bRead, 1);
  EXPECT_EQ(read.nSkipped, 3u);
  EXPECT_STREQ(m_flat, "good");
  // Unreadable records at the end: no record, but the count of those skipped.
  read = ReadNext();
  EXPECT_EQ(read.bRead, 0);
  EXPECT_EQ(read.nSkipped, 1u);
}

TEST_F(ReaderTest, WithoutAValueSelectionNoRecordIsSkipped) {
  Open({{"bad1", 1, false}, {"bad2", 2, false}});
  // Only the key buffer is asked for. Both rows would return null from FetchValues, yet the first
  // one is delivered with its key.
  Key(0, 0);
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  CRead read = ReadNext();
  EXPECT_EQ(read.bRead, 1);
  EXPECT_EQ(read.nSkipped, 0u);
  std::int32_t n;
  std::memcpy(&n, m_key, 4);
  EXPECT_EQ(n, 1);
}

TEST_F(ReaderTest, ValuesGoToTheEnginesOffsetsInBothBuffers) {
  Open({{"a\tb", 77}});
  Flat(0, 20);
  Flat(2, 2);
  Key(2, 5);
  Key(0, 30);
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  EXPECT_EQ(m_file.m_pMemoFile, nullptr);
  // Filled after the set-up, so that bytes the read leaves alone can be recognised.
  std::memset(m_flat, '#', sizeof m_flat);
  ASSERT_EQ(ReadNext().bRead, 1);
  std::int32_t n = 0;
  std::memcpy(&n, m_flat + 20, 4);
  EXPECT_EQ(n, 77);
  // "a\tb" expands to ten characters. The field has 8 bytes, one of them for the terminator, so
  // 'a' and six spaces remain, in bytes 2 to 9 of the buffer.
  EXPECT_STREQ(m_flat + 2, "a      ") << "tab expanded, cut to length - 1";
  EXPECT_EQ(m_flat[0], '#');
  EXPECT_STREQ(m_key + 5, "a      ");
  std::memcpy(&n, m_key + 30, 4);
  EXPECT_EQ(n, 77);
}

TEST_F(ReaderTest, MemoTextsGoToTheSpillFileAndComeBackThroughTheExport) {
  Open({{"0123456789", 1}, {"abcdefghijklmnopqrst", 2}});
  Flat(1, 0);
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  ASSERT_NE(m_file.m_pMemoFile, nullptr);
  // Each length is that of the row's text, and the second position is the end of the first text,
  // 10.
  const zv::MemoReference kExpected[] = {{11, 10, 0}, {11, 20, 10}};
  for (const zv::MemoReference& expected : kExpected) {
    ASSERT_EQ(ReadNext().bRead, 1);
    zv::MemoReference reference;
    // Copied out because the buffer is a plain char array with no alignment promised for the
    // struct.
    std::memcpy(&reference, m_flat, sizeof reference);
    // The unary plus passes a value, so the macro does not bind a reference to the struct's field.
    EXPECT_EQ(+reference.nMagic, +expected.nMagic);
    EXPECT_EQ(+reference.nLength, +expected.nLength);
    EXPECT_EQ(+reference.nPosition, +expected.nPosition);
  }
  zv::MemoReference second{11, 20, 10};
  char* pszText = nullptr;
  ASSERT_EQ(SQLFetchPersistentMemoField(&m_file, &second, &pszText, 0), zv::kResultOk);
  ASSERT_NE(pszText, nullptr);
  EXPECT_STREQ(pszText, "abcdefghijklmnopqrst");
  SQLFreePersistentMemoField(0, pszText, 0);
  // A new query set-up replaces the memo file: the old references no longer resolve.
  m_pFields[1].bInFlat = 0;
  Flat(2, 0);
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  EXPECT_EQ(m_file.m_pMemoFile, nullptr);
  EXPECT_TRUE(m_tempDir.Entries().empty());
}

TEST_F(ReaderTest, KeyFieldComesFromTheEnginesIndexChoice) {
  Open({{"x", 1}});
  // Index descriptions exist for fields 0 and 2 (field 1 is a memo).
  m_index.nIndex = 1;
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  // The choice counts descriptions, not fields: description 0 is field 0 and description 1 is
  // field 2.
  EXPECT_EQ(m_file.m_nKeyField, 2u);
  // With this flag set the alternate number replaces nIndex, which is still 1.
  m_index.bUseAlternate = 1;
  m_index.nAlternateIndex = 0;
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  EXPECT_EQ(m_file.m_nKeyField, 0u);
  m_index.nAlternateIndex = 7;  // past the descriptions: no field is chosen
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  EXPECT_EQ(m_file.m_nKeyField, 0u);
}

TEST_F(ReaderTest, ARefusedSelectionStopsTheSetUpWithTwo) {
  Open({{"x", 1}});
  Table().m_bRefuseSelection = true;
  EXPECT_EQ(SetUp1(), zv::kResultFailed);
  // A data file without a table gives the same result as a refused selection.
  CDataFile tableless;
  CDataFile* files[1] = {&tableless};
  zv::DataFileInfo* infos[1] = {&m_info};
  EXPECT_EQ(zv::SetUpQuery(files, infos, nullptr, 1), zv::kResultFailed);
}

TEST_F(ReaderTest, TheQueryExportsDoNothingFlagLeavesEverythingInPlace) {
  Open({{"x", 1}});
  Flat(1, 0);
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  tablemodel::MemoFile* pMemo = m_file.m_pMemoFile.get();
  CDataFile* files[1] = {&m_file};
  zv::DataFileInfo* infos[1] = {&m_info};
  zv::IndexInfo* indexes[1] = {&m_index};
  std::uint8_t block36[36], block34[34];
  // A fill other than zero, so that cleared blocks differ from untouched ones.
  std::memset(block36, 0x55, sizeof block36);
  std::memset(block34, 0x55, sizeof block34);
  // The 1 just before the two blocks is the do-nothing flag. The selection count stays at the 1
  // left by SetUp1; the second call passes 0, selects again and clears both blocks.
  EXPECT_EQ(SQLBuildAndExecSQLQueryVer110(0, 0, files, infos, 0, indexes, 1, 0, 0, 0, 0, 0, 1,
                                          block36, block34, 0),
            zv::kResultOk);
  EXPECT_EQ(m_file.m_pMemoFile.get(), pMemo);
  EXPECT_EQ(Table().m_nSelections, 1);
  EXPECT_EQ(block36[0], 0x55);
  EXPECT_EQ(SQLBuildAndExecSQLQueryVer110(0, 0, files, infos, 0, indexes, 1, 0, 0, 0, 0, 0, 0,
                                          block36, block34, 0),
            zv::kResultOk);
  EXPECT_EQ(Table().m_nSelections, 2);
  for (std::uint8_t b : block36) EXPECT_EQ(b, 0);
  for (std::uint8_t b : block34) EXPECT_EQ(b, 0);
}

TEST_F(ReaderTest, LookupsScanForwardAndRestartOnRequest) {
  Open({{"one", 5}, {"two", 6}, {"three", 5}, {"four", 5, false}, {"five", 5}});
  Flat(2, 0);
  ASSERT_EQ(SetUp1(), zv::kResultOk);  // key field 0
  std::int32_t nKey = 5;
  std::uint16_t bKeyNull = 0;
  std::uint16_t bFound = 0;
  // The row "two" is passed over for its key 6, and "four" because it has the right key but no
  // values.
  const char* kExpected[] = {"one", "three", "five"};  // "four" cannot be read
  for (const char* pszExpected : kExpected) {
    ASSERT_EQ(zv::LookupMatchingRecord(m_file, &nKey, &bKeyNull, false, Buffers(), bFound),
              zv::kResultOk);
    EXPECT_EQ(bFound, 1);
    EXPECT_STREQ(m_flat, pszExpected);
  }
  // Without a restart the search goes on behind "five", where no row is left, although earlier
  // rows would match.
  ASSERT_EQ(zv::LookupMatchingRecord(m_file, &nKey, &bKeyNull, false, Buffers(), bFound),
            zv::kResultOk);
  EXPECT_EQ(bFound, 0);
  ASSERT_EQ(zv::LookupMatchingRecord(m_file, &nKey, &bKeyNull, true, Buffers(), bFound),
            zv::kResultOk);
  EXPECT_EQ(bFound, 1);
  EXPECT_STREQ(m_flat, "one");
  // A lookup consumes what it passes: the next read continues after the found record.
  ASSERT_EQ(ReadNext().bRead, 1);
  EXPECT_STREQ(m_flat, "two");
  // A null key matches nothing.
  bKeyNull = 1;
  ASSERT_EQ(zv::LookupMatchingRecord(m_file, &nKey, &bKeyNull, true, Buffers(), bFound),
            zv::kResultOk);
  // The flag was still 1 from the search for "one", so the lookup itself has cleared it.
  EXPECT_EQ(bFound, 0);
}

// A table whose records raise an automation-style error while being read.
class CFailingTable : public CScriptedTable {
 public:
  CFailingTable() : CScriptedTable({{"x", 1}}) {}
  std::unique_ptr<CSQLRecord> NextRecord() override {
    // Thrown before a record exists, so both the read and the lookup fail while fetching and not
    // while comparing keys.
    throw CException("Outlook went away while the record was read");
  }
};

TEST_F(ReaderTest, AnErrorWhileReadingGivesItsTextAndResultOne) {
  Open({{"x", 1}});
  // Replaces the table but keeps the descriptions from Open, which still fit because both tables
  // build the same three fields.
  m_file.m_pTable = std::make_unique<CFailingTable>();
  Flat(2, 0);
  ASSERT_EQ(SetUp1(), zv::kResultOk);
  char szError[255] = "untouched";
  std::uint16_t bRead = 7;
  std::uint32_t nSkipped = 7;
  // The exception does not leave the export: its text is copied to szError, the result is
  // kResultMessage, and the read flag changes from 7 to 0.
  EXPECT_EQ(SQLReadNextRecurringRecord(0, &m_file, m_flat, m_flatNulls, m_key, m_keyNulls, &bRead,
                                       &nSkipped, szError),
            zv::kResultMessage);
  EXPECT_STREQ(szError, "Outlook went away while the record was read");
  EXPECT_EQ(bRead, 0);
  std::int32_t nKey = 1;
  std::uint16_t bKeyNull = 0, bFound = 7;
  // The lookup turns the same exception into the same result, and bFound must be cleared from 7.
  EXPECT_EQ(SQLLookupMatchingRecurringRecord(0, &m_file, &nKey, &bKeyNull, 0, 1, m_flat,
                                             m_flatNulls, m_key, m_keyNulls, &bFound, szError),
            zv::kResultMessage);
  EXPECT_EQ(bFound, 0);
}

}  // namespace
