// tests/language/code_page_test.cpp: the code-page conversions of the platform layer; the same
// bytes on every platform. The ANSI code page is the system's: posix/ and
// win32/ansi_code_page_test.cpp.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

std::string Hex(const std::string& bytes) {
  static const char* kDigits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    out += ' ';
  }
  return out;
}

// One (code page, UTF-16, bytes) case, shared by both directions: every code page of the key
// table, with a character outside ASCII where the code page has one.
struct RoundTrip {
  unsigned nCodePage;
  std::u16string text;
  std::string bytes;
};
const RoundTrip kRoundTrips[] = {
    {1252, u"Gr\u00f6\u00dfe \u20ac",
     "Gr\xf6\xdf"
     "e \x80"},
    {936, u"\u4e2d\u6587", "\xd6\xd0\xce\xc4"},
    {950, u"\u4e2d\u6587", "\xa4\xa4\xa4\xe5"},
    {932, u"\u65e5\u672c", "\x93\xfa\x96\x7b"},
    {949, u"\ud55c\uad6d", "\xc7\xd1\xb1\xb9"},
    {28591, u"caf\u00e9", "caf\xe9"},
    {28592, u"\u0142", "\xb3"},
    {28593, u"\u0127", "\xb1"},
    {28594, u"\u0101", "\xe0"},
    {28595, u"\u0416", "\xb6"},
    {28596, u"\u0639", "\xd9"},
    {28597, u"\u03a9", "\xd9"},
    {28598, u"\u05d0", "\xe0"},
    {28605, u"\u20ac", "\xa4"},
    {65001, u"\u00e9\U0001F600", "\xc3\xa9\xf0\x9f\x98\x80"},
    {1252, u"", ""},
};

TEST(CodePageConversion, RoundTripsEveryCodePageOfTheKeyTable) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.nCodePage);
    std::string bytes;
    ASSERT_TRUE(platform::ConvertFromUtf16(c.nCodePage, c.text, bytes));
    EXPECT_EQ(Hex(bytes), Hex(c.bytes));
    std::u16string text;
    ASSERT_TRUE(platform::ConvertToUtf16(c.nCodePage, c.bytes, text));
    EXPECT_TRUE(text == c.text);
  }
}

TEST(CodePageConversion, UnrepresentableCharactersBecomeTheDefaultCharacter) {
  struct {
    unsigned nCodePage;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {1252, u"a\u4e2db", "a?b"},
      {28591, u"\u20ac", "?"},
      // A character outside the BMP is one character: one '?', never half of it.
      {1252, u"x\U0001F600y", "x?y"},
      // A lone surrogate is no character; UTF-8 writes U+FFFD for it.
      {65001, std::u16string(u"a") + char16_t(0xD800) + u"b",
       "a\xef\xbf\xbd"
       "b"},
      {1252, std::u16string(1, char16_t(0xDC00)), "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nCodePage);
    std::string bytes;
    ASSERT_TRUE(platform::ConvertFromUtf16(c.nCodePage, c.text, bytes));
    EXPECT_EQ(Hex(bytes), Hex(c.bytes));
  }
}

TEST(CodePageConversion, InvalidInputReadsAsReplacementCharacters) {
  struct {
    unsigned nCodePage;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {65001,
       "a\xff"
       "b",
       u"a\ufffdb"},
      {65001, "a\xc3", u"a\ufffd"},  // cut off inside a character at the end
      {936, "\xd6", u"\ufffd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.bytes));
    std::u16string text;
    ASSERT_TRUE(platform::ConvertToUtf16(c.nCodePage, c.bytes, text));
    EXPECT_TRUE(text == c.text);
  }
}

TEST(CodePageConversion, LongTextsConvertWhole) {
  // Longer than any internal buffer, with multi-byte characters across every boundary.
  std::u16string text;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    text += u"\u4e2da";
    expected +=
        "\xd6\xd0"
        "a";
  }
  std::string bytes;
  ASSERT_TRUE(platform::ConvertFromUtf16(936, text, bytes));
  EXPECT_EQ(bytes, expected);
  std::u16string back;
  ASSERT_TRUE(platform::ConvertToUtf16(936, bytes, back));
  EXPECT_TRUE(back == text);
}

TEST(CodePageConversion, UnknownCodePagesAndFailedCallsFail) {
  std::string bytes = "stale";
  EXPECT_FALSE(platform::ConvertFromUtf16(12345, u"a", bytes));
  EXPECT_TRUE(bytes.empty());
  std::u16string text = u"stale";
  EXPECT_FALSE(platform::ConvertToUtf16(12345, "a", text));
  EXPECT_TRUE(text.empty());

  platform::SetOsCallFailure(1);
  EXPECT_FALSE(platform::ConvertFromUtf16(1252, u"abc", bytes));
  EXPECT_TRUE(bytes.empty());
  platform::SetOsCallFailure(1);
  EXPECT_FALSE(platform::ConvertToUtf16(1252, "abc", text));
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(platform::ConvertFromUtf16(1252, u"abc", bytes));
  EXPECT_EQ(bytes, "abc");
}

}  // namespace
