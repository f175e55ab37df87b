// tests/language/win32/ansi_code_page_test.cpp: Win32 only. The ANSI code page is the system's
// (GetACP), and code page 0 stands for it in both directions.
#include <gtest/gtest.h>

#include <string>

#include "language/language.h"
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace {

TEST(AnsiCodePage, IsTheSystemsAnsiCodePage) { EXPECT_EQ(platform::GetAnsiCodePage(), ::GetACP()); }

TEST(AnsiCodePage, CodePageZeroIsTheAnsiCodePage) {
  const std::u16string kText = u"Gr\u00f6\u00dfe \u20ac \u4e2d";
  std::string ansi, zero;
  ASSERT_TRUE(platform::ConvertFromUtf16(platform::GetAnsiCodePage(), kText, ansi));
  ASSERT_TRUE(platform::ConvertFromUtf16(0, kText, zero));
  EXPECT_EQ(zero, ansi);
  EXPECT_EQ(language::ToAnsiText(kText), ansi);
  EXPECT_TRUE(language::FromAnsiText(ansi) == [&] {
    std::u16string back;
    EXPECT_TRUE(platform::ConvertToUtf16(platform::GetAnsiCodePage(), ansi, back));
    return back;
  }());
}

}  // namespace
