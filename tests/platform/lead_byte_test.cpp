// tests/platform/lead_byte_test.cpp: the lead bytes of the double-byte code pages, one table for
// both platforms (Windows answers from its own code-page tables).
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

TEST(IsLeadByte, TheDoubleByteCodePagesAndNoOthers) {
  struct {
    unsigned nCodePage;
    unsigned char c;
    bool bLead;
  } cases[] = {
      // Shift-JIS: 0x81-0x9F and 0xE0-0xFC; 0xA1-0xDF are single-byte katakana.
      {932, 0x40, false},
      {932, 0x80, false},
      {932, 0x81, true},
      {932, 0x9F, true},
      {932, 0xA0, false},
      {932, 0xDF, false},
      {932, 0xE0, true},
      {932, 0xFC, true},
      {932, 0xFD, false},
      // GBK, Unified Hangul, Big5: 0x81-0xFE.
      {936, 0x80, false},
      {936, 0x81, true},
      {936, 0xFE, true},
      {936, 0xFF, false},
      {949, 0x80, false},
      {949, 0x81, true},
      {949, 0xFE, true},
      {949, 0xFF, false},
      {950, 0x80, false},
      {950, 0x81, true},
      {950, 0xFE, true},
      {950, 0xFF, false},
      // Johab: 0x84-0xD3, 0xD8-0xDE, 0xE0-0xF9.
      {1361, 0x40, false},
      {1361, 0x83, false},
      {1361, 0x84, true},
      {1361, 0xD3, true},
      {1361, 0xD4, false},
      {1361, 0xD7, false},
      {1361, 0xD8, true},
      {1361, 0xDE, true},
      {1361, 0xDF, false},
      {1361, 0xE0, true},
      {1361, 0xF9, true},
      {1361, 0xFA, false},
      // Single-byte code pages and UTF-8 have none.
      {1252, 0x81, false},
      {1252, 0xE0, false},
      {1251, 0xC0, false},
      {65001, 0xC3, false},
      {65001, 0xE3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("code page " + std::to_string(c.nCodePage) + ", byte " + std::to_string(c.c));
    EXPECT_EQ(platform::IsLeadByte(c.nCodePage, c.c), c.bLead);
  }
}

TEST(IsLeadByte, CodePageZeroIsTheAnsiCodePage) {
  const unsigned nAnsi = platform::GetAnsiCodePage();
  for (int n = 0; n < 256; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(platform::IsLeadByte(0, static_cast<unsigned char>(n)),
              platform::IsLeadByte(nAnsi, static_cast<unsigned char>(n)));
  }
}

}  // namespace
