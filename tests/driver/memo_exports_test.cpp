// tests/driver/memo_exports_test.cpp: the memo exports over a data file's spill file, called as
// the engine calls them (the spill file itself: tests/tablemodel/memo_file_test.cpp).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "abi/allocator.h"
#include "driver/data_file.h"
#include "driver/exports.h"
#include "platform/platform.h"
#include "tablemodel/memo_file.h"
#include "tests/support/temp_dir.h"
#include "tests/tablemodel/memo_file_peer.h"

namespace {

// Checks the exports that turn a memo reference (a word, a length and a byte position) into a
// text, and the ones that copy and free plain texts. A persistent-memo test first fills the
// MemoFile owned by a CDataFile, then builds the reference by hand from known offsets and passes
// it to the fetch. Result code and returned pointer are checked separately, because a null text
// can come with success. The failure switches are set through free functions, outside the fixture
// object, so TearDown turns them off before the next test.
class MemoExportsTest : public testsupport::TempDirTest {
 protected:
  void TearDown() override {
    zv::SetEngineAllocFailure(0);
    platform::SetOsCallFailure(0);
    TempDirTest::TearDown();
  }
};

// The order is word, length, position: Reference(11, 20, 10) means 20 bytes starting at byte 10.
zv::MemoReference Reference(std::uint16_t nMagic, std::uint32_t nLength, std::uint32_t nPosition) {
  return zv::MemoReference{nMagic, nLength, nPosition};
}

TEST_F(MemoExportsTest, PersistentMemoFieldHandsBackTheTextBehindAReference) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<tablemodel::MemoFile>();
  ASSERT_TRUE(testsupport::AppendText(*file.m_pMemoFile, "0123456789"));
  ASSERT_TRUE(testsupport::AppendText(*file.m_pMemoFile, "abcdefghijklmnopqrst"));

  zv::MemoReference reference = Reference(11, 20, 10);
  char* pszText = reinterpret_cast<char*>(1);
  EXPECT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultOk);
  ASSERT_NE(pszText, nullptr);
  // The length of 20 counts no terminator, so this comparison relies on the export ending the text
  // itself.
  EXPECT_STREQ(pszText, "abcdefghijklmnopqrst");
  SQLFreePersistentMemoField(0, pszText, 0);
}

TEST_F(MemoExportsTest, PersistentMemoFieldResultsForEveryKindOfReference) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<tablemodel::MemoFile>();
  ASSERT_TRUE(testsupport::AppendText(*file.m_pMemoFile, "0123456789"));
  // The memo file holds bytes 0 to 9. Length 3 at position 4 gives bytes 4 to 6, "456"; length 10
  // at position 5 would end at 15, and the result is a null text, not the five bytes that exist.
  // In the wrapping case 0xFFFFFFF8 + 9 is 1 in 32 bits, which would look like a valid end.
  struct Case {
    const char* pszName;
    zv::MemoReference reference;
    zv::Result nResult;
    const char* pszText;  // null: a null text
  } cases[] = {
      {"whole text", Reference(11, 10, 0), 0, "0123456789"},
      {"part of a text", Reference(11, 3, 4), 0, "456"},
      {"length 0", Reference(11, 0, 0), 0, nullptr},
      {"first word 12", Reference(12, 10, 0), 7, nullptr},
      {"first word 0", Reference(0, 10, 0), 7, nullptr},
      {"past the end", Reference(11, 10, 5), 0, nullptr},
      {"far past the end", Reference(11, 4, 1000000), 0, nullptr},
      // Found by the memo-reference fuzz target: a length beyond the spill file was allocated
      // before the read could fail (3.9 GiB here, which the sanitizer refuses outright).
      {"a length past the end", Reference(11, 0xFFFFFFF0u, 0), 0, nullptr},
      {"a length and position that wrap", Reference(11, 0xFFFFFFF8u, 9), 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Set to a non-null value for each case, so a null afterwards was stored by the export, also
    // when the result is 7.
    char* pszText = reinterpret_cast<char*>(1);
    EXPECT_EQ(SQLFetchPersistentMemoField(&file, &c.reference, &pszText, 0), c.nResult);
    if (c.pszText == nullptr) {
      EXPECT_EQ(pszText, nullptr);
    } else {
      ASSERT_NE(pszText, nullptr);
      EXPECT_STREQ(pszText, c.pszText);
    }
    SQLFreePersistentMemoField(0, pszText, 0);
  }
}

