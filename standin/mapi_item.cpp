// standin/mapi_item.cpp: which MAPI property answers each item member, and how it is converted.
#include "standin/mapi_item.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "automation/dispatch.h"
#include "automation/ole_date.h"
#include "standin/compressed_rtf.h"
#include "standin/error.h"
#include "standin/html_text.h"
#include "standin/mapi_streams.h"
#include "standin/mapi_types.h"
#include "standin/property_table.h"
#include "standin/rtf_text.h"
#include "standin/text.h"

namespace standin {
namespace {

using automation::Variant;

// The type of a string-list member; constexpr so that Convert can use it as a case label beside
// the plain VT_ codes.
constexpr std::uint16_t kList = automation::VT_ARRAY | automation::VT_BSTR;

// Atomic because the count is shared by every item of the process; Load adds to it and
// CountMapiItemsDecoded reads it.
std::atomic<long> g_nItemsDecoded{0};

// Copies the bytes rather than casting the pointer, as the vector gives no promise of a double's
// alignment. Fewer than 8 bytes read as 0, so callers check the size first where a stored 0 must
// differ from a damaged value.
double DoubleOf(const std::vector<std::uint8_t>& data) {
  double d = 0;
  if (data.size() >= 8) std::memcpy(&d, data.data(), 8);
  return d;
}

bool IsStringType(std::uint16_t nType) { return nType == kPtUnicode || nType == kPtString8; }

// "Surname, Given Middle" with the empty parts and their separators left out.
std::string LastFirst(const std::string& strLast, const std::string& strFirst,
                      const std::string& strMiddle) {
  std::string strGiven = strFirst;
  // The space goes in only between two given names: an empty first name and middle "M" give "M",
  // and with the last name "Surname" the result is "Surname, M", without a double space.
  if (!strMiddle.empty()) strGiven += (strGiven.empty() ? "" : " ") + strMiddle;
  if (strLast.empty()) return strGiven;
  if (strGiven.empty()) return strLast;
  return strLast + ", " + strGiven;
}

// Puts a line break only between two non-empty parts, so a contact without a company gets no blank
// line.
std::string JoinLines(const std::string& strFirst, const std::string& strSecond) {
  if (strFirst.empty()) return strSecond;
  if (strSecond.empty()) return strFirst;
  return strFirst + "\r\n" + strSecond;
}

// The time zone of a recurring series, in which its pattern's days and times are given: the
// zone definition when it agrees with the zone structure (older writers change the structure
// alone) or stands alone, else the structure. False when the item has neither, and also with
// `strError` set when what it has cannot be decoded.
bool SeriesTimeZone(const CPropertyBag& bag, CTimeZone& zone, std::string& strError) {
  // Null for a property that is absent, not binary or empty; the code below therefore treats an
  // empty blob like a missing one and reports no error for it.
  auto blob = [&bag](std::uint32_t nLid) {
    const CMapiValue* pValue = bag.Find(CPropertyKey::Lid(PropertySet::kAppointment, nLid));
    return pValue != nullptr && pValue->m_nType == kPtBinary && !pValue->m_data.empty() ? pValue
                                                                                        : nullptr;
  };
  const CMapiValue* pStruct = blob(0x8233);      // PidLidTimeZoneStruct
  const CMapiValue* pDefinition = blob(0x8260);  // PidLidAppointmentTimeZoneDefinitionRecur
  std::string strStructError, strDefinitionError;
  CTimeZone fromStruct, fromDefinition;
  // Both blobs are decoded up front, each with its own error text, because the choice below needs
  // to compare them and a failure of one is no failure while the other is usable.
  const bool bStruct =
      pStruct != nullptr && DecodeTimeZoneStruct(pStruct->m_data.data(), pStruct->m_data.size(),
                                                 fromStruct, strStructError);
  const bool bDefinition =
      pDefinition != nullptr &&
      DecodeTimeZoneDefinition(pDefinition->m_data.data(), pDefinition->m_data.size(),
                               fromDefinition, strDefinitionError);
  if (bDefinition) {
    // A definition can hold several rules; only the one flagged effective is comparable with the
    // single rule taken from the structure.
    const auto effective =
        std::find_if(fromDefinition.m_rules.begin(), fromDefinition.m_rules.end(),
                     [](const CZoneRule& rule) { return rule.m_bEffective; });
    // With both decoded, the definition wins only if its effective rule has the same times as the
    // structure's. If they differ, or no rule is flagged effective, control falls through to the
    // structure.
    if (!bStruct || (effective != fromDefinition.m_rules.end() &&
                     effective->SameTimesAs(fromStruct.m_rules.front()))) {
      zone = std::move(fromDefinition);
      return true;
    }
  }
  if (bStruct) {
    zone = std::move(fromStruct);
    return true;
  }
  // Reached only when nothing usable was decoded. If either blob was present this is an error,
  // told in the structure's words when there is one; with neither present strError stays empty,
  // and Recurrence then takes the dates as stored.
  if (pStruct != nullptr || pDefinition != nullptr) {
    strError = "its time zone cannot be decoded: " +
               (pStruct != nullptr ? strStructError : strDefinitionError);
  }
  return false;
}

// Moves a series' first and last day and its occurrence's times from the series' zone to the
// local one, as Outlook's pattern gives them: the first occurrence's start gives the start date
// and time, its end the end time, the last occurrence's start the end date.
void ToLocalTime(CRecurrence& recurrence, const CTimeZone& zone) {
  // Goes by way of UTC: wall time in the series' zone, to UTC, to local minutes. The offset is
  // thus worked out for the given day, so the first and last day of a series may shift by
  // different amounts.
  auto local = [&zone](std::int64_t nWallMinutes) {
    return LocalMinutesOfUtcMinutes(UtcMinutesOfWallTime(zone, nWallMinutes));
  };
  // Rounds down to whole days, also below zero: minute -1 gives (-1 - 1439) / 1440 = -1, where
  // plain division would give 0. Days before the 1601 epoch are then raised to day 0.
  auto dayOf = [](std::int64_t nMinutes) {
    const std::int64_t nDay = nMinutes >= 0 ? nMinutes / 1440 : (nMinutes - 1439) / 1440;
    return automation::OleDateOfMinutes1601(std::max<std::int64_t>(nDay, 0) * 1440);
  };
  // The time of day as a fraction of a day. Adding 1440 before the second remainder keeps it
  // non-negative: -1 becomes 1439, that is 23:59.
  auto timeOf = [](std::int64_t nMinutes) {
    return static_cast<double>(((nMinutes % 1440) + 1440) % 1440) / 1440.0;
  };
  // The date and the offset are joined before conversion because the shift can change the day: day
  // 1 at 00:30 is minute 1470, and in a local zone one hour behind it becomes 1410, which is day 0
  // at 23:30. Widening first keeps the sum in 64 bits.
  const std::int64_t nStart =
      local(std::int64_t{recurrence.m_nStartDateMinutes} + recurrence.m_nStartOffset);
  recurrence.m_dPatternStartDate = dayOf(nStart);
  recurrence.m_dStartTime = timeOf(nStart);
  // timeOf drops the day, so an occurrence that passes midnight ends at a time smaller than its
  // start: 23:00 with 120 minutes gives 01:00.
  recurrence.m_dEndTime = timeOf(nStart + recurrence.m_nDuration);
  // The last day of 4500 stands for no end at all, in any zone.
  constexpr std::uint32_t kNoEndDay = 0x5AE980DF / 1440 * 1440;
  // From that day on, the end date stays as DecodeRecurrenceBlob left it. For earlier days the
  // start offset is added so that the start of the last occurrence is converted, not the midnight
  // of its day.
  if (recurrence.m_nEndDateMinutes < kNoEndDay) {
    recurrence.m_dPatternEndDate =
        dayOf(local(std::int64_t{recurrence.m_nEndDateMinutes} + recurrence.m_nStartOffset));
  }
}

}  // namespace

// Decides the kind from the item's message class; the folder's kind stands in when the class is
// absent, is not a string or is empty.
ItemKind KindOfBag(const CPropertyBag& bag, ItemKind nFallback) {
  const CMapiValue* pClass = bag.Find(CPropertyKey::Tag(0x001A));
  if (pClass == nullptr || !IsStringType(pClass->m_nType)) return nFallback;
  // Uses a fixed code page for 8-bit text because Load works out the item's own code page only
  // after the kind.
  const std::string strClass = DecodeText(pClass->m_data, pClass->m_nType == kPtUnicode, 1252);
  if (strClass.empty()) return nFallback;
  // A meeting request kept in a calendar is the appointment it carries (Outlook puts one there
  // when the request arrives); anywhere else it is a message.
  constexpr std::string_view kMeeting = "IPM.Schedule.Meeting.";
  // The class must be longer than the prefix: the bare "IPM.Schedule.Meeting." is left to
  // KindOfMessageClass and reads as a meeting even in a calendar.
  if (nFallback == ItemKind::kAppointment && strClass.size() > kMeeting.size() &&
      platform::ascii::StartsWithNoCase(strClass, kMeeting)) {
    return ItemKind::kAppointment;
  }
  return KindOfMessageClass(strClass);
}

// ----- CMapiItem -----------------------------------------------------------------------------

CMapiItem::CMapiItem(BagLoader loader, ItemKind nFolderKind, std::string strEntryId,
                     unsigned nStoreCodePage, std::string strDescription, std::string strSource)
    : m_loader(std::move(loader)),
      m_nFolderKind(nFolderKind),
      m_strEntryId(std::move(strEntryId)),
      m_nStoreCodePage(nStoreCodePage),
      m_strDescription(std::move(strDescription)),
      m_strSource(std::move(strSource)),
      m_nKind(nFolderKind) {}

// Counts the items whose decoding was started, failed ones included, since Load adds to the count
// before it runs the loader.
long CountMapiItemsDecoded() noexcept { return g_nItemsDecoded.load(); }

// Decodes the item on first need and at most once. A failure is not thrown here but kept in
// m_strError, so GetKind and GetFault can answer for an unreadable item while Loaded turns the
// same text into an error.
void CMapiItem::Load() const {
  if (m_bLoaded) return;
  // Set before the loader runs, so that an item that fails is not decoded again at each later ask.
  m_bLoaded = true;
  g_nItemsDecoded.fetch_add(1);
  try {
    m_loader(m_bag);
    // Kind and code page both come from the filled bag, so they must follow the loader. If the
    // loader throws, m_nKind keeps the folder's kind given to the constructor.
    m_nKind = KindOfBag(m_bag, m_nFolderKind);
    m_nCodePage = m_bag.CodePage(m_nStoreCodePage);
  } catch (const std::exception& error) {
    // Drops whatever the loader had filled in before it failed, so no half-read properties are
    // left behind.
    m_bag = CPropertyBag();
    const auto* pStandIn = dynamic_cast<const CStandInError*>(&error);
    m_strError = pStandIn != nullptr ? pStandIn->GetReason() : error.what();
    // The message names the item already.
    if (m_strError.rfind(m_strDescription + ": ", 0) == 0)
      m_strError.erase(0, m_strDescription.size() + 2);
    // An empty m_strError means success to Loaded, GetFault and GetDecodedBytes, so a failure
    // without words must be given some.
    if (m_strError.empty()) m_strError = "it cannot be decoded";
  }
  m_loader = nullptr;  // what it held (a file's handles) is no longer needed
}

// The way in for everything that needs properties: loads on demand and throws, at each call, for
// an item that could not be decoded. Text, TextOf and BodyText read m_bag directly and rely on
// their caller having come through here.
const CPropertyBag& CMapiItem::Loaded() const {
  Load();
  if (!m_strError.empty()) {
    ThrowStandIn(m_strDescription + " cannot be read: " + m_strError);
  }
  return m_bag;
}

const CPropertyBag& CMapiItem::Bag() const { return Loaded(); }

// Forces the decoding now, so that an unreadable item fails on opening instead of at its first
// property.
void CMapiItem::Open() { (void)Loaded(); }

std::string CMapiItem::GetSource() { return m_strSource.empty() ? m_strDescription : m_strSource; }

// The reason the item cannot be read, or an empty string if it can. It may trigger the decoding,
// but a decoding error is returned, not thrown.
std::string CMapiItem::GetFault() {
  Load();
  return m_strError;
}

namespace {

// What a value holds beyond its own size, roughly: a map node or vector block and its header.
constexpr std::size_t kOverhead = 48;

// Counts only what lies outside the Variant itself: two bytes per UTF-16 unit for a string, and
// for an array each element's Variant plus its own content. The strings "ab" and "c" in a list
// make 2 * sizeof(Variant) + 6. Scalars add nothing, as the caller has counted the Variant.
std::size_t BytesOf(const Variant& value) {
  if (value.Type() == automation::VT_BSTR) return value.GetBstr().size() * 2;
  if ((value.Type() & automation::VT_ARRAY) != 0) {
    std::size_t nBytes = 0;
    for (const Variant& element : value.GetArray().m_elements)
      nBytes += sizeof(Variant) + BytesOf(element);
    return nBytes;
  }
  return 0;
}

}  // namespace

// Estimates the memory held by what has been decoded so far. The answer grows when the body is
// converted or the user properties are read, which is why CKeptItems::Find asks again and charges
// the difference.
std::size_t CMapiItem::GetDecodedBytes() {
  // Does not call Load: measuring must not cause decoding. The 0 for an unloaded or failed item
  // makes CKeptItems::Offer decline to keep it.
  if (!m_bLoaded || !m_strError.empty()) return 0;
  std::size_t nBytes = sizeof(*this);
  // Capacities are summed rather than sizes, since they are what the strings and vectors have
  // really allocated.
  for (const auto& entry : m_bag.All()) {
    nBytes += kOverhead + sizeof(entry) + entry.first.m_strName.capacity() +
              entry.second.m_data.capacity();
    for (const auto& element : entry.second.m_elements)
      nBytes += sizeof(element) + element.capacity();
  }
  for (const CRecipient& recipient : m_bag.m_recipients)
    nBytes += sizeof(recipient) + recipient.m_strName.capacity();
  nBytes += m_strBody.capacity();
  for (const CUserPropertyData& property : m_userProperties)
    nBytes += sizeof(property) + property.m_strName.capacity() + BytesOf(property.m_value);
  return nBytes;
}

// Uses Load, not Loaded, so asking for the kind of an unreadable item does not throw.
ItemKind CMapiItem::GetKind() const {
  Load();
  return m_nKind;
}

bool CMapiItem::Raises(const std::string&) const { return false; }

// m_nCodePage is set by Load, so 8-bit text decodes correctly only once the item is loaded.
std::string CMapiItem::TextOf(const CMapiValue& value) const {
  return DecodeText(value.m_data, value.m_nType == kPtUnicode, m_nCodePage);
}

// Returns false, with strText untouched, when the property is absent or not a string. The contact
// names below count on that: a missing part stays the empty string it started as.
bool CMapiItem::Text(std::uint16_t nTag, std::string& strText) const {
  const CMapiValue* pValue = m_bag.Find(CPropertyKey::Tag(nTag));
  if (pValue == nullptr || !IsStringType(pValue->m_nType)) return false;
  strText = TextOf(*pValue);
  return true;
}

// Converts by two types: the one the member must answer with (def.m_nType) selects the case, the
// stored one the branch. A pair without a branch, or data shorter than its type needs, gives false
// and leaves result unchanged. bFloatingDate matters for FILETIME values only.
bool CMapiItem::Convert(const CPropertyDef& def, const CMapiValue& value, bool bFloatingDate,
                        Variant& result) const {
  const std::vector<std::uint8_t>& data = value.m_data;
  switch (def.m_nType) {
    case automation::VT_BSTR:
      if (IsStringType(value.m_nType)) {
        result = Variant::Bstr(Utf8ToUtf16(TextOf(value)));
      } else if (value.m_nType == kPtBinary) {
        result = Variant::Bstr(Utf8ToUtf16(HexOf(data.data(), data.size())));
      } else if (value.m_nType == kPtLong && data.size() >= 4) {
        // Signed decimal: the bytes FF FF FF FF give "-1".
        result = Variant::Bstr(
            Utf8ToUtf16(std::to_string(static_cast<std::int32_t>(ReadLe32(data.data())))));
      } else {
        return false;
      }
      return true;
    case automation::VT_I4:
      if (value.m_nType == kPtLong && data.size() >= 4) {
        result = Variant::I4(static_cast<std::int32_t>(ReadLe32(data.data())));
      } else if (value.m_nType == kPtShort && data.size() >= 2) {
        // The cast to 16 bits restores the sign before widening: bytes FE FF make 0xFFFE, which
        // becomes -2 and not 65534.
        result = Variant::I4(static_cast<std::int16_t>(data[0] | (data[1] << 8)));
      } else if (value.m_nType == kPtBoolean && !data.empty()) {
        result = Variant::I4(data[0] != 0 ? 1 : 0);
      } else if (value.m_nType == kPtDouble && data.size() >= 8) {
        const double d = DoubleOf(data);
        // Written as a negated "less than" so that NaN, for which every comparison is false, is
        // refused too. What passes rounds to a value that fits 32 bits.
        if (!(std::fabs(d) < 2147483647.0)) return false;
        result = Variant::I4(static_cast<std::int32_t>(std::lround(d)));
      } else {
        return false;
      }
      return true;
    case automation::VT_BOOL: {
      bool bValue = false;
      if (value.m_nType == kPtBoolean && !data.empty()) {
        bValue = data[0] != 0;
      } else if (value.m_nType == kPtLong && data.size() >= 4) {
        bValue = ReadLe32(data.data()) != 0;
      } else {
        return false;
      }
      result = Variant::Bool(bValue ? automation::kVariantTrue : automation::kVariantFalse);
      return true;
    }
    case automation::VT_DATE:
      if (value.m_nType == kPtSysTime && data.size() >= 8) {
        const std::uint64_t nFileTime = ReadLe64(data.data());
        // A floating date keeps the stored wall-clock time; any other is taken as UTC and shifted
        // to local time.
        result = Variant::Date(bFloatingDate ? FloatingOleDateOfFileTime(nFileTime)
                                             : LocalOleDateOfFileTime(nFileTime));
      } else if (value.m_nType == kPtAppTime && data.size() >= 8) {
        // This type already is an OLE date in a double, so it is passed on without any zone shift.
        result = Variant::Date(DoubleOf(data));
      } else {
        return false;
      }
      return true;
    case kList: {
      automation::SafeArray list;
      list.m_nElementType = automation::VT_BSTR;
      if (value.m_nType == kPtMvUnicode || value.m_nType == kPtMvString8) {
        // A list stored with no elements still counts as present: the answer is an empty array,
        // not false.
        for (const auto& element : value.m_elements) {
          list.m_elements.push_back(Variant::Bstr(
              Utf8ToUtf16(DecodeText(element, value.m_nType == kPtMvUnicode, m_nCodePage))));
        }
      } else if (IsStringType(value.m_nType)) {
        // A single string where a list is expected becomes a list of one.
        list.m_elements.push_back(Variant::Bstr(Utf8ToUtf16(TextOf(value))));
      } else {
        return false;  // a list stored as a number is no list (seen in the wild)
      }
      result = Variant::Array(std::move(list));
      return true;
    }
    default:
      return false;
  }
}

// Answers one member. The switch takes those that need a default, a composed value or a special
// source; the rest are mapped from their DISPID to a property below it. False means the item has
// no value, with `value` left as it was; an unreadable item throws through Loaded.
bool CMapiItem::GetProperty(const CPropertyDef& def, Variant& value) {
  const CPropertyBag& bag = Loaded();
  const automation::DispId nDispId = def.m_nDispId;
  auto text = [&](const std::string& strText) {
    value = Variant::Bstr(Utf8ToUtf16(strText));
    return true;
  };
  // Looks up a property and converts it to the type of the member asked for; false if it is
  // missing or Convert has no rule for it.
  auto fromKey = [&](const CPropertyKey& key, bool bFloating) {
    const CMapiValue* pValue = bag.Find(key);
    return pValue != nullptr && Convert(def, *pValue, bFloating, value);
  };

  switch (nDispId) {
    case 0xF01E: {  // EntryID: the file's own entry identifier where it has one
      const CMapiValue* pId = bag.Find(CPropertyKey::Tag(0x0FFF));
      if (pId != nullptr && pId->m_nType == kPtBinary && !pId->m_data.empty())
        return text(HexOf(pId->m_data.data(), pId->m_data.size()));
      return text(m_strEntryId);
    }
    case 0xF0A3:  // Saved: an item read from its file has no unsaved changes
      value = Variant::Bool(automation::kVariantTrue);
      return true;
    case 0xF01C: {  // UnRead, from the read flag of PidTagMessageFlags
      const CMapiValue* pFlags = bag.Find(CPropertyKey::Tag(0x0E07));
      if (pFlags == nullptr || pFlags->m_nType != kPtLong || pFlags->m_data.size() < 4)
        return false;
      // Bit 0 set means read, so the answer is its inverse: flags 0x11 give false, flags 0x10 give
      // true.
      const bool bUnread = (ReadLe32(pFlags->m_data.data()) & 0x01) == 0;
      value = Variant::Bool(bUnread ? automation::kVariantTrue : automation::kVariantFalse);
      return true;
    }
    case 0x9100: {  // Body
      // A stored plain-text body is preferred; only without a usable one is the text derived from
      // the RTF or HTML body.
      if (fromKey(CPropertyKey::Tag(0x1000), false)) return true;
      std::string strBody;
      if (!BodyText(strBody)) return false;
      return text(strBody);
    }
    case 0x9000:  // Categories: the Keywords strings
      return fromKey(CPropertyKey::Name(PropertySet::kPublicStrings, "Keywords"), false);
    case 0x0017:  // Importance: normal unless the item says otherwise
      if (fromKey(CPropertyKey::Tag(0x0017), false)) return true;
      value = Variant::I4(1);
      return true;
    case 0x0037: {  // Subject, without the prefix-length marker some writers put in front
      std::string strSubject;
      if (!Text(0x0037, strSubject)) return false;
      // The marker is two UTF-16 units, U+0001 and a length, so it is cut in UTF-16: U+0001,
      // U+0005, "RE: Hi" gives "RE: Hi". The second unit may take several bytes in UTF-8, where a
      // fixed cut could split it. A string of one unit becomes empty.
      if (!strSubject.empty() && strSubject[0] == '\x01') {
        std::u16string text16 = Utf8ToUtf16(strSubject);
        strSubject = Utf16ToUtf8(text16.size() >= 2 ? text16.substr(2) : std::u16string());
      }
      return text(strSubject);
    }
    case 0x0E02:
    case 0x0E03:
    case 0x0E04: {  // display lists: stored, else built from the recipient table
      if (fromKey(CPropertyKey::Tag(static_cast<std::uint16_t>(nDispId)), false)) return true;
      // Without a recipient table nothing is known, so there is no value; with a table that has no
      // recipient of the type, the answer is an empty string.
      if (!bag.m_bHasRecipientTable) return false;
      // The recipient types of MAPI: 1 is To (0x0E04), 2 is Cc (0x0E03), 3 is Bcc (0x0E02).
      const std::int32_t nType = nDispId == 0x0E04 ? 1 : nDispId == 0x0E03 ? 2 : 3;
      std::string strList;
      for (const CRecipient& recipient : bag.m_recipients) {
        if (recipient.m_nType != nType) continue;
        if (!strList.empty()) strList += "; ";
        strList += recipient.m_strName;
      }
      return text(strList);
    }
    case 0xF01B: {  // VotingOptions, from the verb stream
      const CMapiValue* pStream = bag.Find(CPropertyKey::Lid(PropertySet::kCommon, 0x8520));
      std::string strOptions;
      if (pStream == nullptr || pStream->m_nType != kPtBinary ||
          !ParseVotingOptions(pStream->m_data.data(), pStream->m_data.size(), strOptions)) {
        return false;
      }
      return text(strOptions);
    }
    case 0xF61F:  // PercentComplete: a stored fraction, answered in whole percent
    {
      const CMapiValue* pValue = bag.Find(CPropertyKey::Lid(PropertySet::kTask, 0x8102));
      // Only a complete double is scaled, 0.25 giving 25. A value of another type goes through
      // Convert unscaled, so a stored integer 40 answers 40.
      if (pValue == nullptr || pValue->m_nType != kPtDouble || pValue->m_data.size() < 8)
        return fromKey(CPropertyKey::Lid(PropertySet::kTask, 0x8102), false);
      const double d = DoubleOf(pValue->m_data) * 100.0;
      if (!(std::fabs(d) < 2147483647.0)) return false;
      value = Variant::I4(static_cast<std::int32_t>(std::lround(d)));
      return true;
    }
    case 0x8016:  // UserCertificate: no stored text
      return false;
    case 0x8017:
    case 0x8018:
    case 0x8019: {  // the contact's composed names
      std::string strLast, strFirst, strMiddle, strCompany;
      (void)Text(0x3A11, strLast);
      (void)Text(0x3A06, strFirst);
      (void)Text(0x3A44, strMiddle);
      (void)Text(0x3A16, strCompany);
      // 0x8017 is the name alone, 0x8018 the company above the name, 0x8019 the name above the
      // company. Missing parts are left out, and with none at all the answer is an empty string
      // rather than no value.
      const std::string strName = LastFirst(strLast, strFirst, strMiddle);
      if (nDispId == 0x8017) return text(strName);
      if (nDispId == 0x8018) return text(JoinLines(strCompany, strName));
      return text(JoinLines(strName, strCompany));
    }
    case 0x8104:  // task start and due dates hold a wall-clock midnight
    case 0x8105:
      // Passed as floating because a shift from UTC to local time could move midnight into the day
      // before.
      return fromKey(CPropertyKey::Lid(PropertySet::kTask, nDispId), true);
    default:
      break;
  }
  // Below 0x8000 the DISPID is itself the property tag's identifier. From 0x8000 to 0x87FF it is
  // the identifier of a named property, whose set SetOfLid supplies. Anything higher has an answer
  // only if the switch handled it.
  if (nDispId < 0x8000)
    return fromKey(CPropertyKey::Tag(static_cast<std::uint16_t>(nDispId)), false);
  if (nDispId <= 0x87FF) return fromKey(CPropertyKey::Lid(SetOfLid(nDispId), nDispId), false);
  return false;
}

bool CMapiItem::BodyText(std::string& strBody) const {
  // A table reads the body in its value and its key form: it is converted once.
  if (!m_bBodyRead) {
    m_bBodyRead = true;
    // The absence of a body is remembered as well, so an item without one does not repeat the
    // decompression.
    m_bHasBody = ConvertBody(m_strBody);
  }
  strBody = m_strBody;
  return m_bHasBody;
}

bool CMapiItem::ConvertBody(std::string& strBody) const {
  const CMapiValue* pHtml = m_bag.Find(CPropertyKey::Tag(0x1013));
  // An empty HTML body counts as none, so it cannot keep an RTF body from being used.
  if (pHtml != nullptr && pHtml->m_data.empty()) pHtml = nullptr;
  const CMapiValue* pRtf = m_bag.Find(CPropertyKey::Tag(0x1009));
  std::vector<std::uint8_t> rtf;
  // True only after the RTF has decompressed to something, so damaged or empty RTF falls back to
  // the HTML body instead of giving an empty text.
  const bool bRtf = pRtf != nullptr && pRtf->m_nType == kPtBinary &&
                    DecompressRtf(pRtf->m_data.data(), pRtf->m_data.size(), rtf) && !rtf.empty();
  // The body the item was written in (PidTagNativeBody: 2 RTF, 3 HTML) is the one the others
  // were made from; without it an HTML body is taken before an RTF one.
  const CMapiValue* pNative = m_bag.Find(CPropertyKey::Tag(0x1016));
  const bool bNativeRtf = pNative != nullptr && pNative->m_nType == kPtLong &&
                          pNative->m_data.size() >= 4 && ReadLe32(pNative->m_data.data()) == 2;
  // RTF is used if it is the native body or the only one. With both present and no native mark, or
  // a mark other than 2, HTML is used.
  if (bRtf && (bNativeRtf || pHtml == nullptr)) {
    strBody = PlainTextOfRtf(rtf);
    return true;
  }
  if (pHtml == nullptr) return false;
  std::string strCharset;  // the one the document declares, unless the message says
  const CMapiValue* pCodePage = m_bag.Find(CPropertyKey::Tag(0x3FDE));
  if (pCodePage != nullptr && pCodePage->m_nType == kPtLong && pCodePage->m_data.size() >= 4)
    strCharset = CharsetOfCodePage(ReadLe32(pCodePage->m_data.data()));
  // Comes last to override the code page: a body stored as a Unicode string is UTF-16 whatever the
  // message or the document declares.
  if (pHtml->m_nType == kPtUnicode) strCharset = "UTF-16LE";
  strBody = PlainTextOfHtml(pHtml->m_data, strCharset);
  return true;
}

// Builds the user property list once, in two steps: the fields from the item's definition stream,
// or guessed from its named properties, then a value for each field.
void CMapiItem::LoadUserProperties() {
  if (m_bUserPropertiesLoaded) return;
  const CPropertyBag& bag = Loaded();
  std::vector<CFieldDefinition> fields;
  const CMapiValue* pStream = bag.Find(CPropertyKey::Lid(PropertySet::kCommon, 0x8540));
  bool bDefined =
      pStream != nullptr && pStream->m_nType == kPtBinary &&
      ParsePropertyDefinitionStream(pStream->m_data.data(), pStream->m_data.size(), fields);
  if (!bDefined) {
    // Without definitions: the public string names a user can have made (system names hold a
    // ':' or a '/').
    fields.clear();
    for (const auto& entry : bag.All()) {
      const CPropertyKey& key = entry.first;
      if (key.m_nKind != CPropertyKey::Kind::kName) continue;
      if (key.m_guid != GuidOf(PropertySet::kPublicStrings)) continue;
      // These are the item's categories, which GetProperty answers under 0x9000.
      if (EqualsNoCase(key.m_strName, "Keywords")) continue;
      if (key.m_strName.find_first_of(":/") != std::string::npos) continue;
      // A result of 0 marks a stored type with no user property type; such a property is left out.
      const std::int32_t nType = TypeOfMapiType(entry.second.m_nType);
      if (nType != 0) fields.push_back({key.m_strName, nType});
    }
  }
  std::vector<CUserPropertyData> properties;
  for (const CFieldDefinition& field : fields) {
    CUserPropertyData data;
    data.m_strName = field.m_strName;
    data.m_nType = field.m_nType;
    // The fallback that stays when the item defines the field but stores no value, or one that is
    // too short or of a type not handled below.
    data.m_value = EmptyUserValue(field.m_nType);
    const CMapiValue* pValue =
        bag.Find(CPropertyKey::Name(PropertySet::kPublicStrings, field.m_strName));
    if (pValue != nullptr) {
      const std::vector<std::uint8_t>& raw = pValue->m_data;
      // The value follows the type actually stored, not the one defined, so m_value and m_nType
      // can differ in type.
      switch (pValue->m_nType) {
        case kPtUnicode:
        case kPtString8:
          data.m_value = Variant::Bstr(Utf8ToUtf16(TextOf(*pValue)));
          break;
        case kPtDouble:
          if (raw.size() >= 8) data.m_value = Variant::R8(DoubleOf(raw));
          break;
        case kPtFloat:
          if (raw.size() >= 4) {
            // Read as a 4-byte float and then widened, since the Variant holds a double.
            float f = 0;
            std::memcpy(&f, raw.data(), 4);
            data.m_value = Variant::R8(f);
          }
          break;
        case kPtLong:
          if (raw.size() >= 4)
            data.m_value = Variant::I4(static_cast<std::int32_t>(ReadLe32(raw.data())));
          break;
        case kPtShort:
          if (raw.size() >= 2)
            data.m_value = Variant::I4(static_cast<std::int16_t>(raw[0] | (raw[1] << 8)));
          break;
        case kPtBoolean:
          if (!raw.empty())
            data.m_value =
                Variant::Bool(raw[0] != 0 ? automation::kVariantTrue : automation::kVariantFalse);
          break;
        case kPtSysTime:
          if (raw.size() >= 8)
            data.m_value = Variant::Date(LocalOleDateOfFileTime(ReadLe64(raw.data())));
          break;
        case kPtCurrency:
          // Both sides hold currency as an integer scaled by 10,000, so the raw number passes
          // unchanged: 12345 means 1.2345.
          if (raw.size() >= 8)
            data.m_value = Variant::Cy(static_cast<std::int64_t>(ReadLe64(raw.data())));
          break;
        case kPtMvUnicode:
        case kPtMvString8: {
          automation::SafeArray list;
          list.m_nElementType = automation::VT_BSTR;
          for (const auto& element : pValue->m_elements) {
            list.m_elements.push_back(Variant::Bstr(
                Utf8ToUtf16(DecodeText(element, pValue->m_nType == kPtMvUnicode, m_nCodePage))));
          }
          data.m_value = Variant::Array(std::move(list));
          break;
        }
        default:
          break;
      }
    }
    properties.push_back(std::move(data));
  }
  // The list and its flag are set only at the end: if anything above throws, the item still counts
  // as not loaded and the next call starts afresh.
  m_userProperties = std::move(properties);
  m_bUserPropertiesLoaded = true;
}

std::size_t CMapiItem::GetUserPropertyCount() {
  LoadUserProperties();
  return m_userProperties.size();
}

CUserPropertyData CMapiItem::GetUserProperty(std::size_t nIndex) {
  LoadUserProperties();
  // Returns a copy; an index at or beyond GetUserPropertyCount makes at() throw std::out_of_range.
  return m_userProperties.at(nIndex);
}

bool CMapiItem::UserPropertyRaises(std::size_t, const std::string&) { return false; }

// Decodes the recurrence pattern at the first call and keeps the result. Null means the item has
// no pattern; one that cannot be decoded throws, at each call. The pointer refers to the item's
// own member, so it must not outlive the item.
const CRecurrence* CMapiItem::Recurrence() {
  if (!m_bRecurrenceDecoded) {
    const CPropertyBag& bag = Loaded();
    m_bRecurrenceDecoded = true;
    const bool bAppointment = m_nKind == ItemKind::kAppointment;
    const CPropertyKey key = bAppointment ? CPropertyKey::Lid(PropertySet::kAppointment, 0x8216)
                                          : CPropertyKey::Lid(PropertySet::kTask, 0x8116);
    // Only appointments and tasks have patterns here; for other kinds the task key chosen above is
    // not looked up.
    const CMapiValue* pBlob =
        (bAppointment || m_nKind == ItemKind::kTask) ? bag.Find(key) : nullptr;
    if (pBlob != nullptr && pBlob->m_nType == kPtBinary) {
      CRecurrence recurrence;
      CTimeZone zone;
      if (!DecodeRecurrenceBlob(pBlob->m_data.data(), pBlob->m_data.size(), bAppointment,
                                recurrence, m_strRecurrenceError)) {
        // The error text is what tells failure from "no pattern" below, so it must not stay empty.
        if (m_strRecurrenceError.empty())
          m_strRecurrenceError = "the recurrence blob cannot be decoded";
      } else if (bAppointment && SeriesTimeZone(bag, zone, m_strRecurrenceError)) {
        // Must run before the pattern is stored, since it rewrites the dates and times in place.
        // If SeriesTimeZone fails with an error, neither branch stores a pattern and the error is
        // thrown below.
        ToLocalTime(recurrence, zone);
        m_recurrence = recurrence;
      } else if (m_strRecurrenceError.empty()) {
        m_recurrence = recurrence;  // a task's dates, or a series without a zone: as stored
      }
    }
  }
  if (!m_strRecurrenceError.empty()) {
    ThrowStandIn("the recurrence pattern of " + m_strDescription + ": " + m_strRecurrenceError);
  }
  return m_recurrence ? &*m_recurrence : nullptr;
}

// Tests only that a pattern blob is present, without decoding it: it can answer true for an item
// whose Recurrence call throws.
bool CMapiItem::HasRecurrencePattern() {
  const CPropertyBag& bag = Loaded();
  const CPropertyKey key = m_nKind == ItemKind::kAppointment
                               ? CPropertyKey::Lid(PropertySet::kAppointment, 0x8216)
                               : CPropertyKey::Lid(PropertySet::kTask, 0x8116);
  const CMapiValue* pBlob = bag.Find(key);
  return pBlob != nullptr && pBlob->m_nType == kPtBinary && !pBlob->m_data.empty();
}

// The return value tells whether a flag is stored at all, bRecurring what it says; without a
// usable flag bRecurring is left untouched.
bool CMapiItem::GetStoredIsRecurring(bool& bRecurring) {
  const CPropertyBag& bag = Loaded();
  const CPropertyKey key = m_nKind == ItemKind::kAppointment
                               ? CPropertyKey::Lid(PropertySet::kAppointment, 0x8223)
                               : CPropertyKey::Lid(PropertySet::kTask, 0x8126);
  const CMapiValue* pFlag = bag.Find(key);
  if (pFlag == nullptr || pFlag->m_nType != kPtBoolean || pFlag->m_data.empty()) return false;
  bRecurring = pFlag->m_data[0] != 0;
  return true;
}

// Answers by member name from the decoded pattern. False means no pattern, no times or an unknown
// name; a pattern that cannot be decoded throws through Recurrence.
bool CMapiItem::GetPatternProperty(const CPropertyDef& def, Variant& value) {
  const CRecurrence* p = Recurrence();
  if (p == nullptr) return false;
  const std::string strName = def.m_pszName;
  auto i4 = [&](std::int32_t n) {
    value = Variant::I4(n);
    return true;
  };
  auto flag = [&](bool b) {
    value = Variant::Bool(b ? automation::kVariantTrue : automation::kVariantFalse);
    return true;
  };
  auto date = [&](double d) {
    value = Variant::Date(d);
    return true;
  };
  if (strName == "RecurrenceType") return i4(p->m_nRecurrenceType);
  if (strName == "Interval") return i4(p->m_nInterval);
  if (strName == "DayOfWeekMask") return i4(p->m_nDayOfWeekMask);
  if (strName == "DayOfMonth") return i4(p->m_nDayOfMonth);
  if (strName == "Instance") return i4(p->m_nInstance);
  if (strName == "MonthOfYear") return i4(p->m_nMonthOfYear);
  if (strName == "Occurrences") return i4(p->m_nOccurrences);
  if (strName == "NoEndDate") return flag(p->m_bNoEndDate);
  if (strName == "Regenerate") return flag(p->m_bRegenerate);
  if (strName == "PatternStartDate") return date(p->m_dPatternStartDate);
  if (strName == "PatternEndDate") return date(p->m_dPatternEndDate);
  // Guards the three members below it, which have no value in a pattern without times. A member
  // that does not depend on times must be tested above this line.
  if (!p->m_bHasTimes) return false;
  if (strName == "StartTime") return date(p->m_dStartTime);
  if (strName == "EndTime") return date(p->m_dEndTime);
  if (strName == "Duration") return i4(p->m_nDuration);
  return false;
}

bool CMapiItem::PatternRaises(const std::string&) { return false; }

}  // namespace standin
