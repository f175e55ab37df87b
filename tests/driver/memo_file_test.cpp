// tests/driver/memo_file_test.cpp: the memo spill file and the memo exports.
#include "driver/memo_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "driver/allocator.h"
#include "driver/data_file.h"
#include "driver/exports.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// Tests the spill file object directly and then through the exports that read it. Write appends a
// text and reports its length and starting position; Read and a MemoReference need exactly those
// two numbers to find the text again. The direct tests follow the end position through successful,
// empty and failed writes, because a position that drifts would make later references point at the
// wrong bytes. The export tests place a MemoFile in a CDataFile and fetch by reference. The
// failure switches live outside the fixture, so TearDown turns them off after each test.
class MemoFileTest : public testsupport::TempDirTest {
 protected:
  void TearDown() override {
    zv::SetEngineAllocFailure(0);
    platform::SetOsCallFailure(0);
    TempDirTest::TearDown();
  }
};

TEST_F(MemoFileTest, TheSpillFileIsPrivateNamedMemoAndGoneAfterwards) {
  std::string path;
  {
    // The inner scope ends the object's life before the directory is checked again, which shows
    // that the destructor removes the file.
    zv::MemoFile memo;
    path = memo.GetPath();
    ASSERT_FALSE(path.empty());
    auto entries = m_tempDir.Entries();
    ASSERT_EQ(entries.size(), 1u);
    // rfind with start 0 can match at the beginning alone, so this tests for the prefix "memo";
    // the rest of the name is left open.
    EXPECT_EQ(entries[0].rfind("memo", 0), 0u) << entries[0];
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type; 0600 is read and write for the
    // owner and nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_TRUE(m_tempDir.Entries().empty());
}

TEST_F(MemoFileTest, TextsGoBackToBackAndReadBackExactly) {
  zv::MemoFile memo;
  // The position starts at 99 because the first text belongs at 0, and a zero start value would
  // hide a position that was not stored.
  std::uint32_t nWritten = 0, nPosition = 99;
  ASSERT_TRUE(memo.Write("0123456789", 10, nWritten, nPosition));
  EXPECT_EQ(nWritten, 10u);
  EXPECT_EQ(nPosition, 0u);
  ASSERT_TRUE(memo.Write("abcdefghijklmnopqrst", 20, nWritten, nPosition));
  EXPECT_EQ(nPosition, 10u);
  // One byte more than the text and zero-filled, so the string comparison has a terminator whether
  // or not Read adds one.
  char buffer[21] = {};
  std::uint32_t nRead = 0;
  ASSERT_TRUE(memo.Read(buffer, 20, 10, nRead));
  EXPECT_EQ(nRead, 20u);
  EXPECT_STREQ(buffer, "abcdefghijklmnopqrst");
  // The file holds 30 bytes, and 21 from position 10 would end at 31. The read fails as a whole
  // and reports 0 bytes, although 20 were there.
  EXPECT_FALSE(memo.Read(buffer, 21, 10, nRead)) << "past the end";
  EXPECT_EQ(nRead, 0u);
}

TEST_F(MemoFileTest, AnEmptyTextIsAFailedWriteAtTheCurrentEnd) {
  zv::MemoFile memo;
  std::uint32_t nWritten = 5, nPosition = 0;
  ASSERT_TRUE(memo.Write("abc", 3, nWritten, nPosition));
  // Both outputs are still set on failure: the count drops from 3 to 0 and the position is the
  // current end, 3.
  EXPECT_FALSE(memo.Write("", 0, nWritten, nPosition));
  EXPECT_EQ(nWritten, 0u);
  EXPECT_EQ(nPosition, 3u);
}

TEST_F(MemoFileTest, AFailedWriteIsOverwrittenByTheNextText) {
  zv::MemoFile memo;
  std::uint32_t nWritten = 0, nPosition = 0;
  ASSERT_TRUE(memo.Write("first", 5, nWritten, nPosition));
  // Armed after "first" is written. The switch is not turned off before "second", which succeeds,
  // so the value 1 makes a single call fail.
  platform::SetOsCallFailure(1);
  EXPECT_FALSE(memo.Write("lost", 4, nWritten, nPosition));
  EXPECT_EQ(nPosition, 5u);
  ASSERT_TRUE(memo.Write("second", 6, nWritten, nPosition));
  EXPECT_EQ(nPosition, 5u) << "the next text goes where the failed one should have";
  char buffer[7] = {};
  std::uint32_t nRead = 0;
  ASSERT_TRUE(memo.Read(buffer, 6, 5, nRead));
  EXPECT_STREQ(buffer, "second");
}

TEST_F(MemoFileTest, TabsAreWrittenAsEightSpacesWithTheExpandedLength) {
  // Tabs at either end, next to each other, and in a text longer than the stream's buffer.
  std::string longText;
  // A tab at every seventh step gives 5715 tabs among 34285 words: 177140 bytes before expansion
  // and 217145 after it.
  for (int i = 0; i < 40000; ++i) longText += i % 7 == 0 ? "\t" : "word ";
  const std::string texts[] = {"\tlead", "trail\t", "a\t\tb", "\t", longText};
  zv::MemoFile memo;
  std::uint32_t nEnd = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    std::string expected;
    // A tab becomes eight spaces wherever it stands, with no alignment to tab stops: "a\t\tb"
    // grows from 4 bytes to 18.
    for (char c : text) expected += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    std::uint32_t nWritten = 0, nPosition = 0;
    // The caller supplies both lengths, the source length and the length after expansion, so the
    // expanded size must be worked out beforehand.
    ASSERT_TRUE(memo.WriteExpandingTabs(text.data(), static_cast<std::uint32_t>(text.size()),
                                        static_cast<std::uint32_t>(expected.size()), nWritten,
                                        nPosition));
    EXPECT_EQ(nWritten, expected.size());
    // Positions count expanded bytes. The first two texts take 12 and 13 bytes, so the third must
    // start at 25.
    EXPECT_EQ(nPosition, nEnd);
    std::string back(expected.size(), '\0');
    std::uint32_t nRead = 0;
    ASSERT_TRUE(memo.Read(back.data(), nWritten, nPosition, nRead));
    EXPECT_EQ(back, expected);
    nEnd += nWritten;
  }
  // A failed expanding write leaves the end where it was; the next text overwrites it.
  std::uint32_t nWritten = 0, nPosition = 0;
  platform::SetOsCallFailure(1);
  // The 10 is the expanded length of "x\ty": two letters and eight spaces.
  EXPECT_FALSE(memo.WriteExpandingTabs("x\ty", 3, 10, nWritten, nPosition));
  EXPECT_EQ(nWritten, 0u);
  EXPECT_EQ(nPosition, nEnd);
  ASSERT_TRUE(memo.Write("next", 4, nWritten, nPosition));
  EXPECT_EQ(nPosition, nEnd);
}

