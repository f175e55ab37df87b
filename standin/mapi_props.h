// standin/mapi_props.h: a bag of tagged and named MAPI properties, and decoding their values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace standin {

// MAPI property types the stand-in reads.
enum MapiType : std::uint16_t {
  kPtShort = 0x0002,
  kPtLong = 0x0003,
  kPtFloat = 0x0004,
  kPtDouble = 0x0005,
  kPtCurrency = 0x0006,
  kPtAppTime = 0x0007,
  kPtBoolean = 0x000B,
  kPtLongLong = 0x0014,
  kPtString8 = 0x001E,
  kPtUnicode = 0x001F,
  kPtSysTime = 0x0040,
  kPtBinary = 0x0102,
  kPtMvLong = 0x1003,
  kPtMvString8 = 0x101E,
  kPtMvUnicode = 0x101F,
  kPtMvBinary = 0x1102,
};

using Guid = std::array<std::uint8_t, 16>;  // in file byte order (Data1 to Data3 little-endian)

// The property sets the mapping reads.
enum class PropertySet : std::uint8_t {
  kMapi,
  kPublicStrings,
  kInternetHeaders,
  kAppointment,
  kTask,
  kAddress,
  kCommon,
  kLog,
  kMeeting,
  kOther,  // any GUID not listed here
};
const Guid& GuidOf(PropertySet nSet) noexcept;
PropertySet SetOfGuid(const Guid& guid) noexcept;

// Which property: a tag's id below 0x8000, or a named property (set and LID, or set and name).
struct CPropertyKey {
  enum class Kind : std::uint8_t { kTag, kLid, kName };
  Kind m_nKind = Kind::kTag;
  Guid m_guid{};            // named properties only
  std::uint32_t m_nId = 0;  // the tag's id, or the LID
  std::string m_strName;    // UTF-8, string-named properties only

  static CPropertyKey Tag(std::uint16_t nId);
  static CPropertyKey Lid(PropertySet nSet, std::uint32_t nLid);
  static CPropertyKey Lid(const Guid& guid, std::uint32_t nLid);
  static CPropertyKey Name(PropertySet nSet, const std::string& strName);
  static CPropertyKey Name(const Guid& guid, const std::string& strName);
  bool operator<(const CPropertyKey& other) const;
};

// A value as stored: its MAPI type and its bytes (little-endian numbers; UTF-16LE for
// PT_UNICODE; 8-bit text for PT_STRING8). Multi-valued strings and binaries keep one byte
// vector per element in `m_elements`.
struct CMapiValue {
  std::uint16_t m_nType = 0;
  std::vector<std::uint8_t> m_data;
  std::vector<std::vector<std::uint8_t>> m_elements;
};

struct CRecipient {
  std::int32_t m_nType = 1;  // 1 To, 2 Cc, 3 Bcc
  std::string m_strName;     // UTF-8
};

// The properties of one item, whatever file they came from.
class CPropertyBag {
 public:
  void Set(const CPropertyKey& key, CMapiValue value);
  // The value of `key`, or null. A named property of PS_MAPI or PS_PUBLIC_STRINGS is also found
  // under the all-zero GUID some readers hand out for those two sets.
  const CMapiValue* Find(const CPropertyKey& key) const;
  const std::map<CPropertyKey, CMapiValue>& All() const { return m_values; }

  // The code page of the item's 8-bit texts: PidTagMessageCodepage; else the Windows code page
  // that PidTagInternetCodepage stands for (never a 7-bit internet encoding itself); else the
  // ANSI code page of PidTagMessageLocaleId; else `nStoreCodePage`. A stored value that names
  // no code page 8-bit texts can be read in counts as absent.
  unsigned CodePage(unsigned nStoreCodePage) const;

  std::vector<CRecipient> m_recipients;
  bool m_bHasRecipientTable = false;  // the file gave a recipient table (maybe empty)

 private:
  std::map<CPropertyKey, CMapiValue> m_values;
};

// The elements of a multi-valued string or binary in the layout PST files give them in: a
// DWORD count, that many DWORD offsets from the start of the value, the elements back to back
// (each running to the next offset, the last to the end). False when the offsets do not fit.
[[nodiscard]] bool ParseMultiValueBlob(const std::uint8_t* data, std::size_t nSize,
                                       std::vector<std::vector<std::uint8_t>>& elements);

// Text of a string value (PT_UNICODE, or PT_STRING8 in code page `nCodePage`), as UTF-8; a
// trailing NUL is dropped and an invalid byte becomes U+FFFD.
std::string DecodeText(const std::vector<std::uint8_t>& bytes, bool bUnicode, unsigned nCodePage);

// The iconv name of Windows code page `nCodePage` ("CP1252", "UTF-8", "ISO-8859-2", ...).
std::string CharsetOfCodePage(unsigned nCodePage);

// A little-endian integer at `p`.
std::uint32_t ReadLe32(const std::uint8_t* p) noexcept;
std::uint64_t ReadLe64(const std::uint8_t* p) noexcept;

// Upper-case hexadecimal, two digits per byte.
std::string HexOf(const std::uint8_t* data, std::size_t nSize);
// The bytes of hexadecimal text; false when it is not an even count of hex digits.
[[nodiscard]] bool BytesOfHex(const std::string& strHex, std::vector<std::uint8_t>& bytes);

// The OLE date, in the stand-in's local time zone, of a FILETIME (UTC, 100 ns since 1601).
// FILETIMEs from the year 4500 on are Outlook's "none" and give 4501-01-01 00:00.
double LocalOleDateOfFileTime(std::uint64_t nFileTime);
// The same without a zone conversion, for values that hold a wall-clock time.
double FloatingOleDateOfFileTime(std::uint64_t nFileTime);
// The minutes since 1601-01-01 on the stand-in's local clock of `nUtcMinutes`, minutes since
// then in UTC.
std::int64_t LocalMinutesOfUtcMinutes(std::int64_t nUtcMinutes);

}  // namespace standin
