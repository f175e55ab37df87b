// standin/code_pages.cpp: internet code pages and locales to the Windows code page of 8-bit texts.
#include "standin/code_pages.h"

#include <iconv.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "standin/mapi_props.h"

namespace standin {

unsigned AnsiCodePageOfInternetCodePage(unsigned nCodePage) noexcept {
  switch (nCodePage) {
    case 1200:   // UTF-16
    case 1201:   // UTF-16BE
    case 12000:  // UTF-32
    case 12001:  // UTF-32BE
    case 65000:  // UTF-7
    case 65001:  // UTF-8
      return 0;
    case 20127:  // US-ASCII
    case 28591:  // ISO-8859-1
    case 28605:  // ISO-8859-15
      return 1252;
    case 28592:  // ISO-8859-2
      return 1250;
    case 28594:  // ISO-8859-4
    case 28603:  // ISO-8859-13
      return 1257;
    case 28595:  // ISO-8859-5
    case 20866:  // KOI8-R
    case 21866:  // KOI8-U
      return 1251;
    case 28596:  // ISO-8859-6
    case 708:    // ASMO-708
      return 1256;
    case 28597:  // ISO-8859-7
      return 1253;
    case 28598:  // ISO-8859-8
    case 38598:  // ISO-8859-8-I
      return 1255;
    case 28599:  // ISO-8859-9
      return 1254;
    case 28601:  // ISO-8859-11
      return 874;
    case 50220:  // ISO-2022-JP
    case 50221:  // csISO2022JP
    case 50222:  // ISO-2022-JP with single-byte katakana
    case 51932:  // EUC-JP
    case 20932:  // EUC-JP (JIS X 0208-1990 and 0212-1990)
      return 932;
    case 50225:  // ISO-2022-KR
    case 51949:  // EUC-KR
      return 949;
    case 50227:  // ISO-2022-CN, simplified
    case 51936:  // EUC-CN
    case 52936:  // HZ-GB-2312
    case 20936:  // GB2312-80
    case 54936:  // GB18030
      return 936;
    case 50229:  // ISO-2022-CN, traditional
    case 51950:  // EUC-TW
    case 20000:  // CNS
      return 950;
    default:
      return nCodePage;
  }
}

unsigned AnsiCodePageOfLocale(unsigned nLcid) noexcept {
  const unsigned nLanguage = nLcid & 0xFFFF;
  const unsigned nPrimary = nLanguage & 0x3FF;
  const unsigned nSub = nLanguage >> 10;
  switch (nPrimary) {
    case 0x04:  // Chinese: Taiwan, Hong Kong, Macao and traditional script, else simplified
      return nSub == 0x01 || nSub == 0x03 || nSub == 0x05 || nSub == 0x1F ? 950 : 936;
    case 0x1A:  // Croatian, Serbian and Bosnian: Cyrillic or Latin by sublanguage
      return nSub == 0x03 || nSub == 0x07 || nSub == 0x08 || nSub == 0x0A || nSub == 0x0C ? 1251
                                                                                          : 1250;
    case 0x2C:  // Azerbaijani
    case 0x43:  // Uzbek
      return nSub == 0x02 ? 1251 : 1254;
    case 0x50:  // Mongolian: Cyrillic; the traditional script has no ANSI code page
      return nSub == 0x01 ? 1251 : 0;
    default:
      break;
  }
  static const struct {
    std::uint16_t m_nPrimary;
    std::uint16_t m_nCodePage;
  } kLanguages[] = {
      {0x01, 1256}, {0x02, 1251}, {0x03, 1252}, {0x05, 1250}, {0x06, 1252}, {0x07, 1252},
      {0x08, 1253}, {0x09, 1252}, {0x0A, 1252}, {0x0B, 1252}, {0x0C, 1252}, {0x0D, 1255},
      {0x0E, 1250}, {0x0F, 1252}, {0x10, 1252}, {0x11, 932},  {0x12, 949},  {0x13, 1252},
      {0x14, 1252}, {0x15, 1250}, {0x16, 1252}, {0x17, 1252}, {0x18, 1250}, {0x19, 1251},
      {0x1B, 1250}, {0x1C, 1250}, {0x1D, 1252}, {0x1E, 874},  {0x1F, 1254}, {0x20, 1256},
      {0x21, 1252}, {0x22, 1251}, {0x23, 1251}, {0x24, 1250}, {0x25, 1257}, {0x26, 1257},
      {0x27, 1257}, {0x28, 1251}, {0x29, 1256}, {0x2A, 1258}, {0x2D, 1252}, {0x2E, 1252},
      {0x2F, 1251}, {0x32, 1252}, {0x34, 1252}, {0x35, 1252}, {0x36, 1252}, {0x38, 1252},
      {0x3B, 1252}, {0x3C, 1252}, {0x3E, 1252}, {0x3F, 1251}, {0x40, 1251}, {0x41, 1252},
      {0x42, 1250}, {0x44, 1251}, {0x52, 1252}, {0x56, 1252}, {0x62, 1252}, {0x64, 1252},
      {0x6A, 1252}, {0x6C, 1252}, {0x6D, 1251}, {0x6E, 1252}, {0x6F, 1252}, {0x70, 1252},
      {0x7A, 1252}, {0x7C, 1252}, {0x7E, 1252}, {0x80, 1256}, {0x82, 1252}, {0x83, 1252},
      {0x84, 1252}, {0x85, 1251}, {0x86, 1252}, {0x87, 1252}, {0x88, 1252}, {0x8C, 1256},
      {0x91, 1252}, {0x92, 1256},
  };
  for (const auto& language : kLanguages) {
    if (language.m_nPrimary == nPrimary) return language.m_nCodePage;
  }
  return 0;
}

bool IsEightBitCodePage(unsigned nCodePage) {
  switch (nCodePage) {
    case 0:
    case 1200:
    case 1201:
    case 12000:
    case 12001:
    case 65000:
    case 20127:
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 52936:
      return false;
    default:
      break;
  }
  // Opening a converter looks its charset up among the conversion modules: each answer is kept.
  static std::mutex s_mutex;
  static std::map<unsigned, bool> s_known;
  std::lock_guard<std::mutex> lock(s_mutex);
  const auto it = s_known.find(nCodePage);
  if (it != s_known.end()) return it->second;
  iconv_t cd = ::iconv_open("UTF-8", CharsetOfCodePage(nCodePage).c_str());
  const bool bKnown = cd != reinterpret_cast<iconv_t>(-1);
  if (bKnown) ::iconv_close(cd);
  if (s_known.size() < 4096) s_known.emplace(nCodePage, bKnown);
  return bKnown;
}

}  // namespace standin