TEST_F(MemoFileTest, WhenTheFileCannotBeCreatedEveryWriteAndReadFails) {
  // Must be armed before the object is constructed, since the constructor is what creates the
  // file.
  platform::SetOsCallFailure(1);
  zv::MemoFile memo;
  EXPECT_TRUE(memo.GetPath().empty());
  EXPECT_TRUE(m_tempDir.Entries().empty());
  std::uint32_t nWritten = 1, nPosition = 1, nRead = 1;
  // Construction went through without an error, so a missing file shows up here, as a failed write
  // with position 0, and in the empty path.
  EXPECT_FALSE(memo.Write("abc", 3, nWritten, nPosition));
  EXPECT_EQ(nPosition, 0u);
  char buffer[4];
  EXPECT_FALSE(memo.Read(buffer, 3, 0, nRead));
  EXPECT_EQ(nRead, 0u);
}

TEST_F(MemoFileTest, AnUnusableTempDirectoryStillGivesAWorkingObject) {
  ::setenv("TMPDIR", (m_tempDir.Path() + "/does-not-exist").c_str(), 1);
  // TMPDIR names a missing directory at this moment, which is when the object looks for a place
  // for its file. The variable is put back at the end because it belongs to the whole process.
  zv::MemoFile memo;
  std::uint32_t nWritten = 0, nPosition = 0;
  EXPECT_FALSE(memo.Write("abc", 3, nWritten, nPosition));
  ::setenv("TMPDIR", m_tempDir.Path().c_str(), 1);
}

// ---------------------------------------------------------------------------------------------
// The memo exports, called as the engine calls them
// ---------------------------------------------------------------------------------------------

zv::MemoReference Reference(std::uint16_t nMagic, std::uint32_t nLength, std::uint32_t nPosition) {
  // Brace initialisation follows the member order of the struct, so length comes before position.
  return zv::MemoReference{nMagic, nLength, nPosition};
}

TEST_F(MemoFileTest, PersistentMemoFieldHandsBackTheTextBehindAReference) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<zv::MemoFile>();
  std::uint32_t nWritten = 0, nPosition = 0;
  ASSERT_TRUE(file.m_pMemoFile->Write("0123456789", 10, nWritten, nPosition));
  ASSERT_TRUE(file.m_pMemoFile->Write("abcdefghijklmnopqrst", 20, nWritten, nPosition));

  // The two writes put the second text at bytes 10 to 29; the reference repeats what the second
  // Write reported.
  zv::MemoReference reference = Reference(11, 20, 10);
  char* pszText = reinterpret_cast<char*>(1);
  EXPECT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultOk);
  ASSERT_NE(pszText, nullptr);
  EXPECT_STREQ(pszText, "abcdefghijklmnopqrst");
  SQLFreePersistentMemoField(0, pszText, 0);
}

