// abi/language_code_pages.cpp: the language-key table of code pages.
#include "abi/language_code_pages.h"

#include <cstddef>
#include <cstring>

#include "platform/ascii.h"

namespace zv {
namespace {

// One table row. The key lists differ in length and carry no count, so the look-up walks each one
// until its nullptr; a list without that end would be read past its last key.
struct CCodePageKeys {
  unsigned m_nCodePage;
  const char* const* m_ppszKeys;  // null-terminated
};

// Rows and keys in their stored order: a look-up takes the first equal key.
constexpr const char* k936[] = {"ZH_CN", "CN", "SG", nullptr};
constexpr const char* k950[] = {"ZH_TW", "HK", "MO", "TW", nullptr};
constexpr const char* k1252[] = {"DE", "EN", "ES", "FR", "IT", "NL", "PT", "SV", nullptr};
constexpr const char* k932[] = {"JA", "JP", nullptr};
constexpr const char* k949[] = {"KO", "KR", nullptr};
constexpr const char* k28591[] = {"AF", "EU", "FO", "RM", "SQ", "AU", "BZ",   "GB", "IE",
                                  "JM", "NZ", "TT", "US", "ZA", "BO", "CL",   "CO", "CR",
                                  "DO", "EC", "GT", "HN", "MX", "NI", "PA",   "PE", "PR",
                                  "PY", "UY", "VE", "MC", "BR", "AL", nullptr};
constexpr const char* k28592[] = {"CS", "HR", "HU", "PL", "RO",   "SB",
                                  "SK", "SL", "CZ", "SI", nullptr};
constexpr const char* k28593[] = {"MT", nullptr};
constexpr const char* k28594[] = {"ET", "LT", "LV", "EE", nullptr};
constexpr const char* k28595[] = {"BE", "BG", "MK", "RU", "SR", "BY", "SP", nullptr};
constexpr const char* k28596[] = {"AR", "AA", "AE", "BH", "DZ", "EG", "IQ", "JO", "KW",
                                  "LB", "LY", "MA", "OM", "QA", "SA", "SY", "YE", nullptr};
constexpr const char* k28597[] = {"EL", "GR", nullptr};
constexpr const char* k28598[] = {"HE", "JI", "IL", nullptr};
constexpr const char* k28605[] = {"CA", "DA", "FI", "IS", "NO", "DK",
                                  "AT", "CH", "LI", "LU", "SE", nullptr};
// Keys are compared whole, never by prefix: plain "ZH" is found here and gives 65001, while
// "ZH_CN" gives 936 and "ZH_TW" gives 950.
constexpr const char* k65001[] = {"FA", "GD", "HI", "IN", "MS", "SX", "TH",
                                  "TN", "TR", "TS", "UK", "UR", "VI", "XH",
                                  "ZH", "ZU", "PH", "ZW", "KP", "UA", nullptr};

// A key list is searched only if it has a row here, and a key put in two lists would take the code
// page of the earlier row.
constexpr CCodePageKeys kCodePages[] = {
    {936, k936},     {950, k950},     {1252, k1252},   {932, k932},     {949, k949},
    {28591, k28591}, {28592, k28592}, {28593, k28593}, {28594, k28594}, {28595, k28595},
    {28596, k28596}, {28597, k28597}, {28598, k28598}, {28605, k28605}, {65001, k65001},
};

// The longest code a look-up compares: longer codes are cut to this many characters first.
constexpr std::size_t kMaxKeyLength = 7;

}  // namespace

unsigned CodePageOfLanguage(const char* pszCode) {
  if (pszCode == nullptr) return 0;
  // Zero-filled and one longer than the longest key, so the copy below always ends in a NUL
  // without writing one.
  char szKey[kMaxKeyLength + 1] = {};
  for (std::size_t i = 0; i < kMaxKeyLength && pszCode[i] != '\0'; ++i) {
    // The stored keys are upper case and strcmp is exact, so this makes the look-up ignore ASCII
    // case: "zh_cn" becomes "ZH_CN" and gives 936.
    szKey[i] = platform::ascii::ToUpper(pszCode[i]);
  }
  for (const CCodePageKeys& row : kCodePages) {
    for (const char* const* ppszKey = row.m_ppszKeys; *ppszKey != nullptr; ++ppszKey) {
      if (std::strcmp(*ppszKey, szKey) == 0) return row.m_nCodePage;
    }
  }
  // No shorter form of the code is tried: "EN" gives 1252, but "EN_US" equals no key and ends
  // here, as does an empty code.
  return 0;
}

}  // namespace zv
