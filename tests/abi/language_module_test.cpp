// tests/abi/language_module_test.cpp: which module files a language code names, as the driver
// and the engine's side both look for them (their loading: tests/language/resource_cache_test).
#include "abi/language_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LanguageModuleKey, LowerCasesTheFirstSevenCharactersWithoutTrailingSpaces) {
  struct {
    const char* pszCode;
    const char* pszKey;
  } cases[] = {
      {"de", "de"},
      {"DEU", "deu"},
      {"De ", "de"},
      {"  ", ""},
      {"", ""},
      {"zh_CN", "zh_cn"},
      {"ABCDEFGH", "abcdefg"},
      {"abcdef  x", "abcdef"},
      {" de", " de"},
      {"D\xc3\x89", "d\xc3\x89"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCode);
    EXPECT_EQ(zv::LanguageModuleKey(c.pszCode), c.pszKey);
  }
  EXPECT_EQ(zv::LanguageModuleKey(nullptr), "");
}

TEST(LanguageModuleFileNames, AreTheKeyThenTheKeyWithoutItsLastCharacter) {
  const std::string suffix = zv::kLanguageModuleSuffix;
  EXPECT_EQ(zv::LanguageModuleFileNames("deu"),
            (std::vector<std::string>{"VOVIZdeu" + suffix, "VOVIZde" + suffix}));
  EXPECT_EQ(zv::LanguageModuleFileNames("de"),
            (std::vector<std::string>{"VOVIZde" + suffix, "VOVIZd" + suffix}));
  EXPECT_EQ(zv::LanguageModuleFileNames("zh_cn-1"),
            (std::vector<std::string>{"VOVIZzh_cn-1" + suffix, "VOVIZzh_cn-" + suffix}));
}

TEST(LanguageModuleFileNames, NoneForAKeyThatCouldNameAnotherFile) {
  for (const char* pszKey :
       {"", " de", "../de", "de/..", "/de", "d.e", "de\\x", "d e", "d\xc3\xa9", "de:x", "de\ty"}) {
    SCOPED_TRACE(pszKey);
    EXPECT_FALSE(zv::IsUsableLanguageKey(pszKey));
    EXPECT_TRUE(zv::LanguageModuleFileNames(pszKey).empty());
  }
  EXPECT_TRUE(zv::IsUsableLanguageKey("zh_cn-1"));
}

TEST(LoadLanguageModule, LoadsNothingForAnUnusableKeyOrAMissingFile) {
  const long nBefore = platform::CountOsCalls();
  EXPECT_EQ(zv::LoadLanguageModule("/", "../de"), nullptr);
  EXPECT_EQ(platform::CountOsCalls(), nBefore) << "an unusable key must reach no file";
  EXPECT_EQ(zv::LoadLanguageModule("/nonexistent-folder/", "de"), nullptr);
  EXPECT_EQ(platform::CountOsCalls(), nBefore + 2) << "both names are tried";
}

}  // namespace