TEST_F(MemoExportsTest, AfterTermDataFileForReadingReferencesGiveNullTexts) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<tablemodel::MemoFile>();
  ASSERT_TRUE(testsupport::AppendText(*file.m_pMemoFile, "0123456789"));
  EXPECT_EQ(SQLTermDataFileForReading(&file, 0), zv::kResultOk);
  // The CDataFile is still alive here, so the memo file was released by the export and not by a
  // destructor.
  EXPECT_EQ(file.m_pMemoFile, nullptr);
  EXPECT_TRUE(m_tempDir.Entries().empty()) << "the spill file is deleted at once";
  zv::MemoReference reference = Reference(11, 10, 0);
  char* pszText = reinterpret_cast<char*>(1);
  EXPECT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultOk);
  EXPECT_EQ(pszText, nullptr);
  // Even a bad reference word is not looked at without a memo file.
  reference.nMagic = 12;
  // With a memo file present the word 12 gives result 7, as in the table of cases above.
  EXPECT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultOk);
}

TEST_F(MemoExportsTest, PersistentMemoFieldReportsTwoWhenTheBufferCannotBeAllocated) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<tablemodel::MemoFile>();
  ASSERT_TRUE(testsupport::AppendText(*file.m_pMemoFile, "0123456789"));
  zv::MemoReference reference = Reference(11, 10, 0);
  char* pszText = reinterpret_cast<char*>(1);
  // Armed after the append, so that the failure meets the fetch and not the preparation.
  zv::SetEngineAllocFailure(1);
  EXPECT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultFailed);
  EXPECT_EQ(pszText, nullptr);
}

TEST_F(MemoExportsTest, TextsOf64KiBAndMoreComeBackWhole) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<tablemodel::MemoFile>();
  std::string big(200000, 'x');
  // Every 997th byte gets a letter that depends on its offset (0 is 'a', 997 is 'j', 1994 is 's'),
  // so a block read back in the wrong place shows up.
  for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(testsupport::AppendText(*file.m_pMemoFile, big));
  zv::MemoReference reference = Reference(11, static_cast<std::uint32_t>(big.size()), 0);
  char* pszText = nullptr;
  ASSERT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultOk);
  ASSERT_NE(pszText, nullptr);
  EXPECT_EQ(std::string(pszText), big);
  SQLFreePersistentMemoField(0, pszText, 0);
}

TEST_F(MemoExportsTest, FetchMemoFieldCopiesAndFreeMemoFieldNullsThePointer) {
  char* pszCopy = nullptr;
  EXPECT_EQ(SQLFetchMemoField("a memo", &pszCopy, 0), zv::kResultOk);
  ASSERT_NE(pszCopy, nullptr);
  EXPECT_STREQ(pszCopy, "a memo");
  // This export takes the address of the pointer and can therefore null it;
  // SQLFreePersistentMemoField takes the pointer itself.
  EXPECT_EQ(SQLFreeMemoField(&pszCopy, 0), zv::kResultOk);
  EXPECT_EQ(pszCopy, nullptr);
  EXPECT_EQ(SQLFreeMemoField(&pszCopy, 0), zv::kResultOk) << "freeing a null text is harmless";

  zv::SetEngineAllocFailure(1);
  pszCopy = reinterpret_cast<char*>(1);
  EXPECT_EQ(SQLFetchMemoField("a memo", &pszCopy, 0), zv::kResultOk);
  EXPECT_EQ(pszCopy, nullptr) << "success with a null text when the copy cannot be made";
  EXPECT_EQ(SQLFreePersistentMemoField(0, nullptr, 0), zv::kResultOk);
}

}  // namespace
