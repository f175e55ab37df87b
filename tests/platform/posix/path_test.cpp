// tests/platform/posix/path_test.cpp: POSIX only. The folder part of a path ("/" separates).
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(DirectoryOf, EndsBeforeTheLastSeparatorAndKeepsTheRootWhileThePrefixEndsWithIt) {
  const struct {
    const char* pszPath;
    const char* pszDirectory;
    // Prefix plus file name gives the path back, so callers need no separator of their own:
    // "stores/" + "work.json". Without any separator both parts are empty. In "a//b" the cut falls
    // at the second slash, leaving "a/" as directory and "a//" as prefix.
    const char* pszPrefix;
  } cases[] = {
      {"/home/u/.config/zedovova/profiles.ini", "/home/u/.config/zedovova",
       "/home/u/.config/zedovova/"},
      {"stores/work.json", "stores", "stores/"},
      {"/profiles.ini", "/", "/"},
      {"/", "/", "/"},
      {"a//b", "a/", "a//"},
      {"/opt/zv/", "/opt/zv", "/opt/zv/"},
      {"C:\\stores\\profiles.ini", "", ""},  // "\" is a file-name character here
      {"profiles.ini", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszPath);
    EXPECT_EQ(platform::DirectoryOf(c.pszPath), c.pszDirectory);
    EXPECT_EQ(platform::DirectoryPrefixOf(c.pszPath), c.pszPrefix);
  }
}

}  // namespace
