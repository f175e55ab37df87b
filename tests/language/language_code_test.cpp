// tests/language/language_code_test.cpp: the profile value, the current language code and the
// conversions for the engine in the code page of that code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "language/language.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes an ini file into the test's temp directory and names it as the profile.
class ProfileTest : public testsupport::TempDirTest {
 protected:
  void WriteProfile(const std::string& text) {
    m_strPath = m_tempDir.Path() + "/win.ini";
    std::ofstream(m_strPath) << text;
    ::setenv("ZEDOVOVA_WININI", m_strPath.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("ZEDOVOVA_WININI");
    if (!m_strPath.empty()) std::remove(m_strPath.c_str());
    testsupport::TempDirTest::TearDown();
  }
  std::string m_strPath;
};

TEST_F(ProfileTest, ReadsTheValueOfTheKeyInItsSection) {
  WriteProfile(
      "; a comment\n"
      "[windows]\n"
      "sLanguage=fr\n"
      "[ Intl ]\n"
      "  iCountry = 49\n"
      "SLANGUAGE = deu\n"
      "sQuoted=\"zh_cn\"\n"
      "sEmpty=\n"
      "[other]\n"
      "sLanguage=it\n");
  EXPECT_EQ(platform::GetProfileString("intl", "sLanguage", "x"), "deu");
  EXPECT_EQ(platform::GetProfileString("INTL", "iCountry", "x"), "49");
  EXPECT_EQ(platform::GetProfileString("intl", "sQuoted", "x"), "zh_cn");
  EXPECT_EQ(platform::GetProfileString("intl", "sEmpty", "x"), "");
  EXPECT_EQ(platform::GetProfileString("intl", "sMissing", "dflt"), "dflt");
  EXPECT_EQ(platform::GetProfileString("nosection", "sLanguage", "dflt"), "dflt");
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
  ::setenv("ZEDOVOVA_WININI", (m_tempDir.Path() + "/absent.ini").c_str(), 1);
  EXPECT_EQ(platform::GetProfileString("intl", "sLanguage", ""), "");
  EXPECT_EQ(platform::GetProfileString("intl", "sLanguage", "en"), "en");
}

TEST_F(ProfileTest, SetLanguageCodeKeepsAtMostFiveCharacters) {
  WriteProfile("[intl]\nsLanguage=it\n");
  ASSERT_TRUE(language::SetLanguageCode("zh_cn"));
  EXPECT_EQ(language::CurrentLanguageCode(), "zh_cn");
  // Six characters or more: ignored, nothing changes.
  EXPECT_FALSE(language::SetLanguageCode("zh_cnx"));
  EXPECT_EQ(language::CurrentLanguageCode(), "zh_cn");
  // Empty (or null) takes the profile's value again; a long profile value is cut to 5.
  ASSERT_TRUE(language::SetLanguageCode(""));
  EXPECT_EQ(language::CurrentLanguageCode(), "it");
  WriteProfile("[intl]\nsLanguage=abcdefgh\n");
  ASSERT_TRUE(language::SetLanguageCode(nullptr));
  EXPECT_EQ(language::CurrentLanguageCode(), "abcde");
}

TEST(EngineText, UsesTheCodePageOfTheCurrentLanguage) {
  ::setenv("LANG", "C", 1);
  struct {
    const char* pszCode;
    unsigned nCodePage;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {"zh_cn", 936, u"\u4e2d", "\xd6\xd0"}, {"ZH_TW", 950, u"\u4e2d", "\xa4\xa4"},
      {"xx", 0, u"\u20ac", "\x80"},  // code page 0: the ANSI code page (1252 for "C")
      {"CA", 28605, u"\u20ac", "\xa4"},      {"SV", 1252, u"\u20ac", "\x80"},
      {"ru", 28595, u"\u0416", "\xb6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCode);
    ASSERT_TRUE(language::SetLanguageCode(c.pszCode));
    EXPECT_EQ(language::CurrentCodePage(), c.nCodePage);
    EXPECT_EQ(language::ToEngineText(c.text), c.bytes);
    EXPECT_TRUE(language::FromEngineText(c.bytes) == c.text);
  }
  // A code of 6 characters is ignored: the code page stays that of "ru".
  EXPECT_FALSE(language::SetLanguageCode("zh_cn1"));
  EXPECT_EQ(language::CurrentCodePage(), 28595u);
  ::unsetenv("LANG");
}

}  // namespace
