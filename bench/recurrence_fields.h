// bench/recurrence_fields.h: the appointment table's recurrence fields, which the benchmark's
// --recurrence selects beside the key field: each read from the item's recurrence pattern.
#pragma once

#include <cstdint>

#include "automation/item_dispids.h"
#include "bench/options.h"

namespace bench {

// Bit t of a type mask: the field's value shows for RecurrenceType t.
constexpr std::uint8_t kAnyType = 0xFF;
constexpr std::uint8_t kWeekly = 1u << 1 | 1u << 3 | 1u << 6;  // the day-of-week types
constexpr std::uint8_t kNth = 1u << 3 | 1u << 6;               // the "nth day" types
constexpr std::uint8_t kYearly = 1u << 5 | 1u << 6;

struct CRecurrenceField {
  std::uint16_t nStringId;  // the field's name
  std::int32_t nDispId;     // the pattern's property
  std::uint8_t nTypeMask;   // the types its value shows for (otherwise null)
  bool bUnlessNoEndDate;    // null when the pattern has no end date
};

constexpr CRecurrenceField kRecurrenceFields[] = {
    {2747, automation::dispid::kPatternDayOfMonth, kAnyType, false},    // Day of month (Recurrence)
    {2746, automation::dispid::kPatternDayOfWeekMask, kWeekly, false},  // Day of week (Recurrence)
    {2748, automation::dispid::kPatternDuration, kAnyType, false},      // Recurrence Duration
    {2749, automation::dispid::kPatternEndDate, kAnyType, true},        // Recurrence Range End Date
    {2750, automation::dispid::kPatternEndTime, kAnyType, true},        // Recurrence Range End Time
    {2751, automation::dispid::kPatternInstance, kNth, false},          // Recurrence Instance
    {2757, automation::dispid::kPatternInterval, kAnyType, false},      // Recurrence Interval
    {2758, automation::dispid::kPatternMonthOfYear, kYearly, false},  // Month of year (Recurrence)
    {2771, automation::dispid::kPatternNoEndDate, kAnyType, false},   // No end date (Recurrences)
    {2772, automation::dispid::kPatternOccurrences, kAnyType, true},  // Recurrence Occurrences
    {2773, automation::dispid::kPatternStartDate, kAnyType, false},   // Recurrence Range Start Date
    {2774, automation::dispid::kPatternStartTime, kAnyType, false},   // Recurrence Range Start Time
    {2775, automation::dispid::kPatternRecurrenceType, kAnyType, false},  // Recurrence
    {2776, automation::dispid::kPatternRegenerate, kAnyType, false},      // Recurrence Regenerate
};

// The --recurrence of both sides.
inline const COption kRecurrenceOption = {
    "recurrence", COptionKind::kFlag, nullptr, "0",
    "appointments: read the key field and the fourteen recurrence fields instead"};

}  // namespace bench