TEST_F(MemoFileTest, PersistentMemoFieldResultsForEveryKindOfReference) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<zv::MemoFile>();
  std::uint32_t nWritten = 0, nPosition = 0;
  ASSERT_TRUE(file.m_pMemoFile->Write("0123456789", 10, nWritten, nPosition));
  // Two kinds of bad reference are told apart: a first word other than 11 gives result 7, while a
  // range that does not fit the ten stored bytes gives result 0 with a null text. Length 4 at
  // position 1000000 belongs to the second kind, and so does length 0xFFFFFFF8 at position 9,
  // whose 32-bit sum wraps to 1.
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
    char* pszText = reinterpret_cast<char*>(1);
    EXPECT_EQ(SQLFetchPersistentMemoField(&file, &c.reference, &pszText, 0), c.nResult);
    if (c.pszText == nullptr) {
      EXPECT_EQ(pszText, nullptr);
    } else {
      ASSERT_NE(pszText, nullptr);
      EXPECT_STREQ(pszText, c.pszText);
    }
    // Also runs for the cases with a null text, so freeing null must be accepted here.
    SQLFreePersistentMemoField(0, pszText, 0);
  }
}

TEST_F(MemoFileTest, AfterTermDataFileForReadingReferencesGiveNullTexts) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<zv::MemoFile>();
  std::uint32_t nWritten = 0, nPosition = 0;
  ASSERT_TRUE(file.m_pMemoFile->Write("0123456789", 10, nWritten, nPosition));
  EXPECT_EQ(SQLTermDataFileForReading(&file, 0), zv::kResultOk);
  // The owner is emptied as well as the file deleted; later fetches recognise the ended state by
  // this null pointer.
  EXPECT_EQ(file.m_pMemoFile, nullptr);
  EXPECT_TRUE(m_tempDir.Entries().empty()) << "the spill file is deleted at once";
  zv::MemoReference reference = Reference(11, 10, 0);
  char* pszText = reinterpret_cast<char*>(1);
  EXPECT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultOk);
  EXPECT_EQ(pszText, nullptr);
  // Even a bad reference word is not looked at without a memo file.
  reference.nMagic = 12;
  // The result is success although the word is 12, so the missing memo file is noticed before the
  // word is checked.
  EXPECT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultOk);
}

TEST_F(MemoFileTest, PersistentMemoFieldReportsTwoWhenTheBufferCannotBeAllocated) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<zv::MemoFile>();
  std::uint32_t nWritten = 0, nPosition = 0;
  ASSERT_TRUE(file.m_pMemoFile->Write("0123456789", 10, nWritten, nPosition));
  zv::MemoReference reference = Reference(11, 10, 0);
  char* pszText = reinterpret_cast<char*>(1);
  zv::SetEngineAllocFailure(1);
  // A failed allocation is reported as a failure, whereas a range past the end is a success with a
  // null text; the pointer is null in both.
  EXPECT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultFailed);
  EXPECT_EQ(pszText, nullptr);
}

TEST_F(MemoFileTest, TextsOf64KiBAndMoreComeBackWhole) {
  CDataFile file;
  file.m_pMemoFile = std::make_unique<zv::MemoFile>();
  // 200000 does not fit in 16 bits, so a length cut to a 16-bit word anywhere on the way would
  // shorten the text. The text contains no zero byte, which the conversion back to std::string
  // below depends on.
  std::string big(200000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  std::uint32_t nWritten = 0, nPosition = 0;
  ASSERT_TRUE(file.m_pMemoFile->Write(big.data(), static_cast<std::uint32_t>(big.size()), nWritten,
                                      nPosition));
  zv::MemoReference reference = Reference(11, static_cast<std::uint32_t>(big.size()), 0);
  char* pszText = nullptr;
  ASSERT_EQ(SQLFetchPersistentMemoField(&file, &reference, &pszText, 0), zv::kResultOk);
  ASSERT_NE(pszText, nullptr);
  EXPECT_EQ(std::string(pszText), big);
  SQLFreePersistentMemoField(0, pszText, 0);
}

TEST_F(MemoFileTest, FetchMemoFieldCopiesAndFreeMemoFieldNullsThePointer) {
  char* pszCopy = nullptr;
  EXPECT_EQ(SQLFetchMemoField("a memo", &pszCopy, 0), zv::kResultOk);
  ASSERT_NE(pszCopy, nullptr);
  EXPECT_STREQ(pszCopy, "a memo");
  EXPECT_EQ(SQLFreeMemoField(&pszCopy, 0), zv::kResultOk);
  EXPECT_EQ(pszCopy, nullptr);
  EXPECT_EQ(SQLFreeMemoField(&pszCopy, 0), zv::kResultOk) << "freeing a null text is harmless";

  zv::SetEngineAllocFailure(1);
  pszCopy = reinterpret_cast<char*>(1);
  // Differs from the persistent fetch, which returns kResultFailed in the same situation: here the
  // null pointer is the one sign of the failure.
  EXPECT_EQ(SQLFetchMemoField("a memo", &pszCopy, 0), zv::kResultOk);
  EXPECT_EQ(pszCopy, nullptr) << "success with a null text when the copy cannot be made";
  EXPECT_EQ(SQLFreePersistentMemoField(0, nullptr, 0), zv::kResultOk);
}

}  // namespace
