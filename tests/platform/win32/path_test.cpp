// tests/platform/win32/path_test.cpp: Win32 only. The folder part of a path ("\" and "/"
// separate).
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

// DirectoryOf drops the last separator except where that would leave a bare root:
// "C:\profiles.ini" gives "C:\", since "C:" alone means the drive's current folder.
// DirectoryPrefixOf keeps the separator, so a file name can be appended straight to it. Without a
// separator both give empty text.
TEST(DirectoryOf, EndsBeforeTheLastSeparatorAndKeepsTheRootWhileThePrefixEndsWithIt) {
  const struct {
    const char* pszPath;
    const char* pszDirectory;
    const char* pszPrefix;
  } cases[] = {
      {"C:\\stores\\profiles.ini", "C:\\stores", "C:\\stores\\"},
      {"Z:/work/stores/profiles.ini", "Z:/work/stores", "Z:/work/stores/"},
      {"C:\\stores/sub\\profiles.ini", "C:\\stores/sub", "C:\\stores/sub\\"},
      {"C:\\profiles.ini", "C:\\", "C:\\"},
      {"C:/profiles.ini", "C:/", "C:/"},
      {"\\profiles.ini", "\\", "\\"},
      {"\\\\server\\share\\a.pst", "\\\\server\\share", "\\\\server\\share\\"},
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
