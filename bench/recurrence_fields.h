// bench/recurrence_fields.h: the appointment table's recurrence fields, which the benchmark's
// --recurrence selects beside the key field: each read from the item's recurrence pattern.
#pragma once

#include <cstdint>

#include "bench/options.h"

namespace bench {

struct CRecurrenceField {
  std::uint16_t nStringId;  // the field's name
  std::int32_t nDispId;     // the pattern's property
};

constexpr std::int32_t kIsRecurring = 0x8223;           // item: property, VT_BOOL
constexpr std::int32_t kGetRecurrencePattern = 0xF0A4;  // item: method, the pattern
constexpr std::int32_t kPatternRecurrenceType = 0x1007;
constexpr std::int32_t kPatternNoEndDate = 0x100B;

constexpr CRecurrenceField kRecurrenceFields[] = {
    {2747, 0x1000},  // Day of month (Recurrence): DayOfMonth
    {2746, 0x1001},  // Day of week (Recurrence): DayOfWeekMask
    {2748, 0x100D},  // Recurrence Duration: Duration
    {2749, 0x1002},  // Recurrence Range End Date: PatternEndDate
    {2750, 0x100C},  // Recurrence Range End Time: EndTime
    {2751, 0x1003},  // Recurrence Instance: Instance
    {2757, 0x1004},  // Recurrence Interval: Interval
    {2758, 0x1006},  // Month of year (Recurrence): MonthOfYear
    {2771, 0x100B},  // No end date (Recurrences): NoEndDate
    {2772, 0x1005},  // Recurrence Occurrences: Occurrences
    {2773, 0x1008},  // Recurrence Range Start Date: PatternStartDate
    {2774, 0x1009},  // Recurrence Range Start Time: StartTime
    {2775, 0x1007},  // Recurrence: RecurrenceType
    {2776, 0x100A},  // Recurrence Regenerate: Regenerate
};

// The --recurrence of both sides.
inline const COption kRecurrenceOption = {
    "recurrence", COptionKind::kFlag, nullptr, "0",
    "appointments: read the key field and the fourteen recurrence fields instead"};

}  // namespace bench
