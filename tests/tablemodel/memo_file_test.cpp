// tests/tablemodel/memo_file_test.cpp: the memo spill file on every platform (its POSIX rules:
// tests/tablemodel/posix/memo_file_test.cpp; the memo exports: tests/driver/memo_exports_test.cpp).
#include "tablemodel/memo_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

class MemoFileTest : public testsupport::TempDirTest {
 protected:
  void TearDown() override {
    platform::SetOsCallFailure(0);
    TempDirTest::TearDown();
  }
};

TEST_F(MemoFileTest, TextsGoBackToBackAndReadBackExactly) {
  zv::MemoFile memo;
  std::uint32_t nWritten = 0, nPosition = 99;
  ASSERT_TRUE(memo.Write("0123456789", 10, nWritten, nPosition));
  EXPECT_EQ(nWritten, 10u);
  EXPECT_EQ(nPosition, 0u);
  ASSERT_TRUE(memo.Write("abcdefghijklmnopqrst", 20, nWritten, nPosition));
  EXPECT_EQ(nPosition, 10u);
  char buffer[21] = {};
  std::uint32_t nRead = 0;
  ASSERT_TRUE(memo.Read(buffer, 20, 10, nRead));
  EXPECT_EQ(nRead, 20u);
  EXPECT_STREQ(buffer, "abcdefghijklmnopqrst");
  EXPECT_FALSE(memo.Read(buffer, 21, 10, nRead)) << "past the end";
  EXPECT_EQ(nRead, 0u);
}

// Texts gather in a buffer before they go to the file: every text, and every stretch across
// texts, reads back the same whether it lies in the file, in the buffer or in both.
TEST_F(MemoFileTest, TextsReadBackWhereverTheyStandBetweenBufferAndFile) {
  zv::MemoFile memo(16);
  std::string all;
  for (int i = 0; i < 40; ++i) {
    const std::string text =
        std::string(static_cast<std::size_t>(i % 23 + 1), 'a' + i % 26) + (i % 5 == 0 ? "\t|" : "");
    std::uint32_t nExpanded = 0, nWritten = 0, nPosition = 0;
    ASSERT_TRUE(memo.WriteTabsExpanded(text.data(), text.size(), nExpanded, nWritten, nPosition));
    EXPECT_EQ(nPosition, all.size());
    for (char c : text) all += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    EXPECT_EQ(nWritten, all.size() - nPosition);
  }
  for (std::size_t nFrom = 0; nFrom < all.size(); nFrom += 7) {
    for (std::size_t nLength : {std::size_t{1}, std::size_t{15}, std::size_t{40}, all.size()}) {
      const std::size_t n = std::min(nLength, all.size() - nFrom);
      SCOPED_TRACE(std::to_string(n) + " bytes at " + std::to_string(nFrom));
      std::string back(n, '\0');
      std::uint32_t nRead = 0;
      ASSERT_TRUE(memo.Read(back.data(), static_cast<std::uint32_t>(n),
                            static_cast<std::uint32_t>(nFrom), nRead));
      EXPECT_EQ(back, all.substr(nFrom, n));
    }
  }
}

TEST_F(MemoFileTest, AnEmptyTextIsAFailedWriteAtTheCurrentEnd) {
  zv::MemoFile memo;
  std::uint32_t nWritten = 5, nPosition = 0;
  ASSERT_TRUE(memo.Write("abc", 3, nWritten, nPosition));
  EXPECT_FALSE(memo.Write("", 0, nWritten, nPosition));
  EXPECT_EQ(nWritten, 0u);
  EXPECT_EQ(nPosition, 3u);
  EXPECT_EQ(memo.GetError(), "") << "an empty text is no fault";
}

// A buffer that cannot go to the file fails the text that needed the room, with the reason; the
// texts still in the buffer read back, and the next text goes where the failed one should have.
TEST_F(MemoFileTest, AFailedWriteSaysWhyAndIsOverwrittenByTheNextText) {
  for (bool bTabs : {false, true}) {
    SCOPED_TRACE(bTabs ? "a text with tabs" : "a plain text");
    zv::MemoFile memo(8);
    std::uint32_t nWritten = 0, nPosition = 0, nExpanded = 0;
    ASSERT_TRUE(memo.Write("first", 5, nWritten, nPosition));
    platform::SetOsCallFailure(1);  // the write of the full buffer
    const std::string lost = bTabs ? "lo\tst" : "lost";
    EXPECT_FALSE(memo.WriteTabsExpanded(lost.data(), lost.size(), nExpanded, nWritten, nPosition));
    EXPECT_EQ(nWritten, 0u);
    EXPECT_EQ(nPosition, 5u);
    EXPECT_EQ(memo.GetError().rfind("The memo file cannot be written: ", 0), 0u) << memo.GetError();
    char buffer[7] = {};
    std::uint32_t nRead = 0;
    ASSERT_TRUE(memo.Read(buffer, 5, 0, nRead)) << "the texts before stay readable";
    EXPECT_STREQ(buffer, "first");
    ASSERT_TRUE(memo.Write("second", 6, nWritten, nPosition));
    EXPECT_EQ(nPosition, 5u) << "the next text goes where the failed one should have";
    ASSERT_TRUE(memo.Read(buffer, 6, 5, nRead));
    EXPECT_STREQ(buffer, "second");
    EXPECT_FALSE(memo.Read(buffer, 1, 11, nRead)) << "nothing of the failed text is left";
  }
}

