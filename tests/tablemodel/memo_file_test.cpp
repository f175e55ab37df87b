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
#include "tests/tablemodel/memo_file_peer.h"

namespace {

using testsupport::AppendText;

class MemoFileTest : public testsupport::TempDirTest {
 protected:
  void TearDown() override {
    platform::SetOsCallFailure(0);
    TempDirTest::TearDown();
  }
};

// The bytes at `nPosition` in `memo`, or "(unreadable)".
std::string BytesAt(tablemodel::MemoFile& memo, std::uint32_t nPosition, std::uint32_t nLength) {
  std::string back(nLength, '\0');
  std::uint32_t nRead = 0;
  if (!memo.Read(back.data(), nLength, nPosition, nRead)) return "(unreadable)";
  EXPECT_EQ(nRead, nLength);
  return back;
}

TEST_F(MemoFileTest, TextsGoBackToBackAndReadBackExactly) {
  tablemodel::MemoFile memo;
  zv::MemoReference reference{0, 99, 99};
  ASSERT_TRUE(AppendText(memo, "0123456789", &reference));
  EXPECT_EQ(+reference.nMagic, zv::kMemoReferenceMagic);
  EXPECT_EQ(+reference.nLength, 10u);
  EXPECT_EQ(+reference.nPosition, 0u);
  ASSERT_TRUE(AppendText(memo, "abcdefghijklmnopqrst", &reference));
  EXPECT_EQ(+reference.nLength, 20u);
  EXPECT_EQ(+reference.nPosition, 10u);
  EXPECT_EQ(BytesAt(memo, 10, 20), "abcdefghijklmnopqrst");
  char buffer[21] = {};
  std::uint32_t nRead = 7;
  EXPECT_FALSE(memo.Read(buffer, 21, 10, nRead)) << "past the end";
  EXPECT_EQ(nRead, 0u);
}

// Texts gather in a buffer before they go to the file: every text, and every stretch across
// texts, reads back the same whether it lies in the file, in the buffer or in both.
TEST_F(MemoFileTest, TextsReadBackWhereverTheyStandBetweenBufferAndFile) {
  tablemodel::MemoFile memo(16);
  std::string all;
  for (int i = 0; i < 40; ++i) {
    const std::string text =
        std::string(static_cast<std::size_t>(i % 23 + 1), 'a' + i % 26) + (i % 5 == 0 ? "\t|" : "");
    zv::MemoReference reference{};
    ASSERT_TRUE(AppendText(memo, text, &reference));
    EXPECT_EQ(+reference.nPosition, all.size());
    for (char c : text) all += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    EXPECT_EQ(+reference.nLength, all.size() - reference.nPosition);
  }
  for (std::size_t nFrom = 0; nFrom < all.size(); nFrom += 7) {
    for (std::size_t nLength : {std::size_t{1}, std::size_t{15}, std::size_t{40}, all.size()}) {
      const std::size_t n = std::min(nLength, all.size() - nFrom);
      SCOPED_TRACE(std::to_string(n) + " bytes at " + std::to_string(nFrom));
      EXPECT_EQ(BytesAt(memo, static_cast<std::uint32_t>(nFrom), static_cast<std::uint32_t>(n)),
                all.substr(nFrom, n));
    }
  }
}

TEST_F(MemoFileTest, AnEmptyTextIsAFailedAppendAtTheCurrentEnd) {
  tablemodel::MemoFile memo;
  ASSERT_TRUE(AppendText(memo, "abc"));
  zv::MemoReference reference{0, 5, 0};
  EXPECT_FALSE(AppendText(memo, "", &reference));
  EXPECT_EQ(+reference.nMagic, zv::kMemoReferenceMagic);
  EXPECT_EQ(+reference.nLength, 0u);
  EXPECT_EQ(+reference.nPosition, 3u);
  EXPECT_EQ(memo.GetError(), "") << "an empty text is no fault";
}

// A buffer that cannot go to the file fails the text that needed the room, with the reason; the
// reference still gives the text's expanded length, the texts still in the buffer read back, and
// the next text goes where the failed one should have.
TEST_F(MemoFileTest, AFailedAppendSaysWhyAndIsOverwrittenByTheNextText) {
  const struct {
    const char* pszLost;
    std::uint32_t nExpanded;
  } kCases[] = {{"lost", 4}, {"lo\tst", 12}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszLost);
    tablemodel::MemoFile memo(8);
    ASSERT_TRUE(AppendText(memo, "first"));
    platform::SetOsCallFailure(1);  // the write of the full buffer
    zv::MemoReference reference{};
    EXPECT_FALSE(AppendText(memo, c.pszLost, &reference));
    EXPECT_EQ(+reference.nLength, c.nExpanded);
    EXPECT_EQ(+reference.nPosition, 5u);
    EXPECT_EQ(memo.GetError().rfind("The memo file cannot be written: ", 0), 0u) << memo.GetError();
    EXPECT_EQ(BytesAt(memo, 0, 5), "first") << "the texts before stay readable";
    ASSERT_TRUE(AppendText(memo, "second", &reference));
    EXPECT_EQ(+reference.nPosition, 5u) << "the next text goes where the failed one should have";
    EXPECT_EQ(BytesAt(memo, 5, 6), "second");
    EXPECT_EQ(BytesAt(memo, 11, 1), "(unreadable)") << "nothing of the failed text is left";
  }
}

