// standin/mapi_props.cpp: property keys, the bag, multi-value layouts, text and time decoding.
#include "standin/mapi_props.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <tuple>
#include <utility>
#include <vector>

#include "automation/ole_date.h"
#include "standin/code_pages.h"
#include "standin/property_table.h"
#include "standin/text.h"

namespace standin {
namespace {

// Turns raw MAPI property bytes into keys, text, numbers and dates. The CPropertyKey factories
// build keys whose operator< lets CPropertyBag keep its values in a map, and CodePage goes through
// Find to choose the code page that 8-bit text is read in. DecodeText converts such text with a
// per-thread cache of iconv converters, so threads share no conversion state. Both FILETIME
// functions end in StoreDateOfSeconds1601, which limits the years; they differ only in whether the
// local offset is added first.
constexpr Guid MakeGuid(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  // The four arguments are Data1 in file order, low byte first: 0x28, 0x03, 0x02, 0x00 stand for
  // 00020328. The other twelve bytes are the tail these sets share.
  return Guid{a, b, c, d, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
}

// Indexed by the numeric value of PropertySet, in both directions, so the order here must match
// the enum's. kOther lies just past the end, which is how GuidOf recognises it.
const Guid g_aGuids[] = {
    MakeGuid(0x28, 0x03, 0x02, 0x00),  // PS_MAPI
    MakeGuid(0x29, 0x03, 0x02, 0x00),  // PS_PUBLIC_STRINGS
    MakeGuid(0x86, 0x03, 0x02, 0x00),  // PS_INTERNET_HEADERS
    MakeGuid(0x02, 0x20, 0x06, 0x00),  // PSETID_Appointment
    MakeGuid(0x03, 0x20, 0x06, 0x00),  // PSETID_Task
    MakeGuid(0x04, 0x20, 0x06, 0x00),  // PSETID_Address
    MakeGuid(0x08, 0x20, 0x06, 0x00),  // PSETID_Common
    MakeGuid(0x0A, 0x20, 0x06, 0x00),  // PSETID_Log
    Guid{0x90, 0xDA, 0xD8, 0x6E, 0x0B, 0x45, 0x1B, 0x10, 0x98, 0xDA, 0x00, 0xAA, 0x00, 0x3F, 0x13,
         0x05},  // PSETID_Meeting
};
const Guid g_zeroGuid{};

// 134774 days of 86400 seconds.
constexpr std::int64_t kSeconds1601To1970 = 11644473600LL;

// The OLE date of a count of seconds since 1601-01-01, kNoDate outside the years 1601 to 4499
// that a store's dates are read in.
double StoreDateOfSeconds1601(std::int64_t nSeconds) {
  // Day numbers count from the OLE day zero, hence the shift from days since 1601.
  const std::int64_t nDay = nSeconds / 86400 - automation::kDaysFrom1601ToDayZero;
  const std::int64_t nYear = automation::CivilOfDay(nDay).m_nYear;
  if (nYear < 1601 || nYear >= 4500) return kNoDate;
  return automation::OleDateOfDay(nDay, nSeconds % 86400);
}

// The local zone's offset from UTC, in seconds, at `nUnixTime` (clamped to what time_t holds).
std::int64_t LocalOffsetAt(std::int64_t nUnixTime) {
  std::int64_t nClamped = nUnixTime;
  // Matters only where time_t has 32 bits; the spare day at each end leaves room for the zone's
  // offset in the local result.
  if (sizeof(std::time_t) < 8) {
    if (nClamped > INT32_MAX - 86400) nClamped = INT32_MAX - 86400;
    if (nClamped < INT32_MIN + 86400) nClamped = INT32_MIN + 86400;
  }
  const std::time_t t = static_cast<std::time_t>(nClamped);
  std::tm local{};
  // Without a local time the offset counts as zero, so the time is read as UTC.
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

std::string IconvNameOf(unsigned nCodePage) {
  switch (nCodePage) {
    case 65001:
      return "UTF-8";
    case 10000:
      return "MACINTOSH";
    case 20127:
      return "ASCII";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    case 52936:
      return "HZ";
    case 54936:
      return "GB18030";
    default:
      // 28592, for example, gives ISO-8859-2.
      if (nCodePage >= 28591 && nCodePage <= 28606)
        return "ISO-8859-" + std::to_string(nCodePage - 28590);
      // No check here that such a charset exists; iconv_open decides that in CConverters::Get.
      return "CP" + std::to_string(nCodePage);
  }
}

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The converters from code pages to UTF-8 a thread has used, each opened once: opening one
// looks its charset up among the conversion modules, which costs far more than converting a
// field's text.
class CConverters {
 public:
  CConverters() = default;
  // The destructor closes each handle, so a copy would close the same converters twice.
  CConverters(const CConverters&) = delete;
  CConverters& operator=(const CConverters&) = delete;
  ~CConverters() {
    for (const auto& open : m_open) ::iconv_close(open.second);
  }

  // The converter of `nCodePage` (CP1252's for a code page iconv does not know), kNoConverter
  // when there is none.
  iconv_t Get(unsigned nCodePage) {
    for (const auto& open : m_open) {
      if (open.first == nCodePage) return open.second;
    }
    // Room first: nothing may throw between the open and the converter's keeping.
    m_open.reserve(kKept);
    iconv_t cd = ::iconv_open("UTF-8", IconvNameOf(nCodePage).c_str());
    // The fallback is kept under 1252, not under the unknown number, so an unknown page tries
    // iconv_open again on each call. The recursion goes one level deep at most, as 1252 itself
    // returns kNoConverter on failure.
    if (cd == kNoConverter) return nCodePage == 1252 ? kNoConverter : Get(1252);
    // The converter opened first goes, however recently it was used. A handle from an earlier Get
    // may therefore be closed by a later one and must not be held across calls.
    if (m_open.size() >= kKept) {  // a file may name any number of code pages
      ::iconv_close(m_open.front().second);
      m_open.erase(m_open.begin());
    }
    m_open.emplace_back(nCodePage, cd);
    return cd;
  }

 private:
  static constexpr std::size_t kKept = 16;
  std::vector<std::pair<unsigned, iconv_t>> m_open;  // never kNoConverter
};

}  // namespace

std::string CharsetOfCodePage(unsigned nCodePage) { return IconvNameOf(nCodePage); }

const Guid& GuidOf(PropertySet nSet) noexcept {
  const auto n = static_cast<std::size_t>(nSet);
  return n < sizeof(g_aGuids) / sizeof(g_aGuids[0]) ? g_aGuids[n] : g_zeroGuid;
}

PropertySet SetOfGuid(const Guid& guid) noexcept {
  for (std::size_t i = 0; i < sizeof(g_aGuids) / sizeof(g_aGuids[0]); ++i) {
    if (g_aGuids[i] == guid) return static_cast<PropertySet>(i);
  }
  // The GUID itself is lost here; a key for an unlisted set needs the Lid or Name overload that
  // takes a Guid.
  return PropertySet::kOther;
}

// The GUID and name stay at their defaults, so two tag keys differ by id alone.
CPropertyKey CPropertyKey::Tag(std::uint16_t nId) {
  CPropertyKey key;
  key.m_nId = nId;
  return key;
}
CPropertyKey CPropertyKey::Lid(PropertySet nSet, std::uint32_t nLid) {
  return Lid(GuidOf(nSet), nLid);
}
CPropertyKey CPropertyKey::Lid(const Guid& guid, std::uint32_t nLid) {
  CPropertyKey key;
  key.m_nKind = Kind::kLid;
  key.m_guid = guid;
  key.m_nId = nLid;
  return key;
}
CPropertyKey CPropertyKey::Name(PropertySet nSet, const std::string& strName) {
  return Name(GuidOf(nSet), strName);
}
// m_nId stays 0, so such keys compare by set and then by the exact bytes of the name, case
// included.
CPropertyKey CPropertyKey::Name(const Guid& guid, const std::string& strName) {
  CPropertyKey key;
  key.m_nKind = Kind::kName;
  key.m_guid = guid;
  key.m_strName = strName;
  return key;
}
bool CPropertyKey::operator<(const CPropertyKey& other) const {
  // Compares all fields, even those a kind does not use. Unused fields must keep their defaults,
  // or equal properties would become different map keys.
  return std::tie(m_nKind, m_guid, m_nId, m_strName) <
         std::tie(other.m_nKind, other.m_guid, other.m_nId, other.m_strName);
}

void CPropertyBag::Set(const CPropertyKey& key, CMapiValue value) {
  // A second value for the same key replaces the first, also behind a pointer that Find gave out
  // earlier.
  m_values[key] = std::move(value);
}

const CMapiValue* CPropertyBag::Find(const CPropertyKey& key) const {
  auto it = m_values.find(key);
  if (it != m_values.end()) return &it->second;
  // Tried only after the exact key has failed, so a value stored under the real GUID wins. It
  // works one way: a lookup with the zero GUID does not try the two sets.
  if (key.m_nKind != CPropertyKey::Kind::kTag &&
      (key.m_guid == GuidOf(PropertySet::kMapi) ||
       key.m_guid == GuidOf(PropertySet::kPublicStrings))) {
    CPropertyKey zero = key;
    zero.m_guid = g_zeroGuid;
    it = m_values.find(zero);
    if (it != m_values.end()) return &it->second;
  }
  return nullptr;
}

unsigned CPropertyBag::CodePage(unsigned nStoreCodePage) const {
  auto stored = [this](std::uint16_t nTag, std::uint32_t& n) {
    const CMapiValue* pValue = Find(CPropertyKey::Tag(nTag));
    // A value of another type or with fewer than four bytes counts as absent, and the next source
    // gets its turn.
    if (pValue == nullptr || pValue->m_nType != kPtLong || pValue->m_data.size() < 4) return false;
    n = ReadLe32(pValue->m_data.data());
    return true;
  };
  std::uint32_t n = 0;
  // The message's own code page; a writer that put an internet code page there still kept the
  // 8-bit texts in that code page's Windows family.
  if (stored(0x3FFD, n)) {
    // Only for this tag is 65001 taken as it stands; for 0x3FDE it goes through the mapping like
    // other numbers.
    const unsigned nPage = n == 65001 ? 65001u : AnsiCodePageOfInternetCodePage(n);
    if (IsEightBitCodePage(nPage)) return nPage;
  }
  if (stored(0x3FDE, n)) {
    const unsigned nPage = AnsiCodePageOfInternetCodePage(n);
    if (IsEightBitCodePage(nPage)) return nPage;
  }
  if (stored(0x3FF1, n)) {
    const unsigned nPage = AnsiCodePageOfLocale(n);
    if (IsEightBitCodePage(nPage)) return nPage;
  }
  return nStoreCodePage;
}

bool ParseMultiValueBlob(const std::uint8_t* data, std::size_t nSize,
                         std::vector<std::vector<std::uint8_t>>& elements) {
  elements.clear();
  if (nSize == 0) return true;  // an empty value: no elements
  if (nSize < 4) return false;
  const std::uint32_t nCount = ReadLe32(data);
  // Dividing the size avoids overflow in a multiplication and bounds the reserve below: a 20-byte
  // value can announce at most 4 elements.
  if (nCount > (nSize - 4) / 4) return false;
  const std::size_t nHeader = 4 + static_cast<std::size_t>(nCount) * 4;
  std::vector<std::vector<std::uint8_t>> result;
  result.reserve(nCount);
  for (std::uint32_t i = 0; i < nCount; ++i) {
    const std::size_t nStart = ReadLe32(data + 4 + 4 * i);
    // With count 2, offsets 12 and 15 and size 17, the elements are bytes 12 to 14 and 15 to 16.
    const std::size_t nEnd = i + 1 < nCount ? ReadLe32(data + 8 + 4 * i) : nSize;
    // An element may not start inside the count and offsets, run backwards or pass the end. Equal
    // start and end are allowed and give an empty element.
    if (nStart < nHeader || nStart > nEnd || nEnd > nSize) return false;
    result.emplace_back(data + nStart, data + nEnd);
  }
  elements = std::move(result);
  return true;
}

std::string DecodeText(const std::vector<std::uint8_t>& bytes, bool bUnicode, unsigned nCodePage) {
  if (bUnicode) {
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // An odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return Utf16ToUtf8(text);
  }
  std::size_t nLength = bytes.size();
  while (nLength > 0 && bytes[nLength - 1] == 0) --nLength;
  if (nLength == 0) return {};
  // An iconv converter carries conversion state, so two threads must not use one at the same time.
  thread_local CConverters converters;
  iconv_t cd = converters.Get(nCodePage);
  // With no converter at all the bytes are returned unconverted.
  if (cd == kNoConverter) return std::string(reinterpret_cast<const char*>(bytes.data()), nLength);
  ::iconv(cd, nullptr, nullptr, nullptr, nullptr);  // from the initial state
  std::string result;
  char* pIn = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t nInLeft = nLength;
  char buffer[1024];
  while (nInLeft > 0) {
    char* pOut = buffer;
    std::size_t nOutLeft = sizeof(buffer);
    const std::size_t n = ::iconv(cd, &pIn, &nInLeft, &pOut, &nOutLeft);
    // iconv may have written output before it reported an error, so this comes before the test of
    // n.
    result.append(buffer, static_cast<std::size_t>(pOut - buffer));
    if (n == static_cast<std::size_t>(-1)) {
      // The buffer is full, not the input bad: pIn and nInLeft already point past what was
      // converted, and the next round goes on from there.
      if (errno == E2BIG) continue;
      // An invalid or incomplete sequence: one replacement character, then go on.
      result += "\xEF\xBF\xBD";
      // Dropping one byte per error guarantees that the loop ends. In UTF-8, the bytes 61 FF 62
      // become "a", U+FFFD, "b".
      ++pIn;
      --nInLeft;
      ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return result;
}

std::uint32_t ReadLe32(const std::uint8_t* p) noexcept {
  // Built by shifts, so neither the host's byte order nor the alignment of p matters. The caller
  // must have checked that four bytes are there.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t ReadLe64(const std::uint8_t* p) noexcept {
  return static_cast<std::uint64_t>(ReadLe32(p)) |
         (static_cast<std::uint64_t>(ReadLe32(p + 4)) << 32);
}

std::string HexOf(const std::uint8_t* data, std::size_t nSize) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(nSize * 2);
  for (std::size_t i = 0; i < nSize; ++i) {
    text.push_back(kDigits[data[i] >> 4]);
    text.push_back(kDigits[data[i] & 0x0F]);
  }
  return text;
}

bool BytesOfHex(const std::string& strHex, std::vector<std::uint8_t>& bytes) {
  if (strHex.size() % 2 != 0) return false;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  // Collected apart, so that `bytes` keeps its old content when a digit is bad. Empty text
  // succeeds with no bytes.
  std::vector<std::uint8_t> result;
  result.reserve(strHex.size() / 2);
  for (std::size_t i = 0; i < strHex.size(); i += 2) {
    const int nHigh = digit(strHex[i]);
    const int nLow = digit(strHex[i + 1]);
    if (nHigh < 0 || nLow < 0) return false;
    // "3F" gives 3 * 16 + 15 = 63.
    result.push_back(static_cast<std::uint8_t>(nHigh * 16 + nLow));
  }
  bytes = std::move(result);
  return true;
}

double LocalOleDateOfFileTime(std::uint64_t nFileTime) {
  // Fractions of a second are cut off, not rounded.
  const auto nSeconds = static_cast<std::int64_t>(nFileTime / 10000000ULL);
  // The offset is the one in force at that instant, so summer and winter dates can shift
  // differently. The year limits apply to the shifted, local time.
  return StoreDateOfSeconds1601(nSeconds + LocalOffsetAt(nSeconds - kSeconds1601To1970));
}

std::int64_t LocalMinutesOfUtcMinutes(std::int64_t nUtcMinutes) {
  // The offset comes in seconds: 3600 adds 60 minutes.
  return nUtcMinutes + LocalOffsetAt(nUtcMinutes * 60 - kSeconds1601To1970) / 60;
}

double FloatingOleDateOfFileTime(std::uint64_t nFileTime) {
  return StoreDateOfSeconds1601(static_cast<std::int64_t>(nFileTime / 10000000ULL));
}

}  // namespace standin
