// platform/posix/text_compare.cpp: POSIX only. Text comparison ignoring case in the system's word
// sort, through ICU's collator for the language's locale with a tailoring of ours.
#include <dlfcn.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/exception.h"
#include "platform/platform.h"
#include "platform/posix/charsets.h"

namespace platform {
namespace {

constexpr unsigned kUtf8 = 65001;

// Where the word sort of the Western code page differs from ICU's root order, in ICU's rule
// syntax, each rule checked against lstrcmpiA for every character of code page 1252. A locale's
// own rules come after these and win for the letters they name, as the system's locale
// exceptions do.
//  - signs and punctuation in the system's order, all before the digits (non-breaking space
//    after space, the modifier circumflex the same as '^');
//  - the vulgar fractions between 0 and 1; superscript digits accented digits;
//  - ª and º between the plain letter and its first accent, ƒ an accented f, å after ã;
//  - æ, œ, ß and þ the same as ae, oe, ss and th; ™ a letter of its own after t.
constexpr char16_t kWordSortRules[] =
    u"&[before 1]0 < ' ' < \u00A0 < \\! < \\\" < \\# < \\$ < \\% < \\& < \\( < \\)"
    u" < \\* < \\, < \\. < \\/ < \\: < \\; < \\? < \\@ < \\[ < \\\\ < \\]"
    u" < \\^ = \u02C6 < \\_ < \\` < \\{ < \\| < \\} < \\~ < \u00A1 < \u00A6 < \u00A8"
    u" < \u00AF < \u00B4 < \u00B8 < \u00BF < \u02DC < \u2018 < \u2019 < \u201A"
    u" < \u201C < \u201D < \u201E < \u2039 < \u203A < \u00A2 < \u00A3 < \u00A4"
    u" < \u00A5 < \u20AC < \\+ < \\< < \\= < \\> < \u00B1 < \u00AB < \u00BB < \u00D7"
    u" < \u00F7 < \u00A7 < \u00A9 < \u00AC < \u00AE < \u00B0 < \u00B5 < \u00B6"
    u" < \u00B7 < \u2026 < \u2020 < \u2021 < \u2022 < \u2030"
    u" &[before 1]1 < \u00BC < \u00BD < \u00BE"
    u" &1 << \u00B9 &2 << \u00B2 &3 << \u00B3"
    u" &[before 2]\u00E1 << \u00AA &[before 2]\u00F3 << \u00BA &f << \u0192"
    u" &\u00E3 << \u00E5 <<< \u00C5"
    u" &ae <<< \u00E6 <<< \u00C6 &oe <<< \u0153 <<< \u0152 &ss <<< \u00DF"
    u" &th <<< \u00FE <<< \u00DE"
    u" &[before 1]u < \u2122 ";

// The characters that the word sort leaves out of the comparison and uses only to break a tie,
// by their order there (0: any other character). The soft hyphen needs no entry: ICU ignores it
// at every level, as the system does.
int SpecialRank(char16_t c) noexcept {
  switch (c) {
    case u'\'':
      return 1;
    case u'-':
      return 2;
    case u'\u2013':  // en dash
      return 3;
    case u'\u2014':  // em dash
      return 4;
    default:
      return 0;
  }
}

struct CCollatorCloser {
  void operator()(UCollator* p) const noexcept { ucol_close(p); }
};
using CollatorPtr = std::unique_ptr<UCollator, CCollatorCloser>;

struct CConverterCloser {
  void operator()(UConverter* p) const noexcept { ucnv_close(p); }
};
using ConverterPtr = std::unique_ptr<UConverter, CConverterCloser>;

struct CElementsCloser {
  void operator()(UCollationElements* p) const noexcept { ucol_closeElements(p); }
};
using ElementsPtr = std::unique_ptr<UCollationElements, CElementsCloser>;

bool IsAsciiLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// ICU's locale for a language code: its first two letters in lower case (a three-letter code
// such as "deu" names the same language, as the language modules take it), and a region after
// '_' or '-' ("zh_tw") in upper case. English for a code without two letters.
std::string LocaleOf(const char* pszLanguage) {
  const char* p = pszLanguage != nullptr ? pszLanguage : "";
  std::string locale;
  for (; IsAsciiLetter(*p) && locale.size() < 2; ++p) locale.push_back(ascii::ToLower(*p));
  if (locale.size() < 2) return "en";
  while (IsAsciiLetter(*p)) ++p;
  if (*p == '_' || *p == '-') {
    std::string region;
    for (++p; IsAsciiLetter(*p) && region.size() < 3; ++p) region.push_back(ascii::ToUpper(*p));
    if (!region.empty()) locale += "_" + region;
  }
  return locale;
}

// ICU keeps its root data and caches in statics of its own, which only u_cleanup frees, and that
// would take them from every other user of ICU in the process. Unloaded with the driver, ICU
// would lose them without freeing them: its libraries stay loaded for the process instead.
void KeepIcuLoaded() noexcept {
  static const bool bKept = [] {
    for (void* pSymbol :
         {reinterpret_cast<void*>(&ucol_open), reinterpret_cast<void*>(&ucnv_open)}) {
      Dl_info info{};
      if (::dladdr(pSymbol, &info) != 0 && info.dli_fname != nullptr)
        (void)::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
    return true;
  }();
  (void)bKept;
}

CollatorPtr OpenRules(const std::u16string& rules, UErrorCode& status) {
  UParseError parseError{};
  status = U_ZERO_ERROR;
  CollatorPtr pCollator(ucol_openRules(rules.data(), static_cast<int32_t>(rules.size()),
                                       UCOL_DEFAULT, UCOL_SECONDARY, &parseError, &status));
  if (U_FAILURE(status)) pCollator.reset();
  return pCollator;
}

// The word sort for `locale`: our rules, then the locale's own. Secondary strength ignores case
// and keeps accents.
CollatorPtr MakeCollator(const std::string& locale) {
  KeepIcuLoaded();
  std::u16string rules = kWordSortRules;
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr pLocale(ucol_open(locale.c_str(), &status));
  if (U_SUCCESS(status) && pLocale != nullptr) {
    int32_t nLength = 0;
    const UChar* pRules = ucol_getRules(pLocale.get(), &nLength);
    if (pRules != nullptr) rules.append(pRules, static_cast<std::size_t>(nLength));
  }
  CollatorPtr pCollator = OpenRules(rules, status);
  // A locale whose rules do not combine with ours still sorts as the Western table does.
  if (pCollator == nullptr) pCollator = OpenRules(kWordSortRules, status);
  if (pCollator == nullptr) {
    throw CException(std::string("The order of texts cannot be set up (") + u_errorName(status) +
                     ").");
  }
  return pCollator;
}

// This thread's collator for `locale`, made on first use (collators are not shared between
// threads).
UCollator& CollatorFor(const std::string& locale) {
  thread_local std::map<std::string, CollatorPtr> t_collators;
  auto it = t_collators.find(locale);
  if (it == t_collators.end()) it = t_collators.emplace(locale, MakeCollator(locale)).first;
  return *it->second;
}

// This thread's converter from code page `nCodePage`, or null when ICU has none for it.
UConverter* ConverterFor(unsigned nCodePage) {
  thread_local std::map<unsigned, ConverterPtr> t_converters;
  auto it = t_converters.find(nCodePage);
  if (it == t_converters.end()) {
    ConverterPtr pConverter;
    if (const char* pszCharset = detail::CharsetOfCodePage(nCodePage)) {
      KeepIcuLoaded();
      UErrorCode status = U_ZERO_ERROR;
      pConverter.reset(ucnv_open(pszCharset, &status));
      if (U_FAILURE(status)) pConverter.reset();
    }
    it = t_converters.emplace(nCodePage, std::move(pConverter)).first;
  }
  return it->second.get();
}

// Whether `psz` is well-formed UTF-8 with at least one character outside ASCII.
bool IsUtf8Beyond7Bits(const char* psz) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(psz);
  bool bBeyond = false;
  while (*p != 0) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    std::size_t nTrail = 0;
    std::uint32_t nMin = 0;
    if (*p >= 0xC2 && *p <= 0xDF) {
      nTrail = 1;
      nMin = 0x80;
    } else if (*p >= 0xE0 && *p <= 0xEF) {
      nTrail = 2;
      nMin = 0x800;
    } else if (*p >= 0xF0 && *p <= 0xF4) {
      nTrail = 3;
      nMin = 0x10000;
    } else {
      return false;
    }
    std::uint32_t n = *p & (0x3F >> nTrail);
    for (std::size_t k = 1; k <= nTrail; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      n = (n << 6) | (p[k] & 0x3F);
    }
    if (n < nMin || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return false;
    p += nTrail + 1;
    bBeyond = true;
  }
  return bBeyond;
}

// `psz` read in code page `nCodePage` (0: the ANSI code page). Item texts come in the ANSI code
// page and the driver's own texts in the language's; where the two differ and the ANSI one is
// UTF-8, a text that is well-formed UTF-8 is an item's (a text of a Western code page with
// letters beyond ASCII almost never is). A code page ICU cannot read gives each byte as the
// character of that number.
std::u16string Decode(const char* psz, unsigned nCodePage) {
  const std::size_t nBytes = std::strlen(psz);
  std::u16string text;
  bool bAscii = true;
  for (std::size_t i = 0; i < nBytes && bAscii; ++i)
    bAscii = static_cast<unsigned char>(psz[i]) < 0x80;
  if (bAscii) return std::u16string(psz, psz + nBytes);
  const unsigned nAnsi = GetAnsiCodePage();
  if (nCodePage == 0) nCodePage = nAnsi;
  if (nCodePage != kUtf8 && nAnsi == kUtf8 && IsUtf8Beyond7Bits(psz)) nCodePage = kUtf8;
  if (UConverter* pConverter = ConverterFor(nCodePage)) {
    // No code page gives more UTF-16 units than it has bytes.
    text.resize(nBytes + 1);
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(pConverter);
    int32_t n = ucnv_toUChars(pConverter, text.data(), static_cast<int32_t>(text.size()), psz,
                              static_cast<int32_t>(nBytes), &status);
    if (U_SUCCESS(status)) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
  }
  text.assign(reinterpret_cast<const unsigned char*>(psz),
              reinterpret_cast<const unsigned char*>(psz) + nBytes);
  return text;
}

// A text without its word-sort characters, and where each of them stood.
struct CWordSortText {
  std::u16string stripped;
  struct CSpecial {
    std::size_t nAt;  // length of `stripped` in front of it
    int nRank;        // its SpecialRank
  };
  std::vector<CSpecial> specials;
};

CWordSortText Split(const std::u16string& text) {
  CWordSortText out;
  out.stripped.reserve(text.size());
  for (char16_t c : text) {
    int nRank = SpecialRank(c);
    if (nRank != 0) {
      out.specials.push_back({out.stripped.size(), nRank});
    } else {
      out.stripped.push_back(c);
    }
  }
  return out;
}

// The number of collation elements with a primary weight among the first `nUnits` units of
// `text`: the place of a word-sort character. Two texts that tie have the same primaries, so
// counting elements (a long primary takes two) orders places as counting weights would.
std::int32_t PrimariesBefore(UCollator& collator, const std::u16string& text, std::size_t nUnits) {
  UErrorCode status = U_ZERO_ERROR;
  ElementsPtr pElements(
      ucol_openElements(&collator, text.data(), static_cast<int32_t>(nUnits), &status));
  if (U_FAILURE(status) || pElements == nullptr) return static_cast<std::int32_t>(nUnits);
  std::int32_t nCount = 0;
  for (;;) {
    int32_t nElement = ucol_next(pElements.get(), &status);
    if (U_FAILURE(status) || nElement == UCOL_NULLORDER) break;
    if (ucol_primaryOrder(nElement) != 0) ++nCount;
  }
  return nCount;
}

// The tie-break of two texts whose other weights are equal: their word-sort characters in
// turn, one that stands further back first, then by rank; fewer of them first.
int CompareSpecials(UCollator& collator, const CWordSortText& a, const CWordSortText& b) {
  for (std::size_t i = 0;; ++i) {
    const bool bEndA = i == a.specials.size();
    const bool bEndB = i == b.specials.size();
    if (bEndA || bEndB) return bEndA == bEndB ? 0 : (bEndA ? -1 : 1);
    const auto& sa = a.specials[i];
    const auto& sb = b.specials[i];
    std::int32_t nPlaceA = PrimariesBefore(collator, a.stripped, sa.nAt);
    std::int32_t nPlaceB = PrimariesBefore(collator, b.stripped, sb.nAt);
    if (nPlaceA != nPlaceB) return nPlaceA > nPlaceB ? -1 : 1;
    if (sa.nRank != sb.nRank) return sa.nRank < sb.nRank ? -1 : 1;
  }
}

// Two texts split for the word sort: the collator's order of what is left, then their word-sort
// characters.
int CompareSplit(UCollator& collator, const CWordSortText& a, const CWordSortText& b) {
  const UCollationResult nResult =
      ucol_strcoll(&collator, a.stripped.data(), static_cast<int32_t>(a.stripped.size()),
                   b.stripped.data(), static_cast<int32_t>(b.stripped.size()));
  if (nResult != UCOL_EQUAL) return nResult == UCOL_LESS ? -1 : 1;
  return CompareSpecials(collator, a, b);
}

}  // namespace

int CompareTextIgnoringCase(const char* pszLeft, const char* pszRight, unsigned nCodePage,
                            const char* pszLanguage) {
  if (pszLeft == nullptr || pszRight == nullptr)
    return pszLeft == pszRight ? 0 : (pszLeft == nullptr ? -1 : 1);
  UCollator& collator = CollatorFor(LocaleOf(pszLanguage));
  return CompareSplit(collator, Split(Decode(pszLeft, nCodePage)),
                      Split(Decode(pszRight, nCodePage)));
}

std::vector<std::size_t> OrderTextsIgnoringCase(const std::vector<const char*>& texts,
                                                unsigned nCodePage, const char* pszLanguage) {
  UCollator& collator = CollatorFor(LocaleOf(pszLanguage));
  // A sort key compares as ucol_strcoll compares the texts it was made of.
  struct CKeyed {
    CWordSortText text;
    std::vector<std::uint8_t> key;
  };
  std::vector<CKeyed> keyed(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == nullptr) continue;
    CKeyed& k = keyed[i];
    k.text = Split(Decode(texts[i], nCodePage));
    const auto* pText = k.text.stripped.data();
    const auto nLength = static_cast<int32_t>(k.text.stripped.size());
    k.key.resize(64);
    int32_t nKey = ucol_getSortKey(&collator, pText, nLength, k.key.data(),
                                   static_cast<int32_t>(k.key.size()));
    if (nKey > static_cast<int32_t>(k.key.size())) {
      k.key.resize(static_cast<std::size_t>(nKey));
      nKey = ucol_getSortKey(&collator, pText, nLength, k.key.data(), nKey);
    }
    k.key.resize(static_cast<std::size_t>(std::max<int32_t>(nKey, 0)));  // empty: no key made
  }
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (texts[a] == nullptr || texts[b] == nullptr) return texts[a] == nullptr && texts[b] != nullptr;
    const CKeyed& ka = keyed[a];
    const CKeyed& kb = keyed[b];
    if (ka.key.empty() || kb.key.empty()) return CompareSplit(collator, ka.text, kb.text) < 0;
    const int nKeys = std::strcmp(reinterpret_cast<const char*>(ka.key.data()),
                                  reinterpret_cast<const char*>(kb.key.data()));
    if (nKeys != 0) return nKeys < 0;
    return CompareSpecials(collator, ka.text, kb.text) < 0;
  });
  return order;
}

}  // namespace platform
