// tests/automation/dispatch_driver_text_test.cpp: GetString's texts match the system conversion
// in every ANSI code page, on the quick paths (ASCII, UTF-8) as on the general one. POSIX only:
// the code page is chosen here through the locale variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "automation/dispatch_driver.h"
#include "platform/platform.h"
#include "tests/automation/fake_dispatch.h"

namespace automation {
namespace {

using testsupport::CFakeDispatch;

struct TextCase {
  const char* pszName;
  std::u16string text;
  const char* pszUtf8;  // what UTF-8 must give
};

const TextCase kTexts[] = {
    {"empty", u"", ""},
    {"ASCII", u"Quarterly figures\tattached", "Quarterly figures\tattached"},
    {"Latin letters after ASCII", u"Gr\u00fc\u00dfe, M\u00fcller",
     "Gr\xc3\xbc\xc3\x9f"
     "e, M\xc3\xbcller"},
    {"a letter first", u"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
    {"three-byte characters", u"\u65e5\u672c \u20ac", "\xe6\x97\xa5\xe6\x9c\xac \xe2\x82\xac"},
    {"a surrogate pair", u"a\U0001F600b",
     "a\xf0\x9f\x98\x80"
     "b"},
    {"a lone high surrogate at the end", std::u16string(u"x") + char16_t(0xD83D), "x\xef\xbf\xbd"},
    {"a lone low surrogate", std::u16string(u"x") + char16_t(0xDE00) + u"y", "x\xef\xbf\xbdy"},
    {"a high surrogate before a letter", std::u16string(u"\u00e4") + char16_t(0xD83D) + u"z",
     "\xc3\xa4\xef\xbf\xbdz"},
    {"two high surrogates then a low",
     std::u16string(u"\u00e4") + char16_t(0xD83D) + char16_t(0xD83D) + char16_t(0xDE00),
     "\xc3\xa4\xef\xbf\xbd\xf0\x9f\x98\x80"},
};

class DispatchDriverText : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* psz = std::getenv("LC_ALL");
    m_bHadLcAll = psz != nullptr;
    if (m_bHadLcAll) m_strLcAll = psz;
  }
  void TearDown() override {
    if (m_bHadLcAll) {
      ::setenv("LC_ALL", m_strLcAll.c_str(), 1);
    } else {
      ::unsetenv("LC_ALL");
    }
  }
  static std::string Read(const std::u16string& text) {
    DispatchPtr object = CFakeDispatch::Make();
    CFakeDispatch::Of(object).OnGet(1, Variant::Bstr(text));
    return DispatchDriver(object).GetString(1);
  }
  bool m_bHadLcAll = false;
  std::string m_strLcAll;
};

TEST_F(DispatchDriverText, Utf8TextsAreTheSystemConversion) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ASSERT_EQ(platform::GetAnsiCodePage(), 65001u);
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.pszName);
    std::string expected;
    ASSERT_TRUE(platform::ConvertFromUtf16(0, c.text, expected));
    EXPECT_EQ(expected, c.pszUtf8) << "the case itself";
    EXPECT_EQ(Read(c.text), expected);
  }
}

TEST_F(DispatchDriverText, OtherCodePagesGiveTheSystemConversion) {
  for (const char* pszLocale : {"de_DE.CP1252", "ja_JP.SJIS", "ru_RU.KOI8-R", "C"}) {
    SCOPED_TRACE(pszLocale);
    ::setenv("LC_ALL", pszLocale, 1);
    for (const TextCase& c : kTexts) {
      SCOPED_TRACE(c.pszName);
      std::string expected;
      ASSERT_TRUE(platform::ConvertFromUtf16(0, c.text, expected));
      EXPECT_EQ(Read(c.text), expected);
    }
  }
}

// Texts are copied in blocks of sixteen units and the rest one by one: a character that is not
// ASCII at every place of a text of every length up to three blocks, in UTF-8 and in a
// single-byte code page, gives the system conversion.
TEST_F(DispatchDriverText, EveryPlaceAroundTheBlocksGivesTheSystemConversion) {
  const std::u16string kSpecials[] = {u"\u00e9", u"\u20ac", u"\U0001F600",
                                      std::u16string(1, char16_t(0xD83D)), u"\t\u00fc\u00fc"};
  for (const char* pszLocale : {"C.UTF-8", "de_DE.CP1252"}) {
    SCOPED_TRACE(pszLocale);
    ::setenv("LC_ALL", pszLocale, 1);
    for (std::size_t nLength = 0; nLength <= 48; ++nLength) {
      for (std::size_t nAt = 0; nAt <= nLength; ++nAt) {
        for (const std::u16string& special : kSpecials) {
          std::u16string text(nLength, u'a');
          for (std::size_t i = 0; i < nLength; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
          text.insert(nAt, special);
          std::string expected;
          ASSERT_TRUE(platform::ConvertFromUtf16(0, text, expected));
          std::string actual = "left over from an earlier text";
          ASSERT_TRUE(ConvertToAnsi(text, actual));
          ASSERT_EQ(actual, expected) << "length " << nLength << ", at " << nAt;
        }
      }
    }
  }
}

TEST_F(DispatchDriverText, ALongTextWithLettersEverySoOftenIsTheSystemConversion) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  std::u16string text;
  for (int i = 0; i < 2000; ++i)
    text += i % 17 == 0    ? u'\u00df'
            : i % 101 == 0 ? u'\u65e5'
                           : static_cast<char16_t>(u' ' + i % 90);
  std::string expected;
  ASSERT_TRUE(platform::ConvertFromUtf16(0, text, expected));
  std::string actual;
  ASSERT_TRUE(ConvertToAnsi(text, actual));
  EXPECT_EQ(actual, expected);
  // The reusing form gives the same.
  DispatchPtr object = CFakeDispatch::Make();
  CFakeDispatch::Of(object).OnGet(1, Variant::Bstr(text));
  std::string reused(5000, 'x');
  DispatchDriver(object).GetString(1, reused);
  EXPECT_EQ(reused, expected);
}

}  // namespace
}  // namespace automation
