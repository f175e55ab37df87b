// itemtables/appointment_rows.cpp: the Appointment table's definition: its field rows, the
// recurrence rows read from the item's recurrence pattern, and its list property.
#include <iterator>

#include "itemtables/common_rows.h"
#include "itemtables/item_tables.h"

namespace itemtables {

namespace {

using namespace commonrows;

// When the value form shows a recurrence value: the day of the week means something only for the
// weekly and nth-day patterns, the instance only for the nth patterns, the month only for the
// yearly ones; the end and the count of occurrences mean nothing while there is no end date.
constexpr CRecurrenceCondition kWeeklyOrNth = {(1u << 1) | (1u << 3) | (1u << 6), false};
constexpr CRecurrenceCondition kNth = {(1u << 3) | (1u << 6), false};
constexpr CRecurrenceCondition kYearly = {(1u << 5) | (1u << 6), false};
constexpr CRecurrenceCondition kUntilTheEnd = {kAnyRecurrenceType, true};

constexpr CListProperty kLists[] = {{dispid::kCategories, kExpandAppointmentCategories}};

constexpr auto kRows = JoinRows(
    std::array{
        kRowBillingInformation,                 // Billing Information
        Memo(2544, dispid::kBody),              // Notes (Body)
        Element(2733, dispid::kCategories, 0),  // Categories
    },
    kItemRowsBeforeVersions, kSavedRow, kVersionRows, kItemRowsAfterSaved,
    std::array{
        Boolean(2500, 0x8215),                                         // All Day Event
        Enumeration(2501, 14, 0x8205, EnumerationId::kBusyStatus),     // Busy Status
        Integer(2502, 0x8213),                                         // Duration
        Date(2503, 0x820E),                                            // End Date
        TimeOfDay(2504, 0x820E),                                       // End Time
        Boolean(2505, dispid::kIsRecurring),                           // Recurring
        Text(2506, 0x8208),                                            // Location
        Enumeration(2507, 18, 0x8217, EnumerationId::kMeetingStatus),  // Meeting Status
        Text(2508, 0x0E03),                                            // Optional Attendees
        Text(2537, 0x0042),                                            // Organizer
        Integer(2510, 0x8501),                                         // Remind Beforehand
    },
    kReminderRows,
    std::array{
        Date(2515, 0x8220),                                             // Reply Date
        TimeOfDay(2516, 0x8220),                                        // Reply Time
        Text(2517, 0x0E04),                                             // Required Attendees
        Text(2518, 0x0E02),                                             // Resources
        Boolean(2519, 0x0063),                                          // Response Requested
        Enumeration(2520, 14, 0x8218, EnumerationId::kResponseStatus),  // Response Status
        Date(2521, 0x820D),                                             // Start Date
        TimeOfDay(2522, 0x820D),                                        // Start Time
        FromRecurrencePattern(Long(2747, dispid::kPatternDayOfMonth)),
        FromRecurrencePattern(
            Enumeration(2746, 10, dispid::kPatternDayOfWeekMask, EnumerationId::kDayOfWeek),
            kWeeklyOrNth),
        FromRecurrencePattern(Long(2748, dispid::kPatternDuration)),
        FromRecurrencePattern(Date(2749, dispid::kPatternEndDate), kUntilTheEnd),
        FromRecurrencePattern(TimeOfDay(2750, dispid::kPatternEndTime), kUntilTheEnd),
        FromRecurrencePattern(
            Enumeration(2751, 7, dispid::kPatternInstance, EnumerationId::kInstance), kNth),
        FromRecurrencePattern(Long(2757, dispid::kPatternInterval)),
        FromRecurrencePattern(
            Enumeration(2758, 10, dispid::kPatternMonthOfYear, EnumerationId::kMonth), kYearly),
        FromRecurrencePattern(Boolean(2771, dispid::kPatternNoEndDate)),
        FromRecurrencePattern(Long(2772, dispid::kPatternOccurrences), kUntilTheEnd),
        FromRecurrencePattern(Date(2773, dispid::kPatternStartDate)),
        FromRecurrencePattern(TimeOfDay(2774, dispid::kPatternStartTime)),
        FromRecurrencePattern(
            Enumeration(2775, 30, dispid::kPatternRecurrenceType, EnumerationId::kRecurrenceType)),
        FromRecurrencePattern(Boolean(2776, dispid::kPatternRegenerate)),
    });
static_assert(std::size(kRows) == 55, "the Appointment table declares 55 built-in fields");

constexpr CTableDefinition kDefinition = [] {
  CTableDefinition definition = DefinitionOf(kRows, kLists);
  definition.m_nIsRecurring = dispid::kIsRecurring;
  return definition;
}();

}  // namespace

const CTableDefinition& AppointmentDefinition() noexcept { return kDefinition; }

}  // namespace itemtables
