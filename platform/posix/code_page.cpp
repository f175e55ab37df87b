// platform/posix/code_page.cpp: POSIX only. Code-page conversion through glibc's iconv, and the
// ANSI code page from the locale's codeset.
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/ascii.h"
#include "platform/platform.h"
#include "platform/posix/charsets.h"

namespace platform {
namespace {

// What Windows writes for a character a code page lacks (the default character), and what it
// reads for bytes that are no character (U+FFFD).
constexpr char kDefaultChar = '?';
constexpr char16_t kReplacementChar = 0xFFFD;

struct CCharset {
  unsigned m_nCodePage;
  const char* m_pszName;  // glibc iconv name
};

constexpr CCharset kCharsets[] = {
    {874, "CP874"},        {932, "CP932"},        {936, "CP936"},         {949, "CP949"},
    {950, "CP950"},        {1250, "CP1250"},      {1251, "CP1251"},       {1252, "CP1252"},
    {1253, "CP1253"},      {1254, "CP1254"},      {1255, "CP1255"},       {1256, "CP1256"},
    {1257, "CP1257"},      {1258, "CP1258"},      {20127, "ASCII"},       {20866, "KOI8-R"},
    {20932, "EUC-JP"},     {28591, "ISO-8859-1"}, {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"}, {28595, "ISO-8859-5"}, {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"}, {28599, "ISO-8859-9"}, {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {51949, "EUC-KR"},     {65001, "UTF-8"},
};

// Codesets a locale may name (normalised: upper case, no '-' or '_'), and their code page.
struct CCodeset {
  const char* m_pszName;
  unsigned m_nCodePage;
};
constexpr CCodeset kCodesets[] = {
    {"UTF8", 65001},     {"ISO88591", 28591}, {"ISO88592", 28592},  {"ISO88593", 28593},
    {"ISO88594", 28594}, {"ISO88595", 28595}, {"ISO88596", 28596},  {"ISO88597", 28597},
    {"ISO88598", 28598}, {"ISO88599", 28599}, {"ISO885913", 28603}, {"ISO885915", 28605},
    {"CP1250", 1250},    {"CP1251", 1251},    {"CP1252", 1252},     {"CP1253", 1253},
    {"CP1254", 1254},    {"CP1255", 1255},    {"CP1256", 1256},     {"CP1257", 1257},
    {"GBK", 936},        {"GB2312", 936},     {"CP936", 936},       {"BIG5", 950},
    {"BIG5HKSCS", 950},  {"SJIS", 932},       {"SHIFTJIS", 932},    {"CP932", 932},
    {"EUCJP", 20932},    {"EUCKR", 51949},    {"CP949", 949},       {"KOI8R", 20866},
    {"TIS620", 874},
};

const char* CharsetOf(unsigned nCodePage) {
  if (nCodePage == 0) nCodePage = GetAnsiCodePage();
  for (const CCharset& c : kCharsets) {
    if (c.m_nCodePage == nCodePage) return c.m_pszName;
  }
  return nullptr;
}

// The descriptors this thread has opened, by pair of character sets. Opening one costs far more
// than converting a field's text, and texts are converted one field at a time; a descriptor
// is reset to its initial state whenever it is handed out again.
class CIconvCache {
 public:
  CIconvCache() = default;
  ~CIconvCache() {
    for (CEntry& entry : m_entries) {
      if (entry.m_cd != kClosed) ::iconv_close(entry.m_cd);
    }
  }
  CIconvCache(const CIconvCache&) = delete;
  CIconvCache& operator=(const CIconvCache&) = delete;

  // The descriptor from `pszFrom` to `pszTo`, or (iconv_t)-1 when it cannot be opened.
  iconv_t Get(const char* pszTo, const char* pszFrom) {
    for (CEntry& entry : m_entries) {
      if (entry.m_cd != kClosed && std::strcmp(entry.m_szTo, pszTo) == 0 &&
          std::strcmp(entry.m_szFrom, pszFrom) == 0) {
        ::iconv(entry.m_cd, nullptr, nullptr, nullptr, nullptr);
        return entry.m_cd;
      }
    }
    iconv_t cd = ::iconv_open(pszTo, pszFrom);
    if (cd == kClosed) return cd;
    // Names longer than an entry holds are not kept (no character set of ours has one).
    if (std::strlen(pszTo) >= sizeof m_entries[0].m_szTo ||
        std::strlen(pszFrom) >= sizeof m_entries[0].m_szFrom)
      return Uncached(cd);
    CEntry& entry = m_entries[m_nNext];
    m_nNext = (m_nNext + 1) % kEntries;
    if (entry.m_cd != kClosed) ::iconv_close(entry.m_cd);
    std::strcpy(entry.m_szTo, pszTo);
    std::strcpy(entry.m_szFrom, pszFrom);
    entry.m_cd = cd;
    return cd;
  }

  // A descriptor that is not kept, closed when the next one is asked for.
  iconv_t Uncached(iconv_t cd) {
    if (m_uncached != kClosed) ::iconv_close(m_uncached);
    m_uncached = cd;
    return cd;
  }

 private:
  static inline const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
  static constexpr std::size_t kEntries = 8;
  // Fixed names and a fixed table: keeping descriptors allocates nothing of the driver's own.
  struct CEntry {
    char m_szTo[32] = {};
    char m_szFrom[32] = {};
    iconv_t m_cd = kClosed;
  };
  CEntry m_entries[kEntries];
  std::size_t m_nNext = 0;
  iconv_t m_uncached = kClosed;
};

// A descriptor for one conversion, from this thread's cache.
class CIconv {
 public:
  CIconv(const char* pszTo, const char* pszFrom) {
    if (detail::ShouldFailOsCall()) return;
    thread_local CIconvCache cache;
    m_cd = cache.Get(pszTo, pszFrom);
  }
  CIconv(const CIconv&) = delete;
  CIconv& operator=(const CIconv&) = delete;
  bool IsOpen() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

 private:
  iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
};

// Converts `nIn` bytes into `out`, calling `substitute` for each input sequence iconv cannot
// take (it appends the replacement and answers how many input bytes to skip). False when iconv
// fails otherwise.
template <class Out, class Substitute>
bool Run(CIconv& cd, const char* pIn, std::size_t nIn, Out& out, Substitute substitute,
         bool bWipe = false) {
  char buffer[512];
  // A text that may be a secret leaves no copy in the stack's buffer.
  struct CWipe {
    char* m_p;
    std::size_t m_n;
    ~CWipe() {
      if (m_p != nullptr) WipeMemory(m_p, m_n);
    }
  } wipe{bWipe ? buffer : nullptr, sizeof buffer};
  char* pSource = const_cast<char*>(pIn);
  std::size_t nLeft = nIn;
  auto drain = [&](char* pEnd) {
    using Unit = typename Out::value_type;
    std::size_t nBytes = static_cast<std::size_t>(pEnd - buffer);
    const std::size_t nUnits = nBytes / sizeof(Unit);
    const std::size_t nOld = out.size();
    out.resize(nOld + nUnits);
    if (nUnits != 0) std::memcpy(&out[nOld], buffer, nUnits * sizeof(Unit));
  };
  while (true) {
    char* pTarget = buffer;
    std::size_t nRoom = sizeof buffer;
    std::size_t n = ::iconv(cd.Get(), nLeft != 0 ? &pSource : nullptr, &nLeft, &pTarget, &nRoom);
    drain(pTarget);
    if (n != static_cast<std::size_t>(-1)) {
      if (nLeft == 0) {
        // Flush any shift state, then done.
        pTarget = buffer;
        nRoom = sizeof buffer;
        if (::iconv(cd.Get(), nullptr, nullptr, &pTarget, &nRoom) == static_cast<std::size_t>(-1))
          return false;
        drain(pTarget);
        return true;
      }
      continue;
    }
    if (errno == E2BIG) continue;
    if (errno == EILSEQ || errno == EINVAL) {
      // EINVAL: the input ends inside a sequence; EILSEQ: a sequence the target cannot take.
      std::size_t nSkip = substitute(pSource, nLeft, errno == EINVAL);
      if (nSkip == 0 || nSkip > nLeft) nSkip = nLeft;
      pSource += nSkip;
      nLeft -= nSkip;
      ::iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);  // reset the shift state
      continue;
    }
    return false;
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The value of the first of LC_ALL, LC_CTYPE and LANG that is set and not empty, or null: the
// locale that names the character set, found in one pass over the environment (texts are
// converted often, and three getenv calls would walk it three times).
const char* CharacterLocale() noexcept {
  struct CName {
    const char* m_psz;
    std::size_t m_n;
  };
  static const CName kNames[] = {{"LC_ALL=", 7}, {"LC_CTYPE=", 9}, {"LANG=", 5}};
  const char* apszValues[3] = {nullptr, nullptr, nullptr};
  for (char** ppEntry = environ; ppEntry != nullptr && *ppEntry != nullptr; ++ppEntry) {
    const char* pszEntry = *ppEntry;
    // Each name starts "LC_" or "LA": most entries are passed on the first two letters.
    if (pszEntry[0] != 'L' || (pszEntry[1] != 'C' && pszEntry[1] != 'A')) continue;
    for (int k = 0; k < 3; ++k) {
      // As getenv: the first entry of a name counts.
      if (apszValues[k] == nullptr && std::strncmp(pszEntry, kNames[k].m_psz, kNames[k].m_n) == 0) {
        apszValues[k] = pszEntry + kNames[k].m_n;
        break;
      }
    }
  }
  for (const char* pszValue : apszValues) {
    if (pszValue != nullptr && *pszValue != '\0') return pszValue;
  }
  return nullptr;
}

// The holds on this thread and the code page the outermost one found.
thread_local unsigned t_nHolds = 0;
thread_local unsigned t_nHeldCodePage = 0;

unsigned CodePageOfLocale() noexcept {
  const char* pszLocale = CharacterLocale();
  if (pszLocale == nullptr) return 1252;
  const char* pszDot = std::strchr(pszLocale, '.');
  if (pszDot == nullptr) return 1252;
  char szCodeset[24] = {};
  std::size_t n = 0;
  for (const char* p = pszDot + 1; *p != '\0' && *p != '@' && n + 1 < sizeof szCodeset; ++p) {
    if (*p == '-' || *p == '_') continue;
    szCodeset[n++] = ascii::ToUpper(*p);
  }
  for (const CCodeset& c : kCodesets) {
    if (std::strcmp(c.m_pszName, szCodeset) == 0) return c.m_nCodePage;
  }
  return 1252;
}

}  // namespace

unsigned GetAnsiCodePage() noexcept { return t_nHolds != 0 ? t_nHeldCodePage : CodePageOfLocale(); }

const char* detail::CharsetOfCodePage(unsigned nCodePage) noexcept { return CharsetOf(nCodePage); }

CAnsiCodePageHold::CAnsiCodePageHold() noexcept {
  if (t_nHolds == 0) t_nHeldCodePage = CodePageOfLocale();
  ++t_nHolds;
}

CAnsiCodePageHold::~CAnsiCodePageHold() { --t_nHolds; }

bool ConvertFromUtf16(unsigned nCodePage, const std::u16string& text, std::string& out) {
  out.clear();
  const char* pszCharset = CharsetOf(nCodePage);
  if (pszCharset == nullptr) return false;
  if (text.empty()) return true;
  CIconv cd(pszCharset, "UTF-16LE");
  if (!cd.IsOpen()) return false;
  const bool bUtf8 = std::strcmp(pszCharset, "UTF-8") == 0;
  const char* pBegin = reinterpret_cast<const char*>(text.data());
  auto substitute = [&](const char* pAt, std::size_t nLeft, bool) -> std::size_t {
    // A character the code page lacks becomes the default character; a lone surrogate (no
    // character at all) becomes U+FFFD in UTF-8, as Windows writes it.
    char16_t unit;
    std::memcpy(&unit, pAt, sizeof unit);
    std::size_t nSkip = 2;
    bool bPair = false;
    if (IsHighSurrogate(unit) && nLeft >= 4) {
      char16_t next;
      std::memcpy(&next, pAt + 2, sizeof next);
      bPair = IsLowSurrogate(next);
      if (bPair) nSkip = 4;
    }
    if (bUtf8 && !bPair) {
      out += "\xEF\xBF\xBD";
    } else {
      out += kDefaultChar;
    }
    return nSkip;
  };
  if (!Run(cd, pBegin, text.size() * sizeof(char16_t), out, substitute)) {
    out.clear();
    return false;
  }
  return true;
}

bool ConvertToUtf16(unsigned nCodePage, const std::string& text, std::u16string& out) {
  out.clear();
  const char* pszCharset = CharsetOf(nCodePage);
  if (pszCharset == nullptr) return false;
  if (text.empty()) return true;
  CIconv cd("UTF-16LE", pszCharset);
  if (!cd.IsOpen()) return false;
  auto substitute = [&](const char*, std::size_t nLeft, bool bTruncated) -> std::size_t {
    // Bytes that are no character read as U+FFFD, one per byte (a sequence cut off at the end of
    // the text as one).
    out.push_back(kReplacementChar);
    return bTruncated ? nLeft : 1;
  };
  // Sized once: growing would leave copies of the text in the memory it gives back.
  if (out.capacity() < text.size()) out.reserve(text.size());
  if (!Run(cd, text.data(), text.size(), out, substitute, true)) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace platform
