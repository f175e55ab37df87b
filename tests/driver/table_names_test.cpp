// tests/driver/table_names_test.cpp: table names from locations and the LIKE matcher.
#include "driver/table_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TableNameOfLocation, TheLastLevelOfTheLocation) {
  struct {
    const char* pszLocation;
    const char* pszName;
  } cases[] = {
      {"Personal Folders@Inbox@Projects", "Projects"},
      {"Inbox", "Inbox"},
      {"Personal Folders@", ""},
      {"", ""},
      {"@", ""},
      {"A@B@", ""},
      {"@Lead", "Lead"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszLocation);
    EXPECT_EQ(zv::TableNameOfLocation(c.pszLocation, 255), c.pszName);
  }
}

TEST(TableNameOfLocation, AnAtThatEndsADoubleByteCharacterIsNoSeparator) {
  struct {
    unsigned nCodePage;
    const char* pszLocation;
    const char* pszName;
  } cases[] = {
      {932, "Store@\x83\x40", "\x83\x40"},         // Shift-JIS: a katakana letter
      {932, "Store@Folder\xD9@Name", "Name"},      // 0xD9 is a character of its own
      {936, "Store@\x81\x40x", "\x81\x40x"},       // GBK
      {1252, "Store@\x83@Name", "Name"},           // no lead bytes in 1252
      {65001, "Store@\xE3\x81\x82@Name", "Name"},  // UTF-8 never has an ASCII trail
      // Johab (1361): a trail byte may be "@", which cuts the table name no more than the folder
      // walk cuts the location there.
      {1361, "Store@Folder\xD9\x40Name", "Folder\xD9\x40Name"},
      {1361, "Store@\xD9\x40", "\xD9\x40"},
      {1361, "Store@\xD4@Name", "Name"},  // 0xD4 leads nothing in Johab
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nCodePage) + ": " + c.pszLocation);
    EXPECT_EQ(zv::TableNameOfLocation(c.pszLocation, 255, c.nCodePage), c.pszName);
  }
}

TEST(TableNameOfLocation, ReadsNoFurtherThanTheFieldWhenItLacksItsNul) {
  char field[255];
  std::memset(field, 'x', sizeof field);
  field[10] = '@';
  std::string name = zv::TableNameOfLocation(field, sizeof field);
  EXPECT_EQ(name, std::string(244, 'x'));
}

TEST(TableNameOfLocation, ALongLastLevelIsCutTo512Bytes) {
  std::string location = "Store@" + std::string(600, 'p');
  EXPECT_EQ(zv::TableNameOfLocation(location.c_str(), location.size() + 1), std::string(512, 'p'));
}

struct PatternCase {
  const char* pszName;
  const char* pszPattern;
  bool bMatch;
};

const PatternCase kPatterns[] = {
    {"Projects", "proj%", true},
    {"Projects", "PROJECTS", true},
    {"Inbox", "_nbox", true},
    {"Inbox", "__box", true},
    {"Inbox", "_box", false},
    {"", "%", true},
    {"anything", "%", true},
    {"anything", "%%%", true},
    {"a%xb", "a%b", true},
    {"ab", "a%b", true},
    {"axxbxxb", "a%b", true},
    {"axxbxxc", "a%b", false},
    {"Inbox", "Inbo", false},
    {"Inbo", "Inbox", false},
    {"Inbox", "in%x%", true},
    {"abcabd", "%abd", true},
    {"abcab", "%ab_d", false},
    {"a_b", "a_b", true},
    {"", "_", false},
    {"Calendar", "c%l%d%r", true},
    {"Calendar", "c%l%d%z", false},
};

TEST(MatchesNamePattern, LikeRules) {
  for (const PatternCase& c : kPatterns) {
    SCOPED_TRACE(std::string(c.pszName) + " LIKE " + c.pszPattern);
    EXPECT_EQ(zv::MatchesNamePattern(c.pszName, c.pszPattern), c.bMatch);
  }
}

TEST(MatchesNamePattern, AHostilePatternStaysCheap) {
  // Many '%' against a long near-miss: backtracking into every '%' would never finish.
  std::string name(512, 'a');
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "%a";
  pattern += "%b";
  EXPECT_FALSE(zv::MatchesNamePattern(name, pattern));
}

}  // namespace
