// tests/platform/posix/profile_test.cpp: POSIX only. The profile string read from the win.ini
// that $ZEDOVOVA_WININI names.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

class ProfileStringTest : public testsupport::TempDirTest {
 protected:
  // Writes the text to a fresh win.ini, points the environment variable at it, looks the key up
  // and undoes both steps. The default "(default)" occurs in no file text of these tests, so a key
  // that was not found can be told from one whose value is empty.
  std::string Read(const std::string& strText, const char* pszSection = "intl",
                   const char* pszKey = "sLanguage") {
    const std::string strPath = m_tempDir.Path() + "/win.ini";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the lookup below opens it. A named stream would still be holding the text in its
    // buffer.
    std::ofstream(strPath, std::ios::binary) << strText;
    testsupport::SetEnvironment("ZEDOVOVA_WININI", strPath);
    std::string strValue = platform::GetProfileString(pszSection, pszKey, "(default)");
    // The environment belongs to the whole process; left set, the variable would point later tests
    // at a file that is removed on the next line.
    testsupport::UnsetEnvironment("ZEDOVOVA_WININI");
    std::remove(strPath.c_str());
    return strValue;
  }
};

TEST_F(ProfileStringTest, FindsTheKeyOfItsSectionAsWindowsDoes) {
  struct {
    const char* pszWhat;
    const char* pszText;
    const char* pszValue;
  } cases[] = {
      {"plain", "[intl]\nsLanguage=deu\n", "deu"},
      {"names ignore case", "[INTL]\nSLANGUAGE = deu\n", "deu"},
      {"CR line ends and blanks", "  [ intl ] \r\n\tsLanguage =  deu  \r\n", "deu"},
      {"the first key wins", "[intl]\nsLanguage=deu\nsLanguage=fra\n", "deu"},
      {"one pair of quotes goes", "[intl]\nsLanguage=\"de u\"\n", "de u"},
      {"single quotes too", "[intl]\nsLanguage='deu'\n", "deu"},
      {"only a matching pair", "[intl]\nsLanguage=\"deu'\n", "\"deu'"},
      {"an empty value is a value", "[intl]\nsLanguage=\n", ""},
      {"another section's key", "[other]\nsLanguage=deu\n[intl]\nx=1\n", "(default)"},
      {"a key before any section", "sLanguage=deu\n[intl]\n", "(default)"},
      {"text after the header", "[intl] ; note\nsLanguage=deu\n", "deu"},
      // Every ini file of the system takes a header's name to its last "]".
      {"a header's name runs to its last ']'", "[intl]x]\nsLanguage=deu\n", "(default)"},
      {"a header without ']' ends the section", "[intl]\n[broken\nsLanguage=deu\n", "(default)"},
      {"lines without '=' are passed over", "[intl]\nnonsense\nsLanguage=deu\n", "deu"},
      {"comments", "[intl]\n;sLanguage=fra\n#sLanguage=ita\nsLanguage=deu\n", "deu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    EXPECT_EQ(Read(c.pszText), c.pszValue);
  }
}

TEST_F(ProfileStringTest, WithoutAFileOrAKeyTheDefaultComes) {
  // Nothing creates none.ini, so this lookup runs with a path that leads to no file.
  testsupport::SetEnvironment("ZEDOVOVA_WININI", m_tempDir.Path() + "/none.ini");
  EXPECT_EQ(platform::GetProfileString("intl", "sLanguage", "x"), "x");
  testsupport::UnsetEnvironment("ZEDOVOVA_WININI");
  // A null key yields the default even though the section exists and holds a pair.
  EXPECT_EQ(Read("[intl]\nsLanguage=deu\n", "intl", nullptr), "(default)");
  // Counterpart of the table's "[intl]x]" row: the header is found under its full name "intl]x",
  // while plain "intl" gets the default there.
  EXPECT_EQ(Read("[intl]x]\nsLanguage=deu\n", "intl]x"), "deu");
}

}  // namespace
