// tablemodel/enum_texts.h: the texts of Outlook's enumerated property values, from the string
// table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tablemodel {

// The enumerations whose values read as texts. Each has a table of (value, string id) pairs;
// a value the table does not list reads as string kUnknownTextId.
enum class EnumerationId : std::uint8_t {
  kNone,  // not an enumeration
  kImportance,
  kSensitivity,
  kBusyStatus,
  kMeetingStatus,
  kResponseStatus,
  kGender,
  kMailingAddress,
  kFlagStatus,
  kRemoteStatus,
  kDelegationState,
  kOwnership,
  kTaskStatus,
  kDayOfWeek,
  kInstance,
  kMonth,
  kRecurrenceType,
};

// "Unknown": the text of every value an enumeration does not list.
constexpr std::uint16_t kUnknownTextId = 2106;

// One listed value of an enumeration and the string id of its text.
struct CEnumEntry {
  std::int32_t m_nValue;
  std::uint16_t m_nStringId;
};

// The listed values of an enumeration (an empty list for kNone).
struct CEnumTable {
  const CEnumEntry* m_pEntries;
  std::size_t m_nEntries;
};
CEnumTable GetEnumTable(EnumerationId nEnumeration) noexcept;

// The string id that value `nValue` of the enumeration reads as: the listed id, or
// kUnknownTextId for a value the enumeration does not list (and for kNone).
std::uint16_t EnumStringId(EnumerationId nEnumeration, std::int32_t nValue) noexcept;

// The text of that string id from the current resource module, in the current language's code
// page (empty when the id has no text there). Throws std::bad_alloc when memory runs out.
std::string EnumText(EnumerationId nEnumeration, std::int32_t nValue);

}  // namespace tablemodel
