// tests/platform/text_compare_test.cpp: the text comparison against the orders lstrcmpiA gives
// (the oracle's file), and how POSIX picks the locale and reads the texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/environment.h"
#include "tests/support/text_orders.h"

namespace {

std::string Western(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(testsupport::Utf8To1252(utf8, out)) << utf8;
  return out;
}

int Compare(const std::string& a, const std::string& b, const char* pszLanguage = "en") {
  return platform::CompareTextIgnoringCase(a.c_str(), b.c_str(), 1252, pszLanguage);
}

// Every list of the oracle's file, in code page 1252 under the language of its locale: each text
// compares with the one before it as lstrcmpiA did (so a sort gives lstrcmpiA's order), and
// every comparison is antisymmetric.
TEST(TextCompareTest, EveryListOfTheOracleComesInItsOrder) {
  std::vector<testsupport::CTextOrder> orders = testsupport::ReadTextOrders(ZV_TEXT_ORDERS_FILE);
  ASSERT_GE(orders.size(), 16u) << "the oracle's file is missing: " << ZV_TEXT_ORDERS_FILE;
  std::size_t nPairs = 0;
  for (const testsupport::CTextOrder& order : orders) {
    SCOPED_TRACE(order.strLocale + " " + order.strList);
    std::vector<std::string> texts;
    for (const testsupport::COrderedText& t : order.texts) texts.push_back(Western(t.strUtf8));
    for (std::size_t i = 1; i < texts.size(); ++i, ++nPairs) {
      const char* pszLanguage = order.strLocale.c_str();
      int n = Compare(texts[i - 1], texts[i], pszLanguage);
      int nBack = Compare(texts[i], texts[i - 1], pszLanguage);
      if (order.texts[i].cRelation == '=') {
        EXPECT_EQ(n, 0) << order.texts[i - 1].strUtf8 << " = " << order.texts[i].strUtf8;
      } else {
        EXPECT_LT(n, 0) << order.texts[i - 1].strUtf8 << " < " << order.texts[i].strUtf8;
      }
      EXPECT_EQ(nBack > 0, n < 0) << order.texts[i - 1].strUtf8 << " / " << order.texts[i].strUtf8;
    }
  }
  EXPECT_GT(nPairs, 2000u);
}

// The cases a byte comparison that folds A-Z gets wrong, each as lstrcmpiA answers it.
TEST(TextCompareTest, WordSortCasesOfTheFieldLists) {
  struct Case {
    const char* pszLeft;
    const char* pszRight;
    int nSign;
  };
  const Case kCases[] = {
      {"Änderungsdatum", "Betreff", -1},
      {"Fällig am", "Firmen", -1},
      {"E-Mail: Angezeigter Name", "E-Mail-Adresstyp", -1},
      {"Coal", "Co-op", -1},
      {"Coop", "Co-op", -1},
      {"Cost_Center", "Cost2", -1},
      {"Ölig", "Yomi Last Name", -1},
      {"Ölig", "ölig", 0},
      {"öl", "Ölig", -1},
      {"Größe", "GRÖSSE", 0},
      {"Æble", "aeble", 0},
      {"Œuvre", "œUVRE", 0},
      {"So\u00ADft", "Soft", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.pszLeft) + " / " + c.pszRight);
    int n = Compare(Western(c.pszLeft), Western(c.pszRight));
    EXPECT_EQ((n > 0) - (n < 0), c.nSign);
  }
}

// The order of a whole list, each text read once, is the order a stable sort with the pairwise
// comparison gives: every oracle list reversed and rotated (ties then stand in another order
// than the oracle's, which the sort must keep), with null texts and repeated texts mixed in.
TEST(TextCompareTest, AListIsOrderedAsAStableSortWithTheComparisonOrdersIt) {
  std::vector<testsupport::CTextOrder> orders = testsupport::ReadTextOrders(ZV_TEXT_ORDERS_FILE);
  ASSERT_GE(orders.size(), 16u) << "the oracle's file is missing: " << ZV_TEXT_ORDERS_FILE;
  for (const testsupport::CTextOrder& order : orders) {
    SCOPED_TRACE(order.strLocale + " " + order.strList);
    std::vector<std::string> texts;
    for (auto it = order.texts.rbegin(); it != order.texts.rend(); ++it)
      texts.push_back(Western(it->strUtf8));
    std::rotate(texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(texts.size() / 3),
                texts.end());
    texts.push_back(texts.front());  // an equal text twice: kept in the order given
    std::vector<const char*> list;
    for (const std::string& text : texts) list.push_back(text.c_str());
    list.insert(list.begin() + 1, nullptr);
    list.push_back(nullptr);
    const char* pszLanguage = order.strLocale.c_str();
    std::vector<std::size_t> expected(list.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
      return platform::CompareTextIgnoringCase(list[a], list[b], 1252, pszLanguage) < 0;
    });
    EXPECT_EQ(platform::OrderTextsIgnoringCase(list, 1252, pszLanguage), expected);
  }
  EXPECT_TRUE(platform::OrderTextsIgnoringCase({}, 1252, "en").empty());
}

#ifndef _WIN32
// POSIX only: Windows sorts by the user's locale and reads its code page whatever the driver's
// language is, which the oracle's check covers.

TEST(TextComparePosixTest, TheLanguageChoosesTheLocale) {
  // Swedish puts Ö after Z; German and English keep it with O.
  EXPECT_GT(Compare(Western("Öl"), "Zebra", "sv"), 0);
  EXPECT_LT(Compare(Western("Öl"), "Zebra", "de"), 0);
  EXPECT_LT(Compare(Western("Öl"), "Zebra", "deu"), 0);
  // No language, or one ICU does not know, is English.
  for (const char* pszLanguage : {"", "x", "qq"})
    EXPECT_LT(Compare(Western("Öl"), "Zebra", pszLanguage), 0) << pszLanguage;
}

TEST(TextComparePosixTest, ItemTextsInAUtf8AnsiCodePageAreReadAsUtf8) {
  testsupport::SetEnvironment("LC_ALL", "C.UTF-8");
  // A user field's name from an item (UTF-8) against the driver's own texts (code page 1252).
  const std::string utf8Oil = "\xC3\x96lig (Benutzerdefiniert)";
  EXPECT_LT(platform::CompareTextIgnoringCase(utf8Oil.c_str(), "Yomi", 1252, "de"), 0);
  EXPECT_GT(platform::CompareTextIgnoringCase(utf8Oil.c_str(), "Notizen", 1252, "de"), 0);
  EXPECT_EQ(platform::CompareTextIgnoringCase(
                utf8Oil.c_str(), Western("ölig (Benutzerdefiniert)").c_str(), 1252, "de"),
            0);
  // Under a Western ANSI code page the same bytes are two letters of code page 1252.
  testsupport::SetEnvironment("LC_ALL", "de_DE.CP1252");
  EXPECT_LT(platform::CompareTextIgnoringCase(utf8Oil.c_str(), "B", 1252, "de"), 0);
  testsupport::UnsetEnvironment("LC_ALL");
}
#endif

}  // namespace
