// tablemodel/enum_texts.h: the texts of Outlook's enumerated property values, from the string
// table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
  std::int32_t nValue;
  std::uint16_t nStringId;
};

// The listed values of an enumeration (an empty list for kNone).
struct CEnumTable {
  const CEnumEntry* pEntries;
  std::size_t nEntries;
};
CEnumTable GetEnumTable(EnumerationId nEnumeration) noexcept;

// The string id that value `nValue` of the enumeration reads as: the listed id, or
// kUnknownTextId for a value the enumeration does not list (and for kNone).
std::uint16_t EnumStringId(EnumerationId nEnumeration, std::int32_t nValue) noexcept;

// The text of that string id from the current resource module, in the current language's code
// page (empty when the id has no text there). Throws std::bad_alloc when memory runs out.
std::string EnumText(EnumerationId nEnumeration, std::int32_t nValue);

// One converter per enumeration, each EnumText of its own table. A day-of-week value is a bit
// mask: only a mask with exactly one day bit names a day; several days or none read "Unknown".
std::string ImportanceText(std::int32_t nValue);
std::string SensitivityText(std::int32_t nValue);
std::string BusyStatusText(std::int32_t nValue);
std::string MeetingStatusText(std::int32_t nValue);
std::string ResponseStatusText(std::int32_t nValue);
std::string GenderText(std::int32_t nValue);
std::string MailingAddressText(std::int32_t nValue);
std::string FlagStatusText(std::int32_t nValue);
std::string RemoteStatusText(std::int32_t nValue);
std::string DelegationStateText(std::int32_t nValue);
std::string OwnershipText(std::int32_t nValue);
std::string TaskStatusText(std::int32_t nValue);
std::string DayOfWeekText(std::int32_t nValue);
std::string InstanceText(std::int32_t nValue);
std::string MonthText(std::int32_t nValue);
std::string RecurrenceTypeText(std::int32_t nValue);
