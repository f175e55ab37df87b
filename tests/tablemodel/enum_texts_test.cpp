// tests/tablemodel/enum_texts_test.cpp: every enumeration's listed values and an unlisted one.
#include "tablemodel/enum_texts.h"

#include <gtest/gtest.h>

namespace {

using Converter = std::string (*)(std::int32_t);

struct EnumCase {
  const char* pszName;
  EnumerationId nEnumeration;
  Converter pConverter;
  std::int32_t nValue;
  std::uint16_t nStringId;
  const char* pszText;
};

const EnumCase kCases[] = {
    {"importance", EnumerationId::kImportance, &ImportanceText, 0, 2215, "Low importance"},
    {"importance", EnumerationId::kImportance, &ImportanceText, 1, 2216, "Normal importance"},
    {"importance", EnumerationId::kImportance, &ImportanceText, 2, 2217, "High importance"},
    {"importance", EnumerationId::kImportance, &ImportanceText, 3, 2106, "Unknown"},
    {"importance", EnumerationId::kImportance, &ImportanceText, -1, 2106, "Unknown"},
    {"sensitivity", EnumerationId::kSensitivity, &SensitivityText, 0, 2221, "Normal"},
    {"sensitivity", EnumerationId::kSensitivity, &SensitivityText, 1, 2218, "Personal"},
    {"sensitivity", EnumerationId::kSensitivity, &SensitivityText, 2, 2219, "Private"},
    {"sensitivity", EnumerationId::kSensitivity, &SensitivityText, 3, 2220, "Confidential"},
    {"sensitivity", EnumerationId::kSensitivity, &SensitivityText, 4, 2106, "Unknown"},
    {"busy", EnumerationId::kBusyStatus, &BusyStatusText, 0, 2523, "Free"},
    {"busy", EnumerationId::kBusyStatus, &BusyStatusText, 1, 2524, "Tentative"},
    {"busy", EnumerationId::kBusyStatus, &BusyStatusText, 2, 2525, "Busy"},
    {"busy", EnumerationId::kBusyStatus, &BusyStatusText, 3, 2526, "Out of office"},
    {"busy", EnumerationId::kBusyStatus, &BusyStatusText, 4, 2106, "Unknown"},
    {"meeting", EnumerationId::kMeetingStatus, &MeetingStatusText, 0, 2538, "None"},
    {"meeting", EnumerationId::kMeetingStatus, &MeetingStatusText, 1, 2539, "Meeting Organizer"},
    {"meeting", EnumerationId::kMeetingStatus, &MeetingStatusText, 2, 2540, "Tentatively accepted"},
    {"meeting", EnumerationId::kMeetingStatus, &MeetingStatusText, 3, 2541, "Accepted"},
    {"meeting", EnumerationId::kMeetingStatus, &MeetingStatusText, 4, 2542, "Declined"},
    {"meeting", EnumerationId::kMeetingStatus, &MeetingStatusText, 5, 2543, "Not yet accepted"},
    {"meeting", EnumerationId::kMeetingStatus, &MeetingStatusText, 8, 2531, "Forward"},
    {"meeting", EnumerationId::kMeetingStatus, &MeetingStatusText, 6, 2106, "Unknown"},
    {"response", EnumerationId::kResponseStatus, &ResponseStatusText, 0, 2106, "Unknown"},
    {"response", EnumerationId::kResponseStatus, &ResponseStatusText, 1, 2532, "Organized"},
    {"response", EnumerationId::kResponseStatus, &ResponseStatusText, 2, 2533, "Tentative"},
    {"response", EnumerationId::kResponseStatus, &ResponseStatusText, 3, 2534, "Accepted"},
    {"response", EnumerationId::kResponseStatus, &ResponseStatusText, 4, 2535, "Declined"},
    {"response", EnumerationId::kResponseStatus, &ResponseStatusText, 5, 2536, "Not responded"},
    {"response", EnumerationId::kResponseStatus, &ResponseStatusText, 6, 2106, "Unknown"},
    {"gender", EnumerationId::kGender, &GenderText, 0, 2351, "Unspecified"},
    {"gender", EnumerationId::kGender, &GenderText, 1, 2352, "Female"},
    {"gender", EnumerationId::kGender, &GenderText, 2, 2353, "Male"},
    {"gender", EnumerationId::kGender, &GenderText, 3, 2106, "Unknown"},
    {"mailing", EnumerationId::kMailingAddress, &MailingAddressText, 0, 2435, "None"},
    {"mailing", EnumerationId::kMailingAddress, &MailingAddressText, 1, 2436, "Home"},
    {"mailing", EnumerationId::kMailingAddress, &MailingAddressText, 2, 2437, "Business"},
    {"mailing", EnumerationId::kMailingAddress, &MailingAddressText, 3, 2438, "Other"},
    {"mailing", EnumerationId::kMailingAddress, &MailingAddressText, 4, 2106, "Unknown"},
    {"flag", EnumerationId::kFlagStatus, &FlagStatusText, 0, 2819, "Normal"},
    {"flag", EnumerationId::kFlagStatus, &FlagStatusText, 1, 2820, "Completed"},
    {"flag", EnumerationId::kFlagStatus, &FlagStatusText, 2, 2821, "Flagged"},
    {"flag", EnumerationId::kFlagStatus, &FlagStatusText, 5, 2106, "Unknown"},
    {"remote", EnumerationId::kRemoteStatus, &RemoteStatusText, 0, 2822, "None"},
    {"remote", EnumerationId::kRemoteStatus, &RemoteStatusText, 1, 2823, "Marked"},
    {"remote", EnumerationId::kRemoteStatus, &RemoteStatusText, 2, 2824, "Marked for download"},
    {"remote", EnumerationId::kRemoteStatus, &RemoteStatusText, 3, 2825, "Marked for copy"},
    {"remote", EnumerationId::kRemoteStatus, &RemoteStatusText, 4, 2826, "Marked for delete"},
    {"remote", EnumerationId::kRemoteStatus, &RemoteStatusText, 5, 2106, "Unknown"},
    {"delegation", EnumerationId::kDelegationState, &DelegationStateText, 0, 2719, "Not delegated"},
    {"delegation", EnumerationId::kDelegationState, &DelegationStateText, 1, 2720, "Unknown"},
    {"delegation", EnumerationId::kDelegationState, &DelegationStateText, 2, 2721, "Accepted"},
    {"delegation", EnumerationId::kDelegationState, &DelegationStateText, 3, 2722, "Declined"},
    {"delegation", EnumerationId::kDelegationState, &DelegationStateText, 4, 2106, "Unknown"},
    {"ownership", EnumerationId::kOwnership, &OwnershipText, 0, 2723, "New task"},
    {"ownership", EnumerationId::kOwnership, &OwnershipText, 1, 2724, "Delegated task"},
    {"ownership", EnumerationId::kOwnership, &OwnershipText, 2, 2725, "Own task"},
    {"ownership", EnumerationId::kOwnership, &OwnershipText, 3, 2106, "Unknown"},
    {"task status", EnumerationId::kTaskStatus, &TaskStatusText, 0, 2726, "Not started"},
    {"task status", EnumerationId::kTaskStatus, &TaskStatusText, 1, 2727, "In progress"},
    {"task status", EnumerationId::kTaskStatus, &TaskStatusText, 2, 2728, "Completed"},
    {"task status", EnumerationId::kTaskStatus, &TaskStatusText, 3, 2729,
     "Waiting for someone else"},
    {"task status", EnumerationId::kTaskStatus, &TaskStatusText, 4, 2730, "Deferred"},
    {"task status", EnumerationId::kTaskStatus, &TaskStatusText, 5, 2106, "Unknown"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 1, 2739, "Sunday"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 2, 2740, "Monday"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 4, 2741, "Tuesday"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 8, 2742, "Wednesday"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 16, 2743, "Thursday"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 32, 2744, "Friday"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 64, 2745, "Saturday"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 10, 2106, "Unknown"},  // two days
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 0, 2106, "Unknown"},   // no day
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 127, 2106, "Unknown"},
    {"day of week", EnumerationId::kDayOfWeek, &DayOfWeekText, 128, 2106, "Unknown"},
    {"instance", EnumerationId::kInstance, &InstanceText, 1, 2752, "First"},
    {"instance", EnumerationId::kInstance, &InstanceText, 2, 2753, "Second"},
    {"instance", EnumerationId::kInstance, &InstanceText, 3, 2754, "Third"},
    {"instance", EnumerationId::kInstance, &InstanceText, 4, 2755, "Fourth"},
    {"instance", EnumerationId::kInstance, &InstanceText, 5, 2756, "Last"},
    {"instance", EnumerationId::kInstance, &InstanceText, 0, 2106, "Unknown"},
    {"instance", EnumerationId::kInstance, &InstanceText, 6, 2106, "Unknown"},
    {"month", EnumerationId::kMonth, &MonthText, 1, 2759, "January"},
    {"month", EnumerationId::kMonth, &MonthText, 2, 2760, "February"},
    {"month", EnumerationId::kMonth, &MonthText, 3, 2761, "March"},
    {"month", EnumerationId::kMonth, &MonthText, 4, 2762, "April"},
    {"month", EnumerationId::kMonth, &MonthText, 5, 2763, "May"},
    {"month", EnumerationId::kMonth, &MonthText, 6, 2764, "June"},
    {"month", EnumerationId::kMonth, &MonthText, 7, 2765, "July"},
    {"month", EnumerationId::kMonth, &MonthText, 8, 2766, "August"},
    {"month", EnumerationId::kMonth, &MonthText, 9, 2767, "September"},
    {"month", EnumerationId::kMonth, &MonthText, 10, 2768, "October"},
    {"month", EnumerationId::kMonth, &MonthText, 11, 2769, "November"},
    {"month", EnumerationId::kMonth, &MonthText, 12, 2770, "December"},
    {"month", EnumerationId::kMonth, &MonthText, 0, 2106, "Unknown"},
    {"month", EnumerationId::kMonth, &MonthText, 13, 2106, "Unknown"},
    {"recurrence", EnumerationId::kRecurrenceType, &RecurrenceTypeText, 0, 2777, "Daily"},
    {"recurrence", EnumerationId::kRecurrenceType, &RecurrenceTypeText, 1, 2779, "Weekly"},
    {"recurrence", EnumerationId::kRecurrenceType, &RecurrenceTypeText, 2, 2778, "Monthly"},
    {"recurrence", EnumerationId::kRecurrenceType, &RecurrenceTypeText, 3, 2780, "Every Nth month"},
    {"recurrence", EnumerationId::kRecurrenceType, &RecurrenceTypeText, 4, 2106, "Unknown"},
    {"recurrence", EnumerationId::kRecurrenceType, &RecurrenceTypeText, 5, 2781, "Yearly"},
    {"recurrence", EnumerationId::kRecurrenceType, &RecurrenceTypeText, 6, 2782, "Every Nth year"},
    {"recurrence", EnumerationId::kRecurrenceType, &RecurrenceTypeText, 7, 2106, "Unknown"},
};

