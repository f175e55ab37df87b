// tests/language/posix/ansi_code_page_test.cpp: POSIX only. The ANSI code page comes from the
// locale's codeset, and code page 0 stands for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "language/language.h"
#include "platform/platform.h"
#include "tests/support/environment.h"

namespace {

// Sets (or, with null, removes) an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* pszName, const char* pszValue) : m_strName(pszName) {
    const char* pszOld = std::getenv(pszName);
    m_bHadOld = pszOld != nullptr;
    if (m_bHadOld) m_strOld = pszOld;
    if (pszValue != nullptr) {
      testsupport::SetEnvironment(pszName, pszValue);
    } else {
      testsupport::UnsetEnvironment(pszName);
    }
  }
  ~ScopedEnv() {
    if (m_bHadOld) {
      testsupport::SetEnvironment(m_strName.c_str(), m_strOld);
    } else {
      testsupport::UnsetEnvironment(m_strName.c_str());
    }
  }

 private:
  std::string m_strName, m_strOld;
  bool m_bHadOld = false;
};

TEST(AnsiCodePage, ComesFromTheLocalesCodeset) {
  struct {
    const char* pszLcAll;
    const char* pszLang;
    unsigned nCodePage;
  } cases[] = {
      {nullptr, nullptr, 1252},
      {nullptr, "C", 1252},
      {nullptr, "POSIX", 1252},
      {nullptr, "de_DE.UTF-8", 65001},
      {nullptr, "de_DE.utf8@euro", 65001},
      {nullptr, "ru_RU.KOI8-R", 20866},
      {nullptr, "zh_CN.GB2312", 936},
      {nullptr, "fr_FR.ISO-8859-15", 28605},
      {nullptr, "xx_XX.NOSUCHSET", 1252},
      {"ja_JP.SJIS", "de_DE.UTF-8", 932},
  };
  ScopedEnv ctype("LC_CTYPE", nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszLang != nullptr ? c.pszLang : "(unset)");
    ScopedEnv all("LC_ALL", c.pszLcAll);
    ScopedEnv lang("LANG", c.pszLang);
    EXPECT_EQ(platform::GetAnsiCodePage(), c.nCodePage);
  }
}

TEST(AnsiCodePage, CodePageZeroIsTheAnsiCodePage) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv ctype("LC_CTYPE", nullptr);
  {
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(language::ToAnsiText(u"\u00e9"), "\xc3\xa9");
    EXPECT_TRUE(language::FromAnsiText("\xc3\xa9") == u"\u00e9");
  }
  ScopedEnv lang("LANG", nullptr);
  EXPECT_EQ(language::ToAnsiText(u"\u00e9"), "\xe9");
  EXPECT_TRUE(language::FromAnsiText("\xe9") == u"\u00e9");
}

// A hold keeps what the code page was when the outermost hold on the thread began; a change of
// the environment shows again once the last hold has ended, and other threads never see a hold.
TEST(AnsiCodePage, AHoldKeepsTheCodePageOfItsThreadUntilTheOutermostHoldEnds) {
  ScopedEnv all("LC_ALL", nullptr);
  ScopedEnv ctype("LC_CTYPE", nullptr);
  ScopedEnv lang("LANG", "de_DE.UTF-8");
  std::string text;
  {
    platform::CAnsiCodePageHold outer;
    ScopedEnv koi("LANG", "ru_RU.KOI8-R");
    EXPECT_EQ(platform::GetAnsiCodePage(), 65001u);
    {
      platform::CAnsiCodePageHold inner;
      EXPECT_EQ(platform::GetAnsiCodePage(), 65001u);
    }
    EXPECT_EQ(platform::GetAnsiCodePage(), 65001u);  // the inner hold's end keeps the outer one
    ASSERT_TRUE(platform::ConvertFromUtf16(0, u"\u0416", text));
    EXPECT_EQ(text, "\xd0\x96");

    unsigned nOtherThread = 0;
    std::thread([&] { nOtherThread = platform::GetAnsiCodePage(); }).join();
    EXPECT_EQ(nOtherThread, 20866u);
  }
  EXPECT_EQ(platform::GetAnsiCodePage(), 65001u);
  {
    ScopedEnv koi("LANG", "ru_RU.KOI8-R");
    EXPECT_EQ(platform::GetAnsiCodePage(), 20866u);  // no hold left: the environment counts again
    ASSERT_TRUE(platform::ConvertFromUtf16(0, u"\u0416", text));
    EXPECT_EQ(text, "\xf6");
    platform::CAnsiCodePageHold hold;
    EXPECT_EQ(platform::GetAnsiCodePage(), 20866u);
  }
}

}  // namespace