TEST_F(MemoFileTest, TabsGoInAsEightSpacesAndTheReferenceGivesTheExpandedLength) {
  std::string longText;  // longer than the buffer, a tab every seventh word
  std::string longExpanded;
  for (int i = 0; i < 80000; ++i) {
    longText += i % 7 == 0 ? "\t" : "word ";
    longExpanded += i % 7 == 0 ? "        " : "word ";
  }
  const struct {
    std::string text;
    std::string bytes;  // what the file holds for it
  } kCases[] = {
      {"no tabs", "no tabs"},
      {"\tlead", "        lead"},
      {"trail\t", "trail        "},
      {"a\t\tb", "a                b"},
      {"\t", "        "},
      {std::string("nul\0\tafter", 10), std::string("nul\0        after", 17)},
      {longText, longExpanded},
  };
  tablemodel::MemoFile memo;
  std::uint32_t nEnd = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    zv::MemoReference reference{};
    ASSERT_TRUE(AppendText(memo, c.text, &reference));
    EXPECT_EQ(+reference.nLength, c.bytes.size());
    EXPECT_EQ(+reference.nPosition, nEnd);
    EXPECT_EQ(BytesAt(memo, reference.nPosition, reference.nLength), c.bytes);
    nEnd += reference.nLength;
  }
}

// Space for the texts is set aside before a text is taken: a disk without room fails the text
// that meets it, not one written long after.
TEST_F(MemoFileTest, NoRoomOnTheDiskFailsTheTextThatNeedsIt) {
  tablemodel::MemoFile memo;
  const std::string big(3 * 1024 * 1024, 'x');  // more than the step reserved ahead
  ASSERT_TRUE(AppendText(memo, "abc"));
  platform::SetOsCallFailure(1);
  EXPECT_FALSE(AppendText(memo, big));
  EXPECT_EQ(memo.GetError().rfind("The memo file cannot grow: ", 0), 0u) << memo.GetError();
  zv::MemoReference reference{};
  ASSERT_TRUE(AppendText(memo, big, &reference));
  EXPECT_EQ(+reference.nPosition, 3u);
}

// Positions past 2 GiB need 64-bit seeks in a 32-bit process; past 4 GiB no memo reference can
// hold them. The test hook starts the texts there instead of writing gigabytes.
TEST_F(MemoFileTest, PositionsPast2GiBReadBackAndPast4GiBFailTheAppend) {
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
    tablemodel::MemoFile::SetFirstPosition(c.nFirst);
    tablemodel::MemoFile memo;
    tablemodel::MemoFile::SetFirstPosition(0);
    std::vector<std::pair<std::uint32_t, std::string> > texts;
    for (std::uint32_t i = 0; i < 10; ++i) {
      std::string text(100, static_cast<char>('a' + i));
      zv::MemoReference reference{};
      const bool bWritten = AppendText(memo, text, &reference);
      EXPECT_EQ(bWritten, i < c.nTexts) << "text " << i;
      if (!bWritten) {
        EXPECT_EQ(memo.GetError(),
                  "The memo file holds 4 GiB of texts: a memo reference cannot point to a text "
                  "past them.");
        break;
      }
      texts.emplace_back(+reference.nPosition, text);
    }
    for (const auto& [nPosition, text] : texts) EXPECT_EQ(BytesAt(memo, nPosition, 100), text);
  }
#endif
}

TEST_F(MemoFileTest, WhenTheFileCannotBeCreatedEveryAppendAndReadFails) {
  platform::SetOsCallFailure(1);
  tablemodel::MemoFile memo;
  EXPECT_FALSE(memo.IsOpen());
  EXPECT_TRUE(tablemodel::CMemoFileTestPeer::PathOf(memo).empty());
  EXPECT_TRUE(m_tempDir.Entries().empty());
  zv::MemoReference reference{0, 1, 1};
  EXPECT_FALSE(AppendText(memo, "a\tc", &reference));
  EXPECT_EQ(+reference.nLength, 10u);
  EXPECT_EQ(+reference.nPosition, 0u);
  std::uint32_t nRead = 1;
  char buffer[4];
  EXPECT_FALSE(memo.Read(buffer, 3, 0, nRead));
  EXPECT_EQ(nRead, 0u);
  EXPECT_FALSE(memo.Holds(0, 0));
}

}  // namespace
