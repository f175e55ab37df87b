// standin/code_pages.h: which Windows code page a message's 8-bit (PT_STRING8) texts are in.
#pragma once

namespace standin {

// The code page of a store's 8-bit texts when its profile names none.
constexpr unsigned kDefaultStoreCodePage = 1252;

// The Windows (ANSI) code page that a message of internet code page `nCodePage`
// (PidTagInternetCodepage) keeps its 8-bit texts in: the code page of its family (50220
// ISO-2022-JP and 51932 EUC-JP give 932, 50225 ISO-2022-KR 949, 52936 HZ 936, 28591 ISO-8859-1
// 1252, 20866 KOI8-R 1251, ...), a Windows code page itself; 0 for the Unicode encodings, which
// say nothing of the message's 8-bit texts.
unsigned AnsiCodePageOfInternetCodePage(unsigned nCodePage) noexcept;

// The ANSI code page of Windows locale `nLcid` (PidTagMessageLocaleId): 1041 Japanese gives 932,
// 1049 Russian 1251, 2052 Chinese (PRC) 936, 1028 Chinese (Taiwan) 950, ...; 0 for a locale
// that has none (scripts Windows writes in Unicode only) or that is not known.
unsigned AnsiCodePageOfLocale(unsigned nLcid) noexcept;

// Whether 8-bit texts can be read in code page `nCodePage`: one the stand-in has a converter
// for that reads bytes on their own, neither a 7-bit encoding that shifts between character
// sets (ISO-2022-*, HZ, UTF-7) nor a 16- or 32-bit one.
bool IsEightBitCodePage(unsigned nCodePage);

}  // namespace standin
