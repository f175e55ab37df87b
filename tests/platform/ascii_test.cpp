// tests/platform/ascii_test.cpp: ASCII case folding, comparing and trimming.
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace platform::ascii;

TEST(AsciiToLower, FoldsOnlyTheCapitalLettersOfAscii) {
  for (int n = 0; n < 256; ++n) {
    const char c = static_cast<char>(n);
    const char expected = n >= 'A' && n <= 'Z' ? static_cast<char>(n + 32) : c;
    SCOPED_TRACE(n);
    EXPECT_EQ(ToLower(c), expected);
  }
  // Bytes of other code pages stay as they are: "\xC4" is "Ä" in 1252, a lead byte in 932.
  EXPECT_EQ(Lower("Inbox \xC4\xD6\xDC@\x83\x40"), "inbox \xC4\xD6\xDC@\x83\x40");
}

TEST(AsciiEqualsNoCase, IgnoresTheCaseOfAsciiLettersAlone) {
  struct {
    const char* pszA;
    const char* pszB;
    bool bEqual;
  } cases[] = {
      {"", "", true},
      {"Outlook.Application", "outlook.APPLICATION", true},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"[", "{", false},  // 0x5B and 0x7B are 0x20 apart but no letters
      {"@", "`", false},
      {"\xC4", "\xE4", false},  // Latin-1 capital and small A with diaeresis
      {"Z", "z", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pszA) + " = " + c.pszB);
    EXPECT_EQ(EqualsNoCase(c.pszA, c.pszB), c.bEqual);
    EXPECT_EQ(EqualsNoCase(c.pszB, c.pszA), c.bEqual);
  }
  EXPECT_TRUE(StartsWithNoCase("IPM.Note.Custom", "ipm.note"));
  EXPECT_TRUE(StartsWithNoCase("x", ""));
  EXPECT_FALSE(StartsWithNoCase("IPM", "IPM.Note"));
}

TEST(AsciiCompareNoCase, OrdersFoldedBytesAsUnsignedValues) {
  struct {
    const char* pszA;
    const char* pszB;
    int nSign;
  } cases[] = {
      {"", "", 0},           {"", "a", -1},  {"inbox", "INBOX", 0}, {"Inbox", "inboxes", -1},
      {"B", "a", 1},         {"_", "a", -1},  // '_' (0x5F) sorts before letters folded to small
                                              // ones
      {"Z", "_", 1},                          // 'z' (0x7A) after '_'
      {"\xE4", "z", 1},                       // a byte from 0x80 up sorts after ASCII
      {"a\x80", "A\x7F", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pszA) + " <> " + c.pszB);
    const int n = CompareNoCase(c.pszA, c.pszB);
    EXPECT_EQ((n > 0) - (n < 0), c.nSign);
    const int nBack = CompareNoCase(c.pszB, c.pszA);
    EXPECT_EQ((nBack > 0) - (nBack < 0), -c.nSign);
  }
}

TEST(AsciiTrim, DropsBlanksAtBothEnds) {
  struct {
    const char* pszText;
    const char* pszTrimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"x", "x"},
      {"\t key = value \r\n", "key = value"},
      {"a \t b", "a \t b"},
      {"\vx\f", "\vx\f"},  // vertical tab and form feed are no blanks of an ini line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszText);
    EXPECT_EQ(Trim(c.pszText), c.pszTrimmed);
  }
}

}  // namespace
