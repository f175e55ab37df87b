// tests/abi/language_code_pages_test.cpp: the code page of the driver's texts for each language
// code.
#include "abi/language_code_pages.h"

#include <gtest/gtest.h>

namespace {

// Looks up language codes with CodePageOfLanguage and compares the numbers it gives. Upper and
// lower case are equal, but the whole code has to match: ZH gives 65001, while ZH_ and ZH_CNX give
// 0.
TEST(CodePageOfLanguage, FollowsTheKeyTableInItsStoredOrder) {
  struct {
    const char* pszCode;
    unsigned nCodePage;
  } cases[] = {
      {"ZH_CN", 936},
      {"zh_cn", 936},
      {"SG", 936},
      {"ZH_TW", 950},
      {"tw", 950},
      {"DE", 1252},
      {"sv", 1252},
      {"JA", 932},
      {"KR", 949},
      {"AF", 28591},
      {"CR", 28591},
      {"AL", 28591},
      {"CS", 28592},
      {"SI", 28592},
      {"MT", 28593},
      {"EE", 28594},
      {"RU", 28595},
      {"SP", 28595},
      {"AR", 28596},
      {"YE", 28596},
      {"GR", 28597},
      {"IL", 28598},
      {"CA", 28605},
      {"SE", 28605},
      {"FA", 65001},
      {"UA", 65001},
      {"ZH", 65001},
      // No equal key: the ANSI code page.
      {"xx", 0},
      {"", 0},
      {"ZH_", 0},
      {"ZH_CNX", 0},
      {"D", 0},
      {"DEU", 0},
      {"de ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCode);
    EXPECT_EQ(zv::CodePageOfLanguage(c.pszCode), c.nCodePage);
  }
  // A null code is answered with 0, just like a code without an equal key, so both lead to the
  // ANSI code page.
  EXPECT_EQ(zv::CodePageOfLanguage(nullptr), 0u);
}

}  // namespace