TEST_F(MemoFileTest, TabsAreWrittenAsEightSpacesWithTheExpandedLength) {
  // Tabs at either end, next to each other, and in a text longer than the buffer.
  std::string longText;
  for (int i = 0; i < 80000; ++i) longText += i % 7 == 0 ? "\t" : "word ";
  const std::string texts[] = {"\tlead", "trail\t", "a\t\tb", "\t", longText};
  zv::MemoFile memo;
  std::uint32_t nEnd = 0;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    std::string expected;
    for (char c : text) expected += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    std::uint32_t nWritten = 0, nPosition = 0;
    ASSERT_TRUE(memo.WriteExpandingTabs(text.data(), static_cast<std::uint32_t>(text.size()),
                                        static_cast<std::uint32_t>(expected.size()), nWritten,
                                        nPosition));
    EXPECT_EQ(nWritten, expected.size());
    EXPECT_EQ(nPosition, nEnd);
    std::string back(expected.size(), '\0');
    std::uint32_t nRead = 0;
    ASSERT_TRUE(memo.Read(back.data(), nWritten, nPosition, nRead));
    EXPECT_EQ(back, expected);
    nEnd += nWritten;
  }
}

// Space for the texts is set aside before a text is taken: a disk without room fails the text
// that meets it, not one written long after.
TEST_F(MemoFileTest, NoRoomOnTheDiskFailsTheTextThatNeedsIt) {
  zv::MemoFile memo;
  const std::string big(3 * 1024 * 1024, 'x');  // more than the step reserved ahead
  std::uint32_t nWritten = 0, nPosition = 0;
  ASSERT_TRUE(memo.Write("abc", 3, nWritten, nPosition));
  platform::SetOsCallFailure(1);
  EXPECT_FALSE(memo.Write(big.data(), static_cast<std::uint32_t>(big.size()), nWritten, nPosition));
  EXPECT_EQ(memo.GetError().rfind("The memo file cannot grow: ", 0), 0u) << memo.GetError();
  ASSERT_TRUE(memo.Write(big.data(), static_cast<std::uint32_t>(big.size()), nWritten, nPosition));
  EXPECT_EQ(nPosition, 3u);
}

// Positions past 2 GiB need 64-bit seeks in a 32-bit process; past 4 GiB no memo reference can
// hold them. The test hook starts the texts there instead of writing gigabytes.
TEST_F(MemoFileTest, PositionsPast2GiBReadBackAndPast4GiBFailTheWrite) {
#if !defined(ZEDOVOVA_TEST_HOOKS)
  GTEST_SKIP() << "a build without test hooks";
#else
  struct Case {
    const char* pszWhat;
    std::uint64_t nFirst;
    std::uint32_t nTexts;  // how many 100-byte texts fit
  } kCases[] = {
      {"just below 2 GiB", 0x7FFFFFC0u, 10},
      {"just below 4 GiB", 0xFFFFFF40u, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    zv::MemoFile::SetFirstPosition(c.nFirst);
    zv::MemoFile memo;
    zv::MemoFile::SetFirstPosition(0);
    std::vector<std::pair<std::uint32_t, std::string>> texts;
    for (std::uint32_t i = 0; i < 10; ++i) {
      std::string text(100, static_cast<char>('a' + i));
      std::uint32_t nWritten = 0, nPosition = 0;
      const bool bWritten = memo.Write(text.data(), 100, nWritten, nPosition);
      EXPECT_EQ(bWritten, i < c.nTexts) << "text " << i;
      if (!bWritten) {
        EXPECT_EQ(memo.GetError(),
                  "The memo file holds 4 GiB of texts: a memo reference cannot point to a text "
                  "past them.");
        break;
      }
      texts.emplace_back(nPosition, text);
    }
    for (const auto& [nPosition, text] : texts) {
      std::string back(100, '\0');
      std::uint32_t nRead = 0;
      ASSERT_TRUE(memo.Read(back.data(), 100, nPosition, nRead)) << nPosition;
      EXPECT_EQ(back, text) << nPosition;
    }
  }
#endif
}

TEST_F(MemoFileTest, WhenTheFileCannotBeCreatedEveryWriteAndReadFails) {
  platform::SetOsCallFailure(1);
  zv::MemoFile memo;
  EXPECT_FALSE(memo.IsOpen());
  EXPECT_TRUE(memo.GetPath().empty());
  EXPECT_TRUE(m_tempDir.Entries().empty());
  std::uint32_t nWritten = 1, nPosition = 1, nRead = 1;
  EXPECT_FALSE(memo.Write("abc", 3, nWritten, nPosition));
  EXPECT_EQ(nPosition, 0u);
  char buffer[4];
  EXPECT_FALSE(memo.Read(buffer, 3, 0, nRead));
  EXPECT_EQ(nRead, 0u);
  EXPECT_FALSE(memo.Holds(0, 0));
}

}  // namespace
