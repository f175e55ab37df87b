// bench/recurrence_fields.h: the appointment table's recurrence fields, which the benchmark's
// --recurrence selects beside the key field: each read from the item's recurrence pattern.
#pragma once

#include <cstdint>

#include "automation/item_dispids.h"
#include "bench/options.h"

namespace bench {

struct CRecurrenceField {
  std::uint16_t nStringId;  // the field's name
  std::int32_t nDispId;     // the pattern's property
};

constexpr CRecurrenceField kRecurrenceFields[] = {
    {2747, automation::dispid::kPatternDayOfMonth},      // Day of month (Recurrence)
    {2746, automation::dispid::kPatternDayOfWeekMask},   // Day of week (Recurrence)
    {2748, automation::dispid::kPatternDuration},        // Recurrence Duration
    {2749, automation::dispid::kPatternEndDate},         // Recurrence Range End Date
    {2750, automation::dispid::kPatternEndTime},         // Recurrence Range End Time
    {2751, automation::dispid::kPatternInstance},        // Recurrence Instance
    {2757, automation::dispid::kPatternInterval},        // Recurrence Interval
    {2758, automation::dispid::kPatternMonthOfYear},     // Month of year (Recurrence)
    {2771, automation::dispid::kPatternNoEndDate},       // No end date (Recurrences)
    {2772, automation::dispid::kPatternOccurrences},     // Recurrence Occurrences
    {2773, automation::dispid::kPatternStartDate},       // Recurrence Range Start Date
    {2774, automation::dispid::kPatternStartTime},       // Recurrence Range Start Time
    {2775, automation::dispid::kPatternRecurrenceType},  // Recurrence
    {2776, automation::dispid::kPatternRegenerate},      // Recurrence Regenerate
};

// The --recurrence of both sides.
inline const COption kRecurrenceOption = {
    "recurrence", COptionKind::kFlag, nullptr, "0",
    "appointments: read the key field and the fourteen recurrence fields instead"};

}  // namespace bench
