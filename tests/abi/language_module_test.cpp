// tests/abi/language_module_test.cpp: which module files a language code names, as the driver
// and the engine's side both look for them (their loading: tests/language/resource_cache_test),
// and which of their strings names each folder's table.
#include "abi/language_module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Checks the steps from a language code to a module file, and the separate map from folder item
// types to table name ids. A code is cut down to a key, the key gives two candidate file names,
// and loading tries those names in a folder. A key that fails the usability check gives no names,
// so loading stops before it reaches the file system.
TEST(TableNameIdOfItemType, EachFolderItemTypeThatATableReadsHasItsTableName) {
  const struct {
    std::int32_t nItemType;
    std::uint16_t nNameId;
  } cases[] = {
      {0, 2005},  // mail: "Mail"
      {1, 2001},  // appointment: "Appointment"
      {2, 2002},  // contact: "Contact"
      {3, 2004},  // task: "Task"
      {4, 2003},  // journal: "Journal Entry"
      {5, 0},     // notes have no table
      {6, 0},    {7, 0}, {-1, 0}, {2001, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nItemType);
    EXPECT_EQ(zv::TableNameIdOfItemType(c.nItemType), c.nNameId);
  }
}

// The cut to seven characters comes before the spaces go: "abcdef  x" is cut to "abcdef " and ends
// as "abcdef". Leading spaces stay, and bytes outside ASCII are not lower-cased.
TEST(KeyOfLanguageCode, LowerCasesTheFirstSevenCharactersWithoutTrailingSpaces) {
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
    EXPECT_EQ(zv::KeyOfLanguageCode(c.pszCode), c.pszKey);
  }
  EXPECT_EQ(zv::KeyOfLanguageCode(nullptr), "");
}

TEST(FileNamesOfLanguageKey, AreTheKeyThenTheKeyWithoutItsLastCharacter) {
  const std::string suffix = zv::LanguageModuleSuffix();
  // The vectors are compared whole, so the order counts too: the full key's name has to come
  // first.
  EXPECT_EQ(zv::FileNamesOfLanguageKey("deu"),
            (std::vector<std::string>{"VOVIZdeu" + suffix, "VOVIZde" + suffix}));
  EXPECT_EQ(zv::FileNamesOfLanguageKey("de"),
            (std::vector<std::string>{"VOVIZde" + suffix, "VOVIZd" + suffix}));
  EXPECT_EQ(zv::FileNamesOfLanguageKey("zh_cn-1"),
            (std::vector<std::string>{"VOVIZzh_cn-1" + suffix, "VOVIZzh_cn-" + suffix}));
}

TEST(FileNamesOfLanguageKey, NoneForAKeyThatCouldNameAnotherFile) {
  for (const char* pszKey :
       {"", " de", "../de", "de/..", "/de", "d.e", "de\\x", "d e", "d\xc3\xa9", "de:x", "de\ty"}) {
    SCOPED_TRACE(pszKey);
    EXPECT_FALSE(zv::IsUsableLanguageKey(pszKey));
    EXPECT_TRUE(zv::FileNamesOfLanguageKey(pszKey).empty());
  }
  EXPECT_TRUE(zv::IsUsableLanguageKey("zh_cn-1"));
}

TEST(LoadLanguageModule, LoadsNothingForAnUnusableKeyOrAMissingFile) {
  const long nBefore = platform::CountOsCalls();
  EXPECT_EQ(zv::LoadLanguageModule("/", "../de"), nullptr);
  EXPECT_EQ(platform::CountOsCalls(), nBefore) << "an unusable key must reach no file";
  EXPECT_EQ(zv::LoadLanguageModule("/nonexistent-folder/", "de"), nullptr);
  // Each name costs one counted call, so a difference of 2 shows that the shorter name was tried
  // after the first was not found.
  EXPECT_EQ(platform::CountOsCalls(), nBefore + 2) << "both names are tried";
}

}  // namespace
