// tests/standin/code_pages_test.cpp: internet code pages and locales to the Windows code page
// of 8-bit texts, and which code pages 8-bit texts can be read in.
#include "standin/code_pages.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePages, InternetCodePagesStandForTheirWindowsFamily) {
  const struct {
    unsigned nInternet;
    unsigned nWindows;
  } cases[] = {
      {50220, 932},  {50221, 932},  {50222, 932},  {51932, 932},  // ISO-2022-JP, EUC-JP
      {50225, 949},  {51949, 949},                                // ISO-2022-KR, EUC-KR
      {52936, 936},  {54936, 936},  {50227, 936},                 // HZ, GB18030, ISO-2022-CN
      {51950, 950},  {50229, 950},                                // EUC-TW, ISO-2022-CN-EXT
      {28591, 1252}, {28605, 1252}, {20127, 1252},                // ISO-8859-1, -15, US-ASCII
      {28592, 1250}, {28595, 1251}, {20866, 1251}, {28597, 1253},
      {28599, 1254}, {1252, 1252},  {932, 932},    {1251, 1251},  // Windows code pages
      {65001, 0},    {1200, 0},     {65000, 0},                   // Unicode says nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nInternet);
    EXPECT_EQ(standin::AnsiCodePageOfInternetCodePage(c.nInternet), c.nWindows);
  }
}

TEST(CodePages, LocalesGiveTheirAnsiCodePage) {
  const struct {
    unsigned nLcid;
    unsigned nCodePage;
  } cases[] = {
      {1041, 932},    {1049, 1251}, {1033, 1252}, {2057, 1252}, {3079, 1252}, {1031, 1252},
      {2052, 936},    {1028, 950},  {3076, 950},  {4100, 936},  {1042, 949},  {1032, 1253},
      {1055, 1254},   {1037, 1255}, {1025, 1256}, {1061, 1257}, {1066, 1258}, {1054, 874},
      {1045, 1250},   {1050, 1250}, {3098, 1251}, {2074, 1250}, {1068, 1254}, {2092, 1251},
      {0x20411, 932},                             // a sort order beside the language
      {1081, 0},      {0, 0},       {0xFFFF, 0},  // Hindi has none; no locale; an unknown one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nLcid);
    EXPECT_EQ(standin::AnsiCodePageOfLocale(c.nLcid), c.nCodePage);
  }
}

TEST(CodePages, OnlyCodePagesThatReadBytesOnTheirOwnServeEightBitTexts) {
  for (unsigned n : {1252u, 932u, 936u, 949u, 950u, 1251u, 874u, 65001u, 28591u, 10000u})
    EXPECT_TRUE(standin::IsEightBitCodePage(n)) << n;
  for (unsigned n : {0u, 1200u, 65000u, 50220u, 50225u, 52936u, 20127u, 12345u, 65535u})
    EXPECT_FALSE(standin::IsEightBitCodePage(n)) << n;
}

}  // namespace