TEST(EnumTextsTest, EveryListedValueAndUnlistedValues) {
  for (const EnumCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.pszName << " " << c.nValue);
    EXPECT_EQ(EnumStringId(c.nEnumeration, c.nValue), c.nStringId);
    EXPECT_EQ(c.pConverter(c.nValue), c.pszText);
    EXPECT_EQ(EnumText(c.nEnumeration, c.nValue), c.pszText);
  }
}

// The case table above names every entry of every enumeration table, so no listed value goes
// untested.
TEST(EnumTextsTest, CasesCoverEveryListedValue) {
  for (int n = 1; n <= static_cast<int>(EnumerationId::kRecurrenceType); ++n) {
    auto nEnumeration = static_cast<EnumerationId>(n);
    CEnumTable table = GetEnumTable(nEnumeration);
    ASSERT_GT(table.nEntries, 0u) << n;
    for (std::size_t i = 0; i < table.nEntries; ++i) {
      bool bCovered = false;
      for (const EnumCase& c : kCases)
        bCovered |= c.nEnumeration == nEnumeration && c.nValue == table.pEntries[i].nValue;
      EXPECT_TRUE(bCovered) << "enumeration " << n << " value " << table.pEntries[i].nValue;
    }
  }
}

TEST(EnumTextsTest, NoEnumerationReadsUnknown) {
  EXPECT_EQ(GetEnumTable(EnumerationId::kNone).nEntries, 0u);
  EXPECT_EQ(EnumStringId(EnumerationId::kNone, 0), kUnknownTextId);
}

}  // namespace
