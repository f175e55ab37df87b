// tests/outlook/session_posix_test.cpp: SplitLocation in double-byte ANSI code pages (POSIX
// takes the ANSI code page from the locale variables; Windows' is the system's own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "outlook/session.h"

namespace outlook {
namespace {

// In a double-byte ANSI code page the second byte of a character may be "@" (0x40): the search
// steps over whole characters. In a single-byte code page the same bytes are two characters.
TEST(SplitLocationTest, StepsOverDoubleByteCharacters) {
  struct Case {
    const char* szLocale;
    const char* szHead;
    const char* szRest;
  };
  // "\x83\x40" is one katakana letter in Shift-JIS, and two characters in code page 1252.
  const Case kCases[] = {
      {"ja_JP.SJIS", "\x83\x40", "Inbox"},
      {"de_DE.CP1252", "\x83", "@Inbox"},
      {"C.UTF-8", "\x83", "@Inbox"},
  };
  const char* pszOld = std::getenv("LC_ALL");
  const std::string old = pszOld != nullptr ? pszOld : "";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.szLocale);
    ::setenv("LC_ALL", c.szLocale, 1);
    std::string head, rest;
    SplitLocation(head, rest, "\x83\x40@Inbox");
    EXPECT_EQ(c.szHead, head);
    EXPECT_EQ(c.szRest, rest);
  }
  if (pszOld != nullptr) {
    ::setenv("LC_ALL", old.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}

}  // namespace
}  // namespace outlook
