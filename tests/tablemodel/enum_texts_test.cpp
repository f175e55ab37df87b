// tests/tablemodel/enum_texts_test.cpp: every enumeration's listed values and an unlisted one.
#include "tablemodel/enum_texts.h"

#include <gtest/gtest.h>

using namespace tablemodel;

namespace {

// Checks the mapping from an enumeration's number to a string id and an English text, with one row
// of kCases per expectation. The first test runs every row through EnumStringId and EnumText. The
// second goes the other way, from the entries GetEnumTable returns back to the rows, so an entry
// added to a table without a row here fails. The last covers kNone, which has no entries and so no
// row.
struct EnumCase {
  // Only a label for failure messages; nEnumeration alone decides which table is looked up.
  const char* pszName;
  EnumerationId nEnumeration;
  // Signed, so that a row can also ask for a value below the listed ones, as importance -1 does.
  std::int32_t nValue;
  // Kept beside the text because texts repeat: delegation 1 is a listed value whose own string
  // 2720 reads "Unknown", while the unlisted delegation 4 falls back to 2106 with the same text.
  // Only the id tells the two apart.
  std::uint16_t nStringId;
  const char* pszText;
};

// Rows with id 2106 are the unlisted values, chosen just outside a range or in a gap: meeting
// status skips from 5 to 8, so 6 is unknown, and recurrence has no 4. Ids need not follow the
// values either: recurrence 1 is 2779 and 2 is 2778. Days of the week are single bits, so 10 (2 +
// 8, Monday and Wednesday) matches no entry and reads "Unknown", as do 0 and 127.
const EnumCase kCases[] = {
    {"importance", EnumerationId::kImportance, 0, 2215, "Low importance"},
    {"importance", EnumerationId::kImportance, 1, 2216, "Normal importance"},
    {"importance", EnumerationId::kImportance, 2, 2217, "High importance"},
    {"importance", EnumerationId::kImportance, 3, 2106, "Unknown"},
    {"importance", EnumerationId::kImportance, -1, 2106, "Unknown"},
    {"sensitivity", EnumerationId::kSensitivity, 0, 2221, "Normal"},
    {"sensitivity", EnumerationId::kSensitivity, 1, 2218, "Personal"},
    {"sensitivity", EnumerationId::kSensitivity, 2, 2219, "Private"},
    {"sensitivity", EnumerationId::kSensitivity, 3, 2220, "Confidential"},
    {"sensitivity", EnumerationId::kSensitivity, 4, 2106, "Unknown"},
    {"busy", EnumerationId::kBusyStatus, 0, 2523, "Free"},
    {"busy", EnumerationId::kBusyStatus, 1, 2524, "Tentative"},
    {"busy", EnumerationId::kBusyStatus, 2, 2525, "Busy"},
    {"busy", EnumerationId::kBusyStatus, 3, 2526, "Out of office"},
    {"busy", EnumerationId::kBusyStatus, 4, 2106, "Unknown"},
    {"meeting", EnumerationId::kMeetingStatus, 0, 2538, "None"},
    {"meeting", EnumerationId::kMeetingStatus, 1, 2539, "Meeting Organizer"},
    {"meeting", EnumerationId::kMeetingStatus, 2, 2540, "Tentatively accepted"},
    {"meeting", EnumerationId::kMeetingStatus, 3, 2541, "Accepted"},
    {"meeting", EnumerationId::kMeetingStatus, 4, 2542, "Declined"},
    {"meeting", EnumerationId::kMeetingStatus, 5, 2543, "Not yet accepted"},
    {"meeting", EnumerationId::kMeetingStatus, 8, 2531, "Forward"},
    {"meeting", EnumerationId::kMeetingStatus, 6, 2106, "Unknown"},
    {"response", EnumerationId::kResponseStatus, 0, 2106, "Unknown"},
    {"response", EnumerationId::kResponseStatus, 1, 2532, "Organized"},
    {"response", EnumerationId::kResponseStatus, 2, 2533, "Tentative"},
    {"response", EnumerationId::kResponseStatus, 3, 2534, "Accepted"},
    {"response", EnumerationId::kResponseStatus, 4, 2535, "Declined"},
    {"response", EnumerationId::kResponseStatus, 5, 2536, "Not responded"},
    {"response", EnumerationId::kResponseStatus, 6, 2106, "Unknown"},
    {"gender", EnumerationId::kGender, 0, 2351, "Unspecified"},
    {"gender", EnumerationId::kGender, 1, 2352, "Female"},
    {"gender", EnumerationId::kGender, 2, 2353, "Male"},
    {"gender", EnumerationId::kGender, 3, 2106, "Unknown"},
    {"mailing", EnumerationId::kMailingAddress, 0, 2435, "None"},
    {"mailing", EnumerationId::kMailingAddress, 1, 2436, "Home"},
    {"mailing", EnumerationId::kMailingAddress, 2, 2437, "Business"},
    {"mailing", EnumerationId::kMailingAddress, 3, 2438, "Other"},
    {"mailing", EnumerationId::kMailingAddress, 4, 2106, "Unknown"},
    {"flag", EnumerationId::kFlagStatus, 0, 2819, "Normal"},
    {"flag", EnumerationId::kFlagStatus, 1, 2820, "Completed"},
    {"flag", EnumerationId::kFlagStatus, 2, 2821, "Flagged"},
    {"flag", EnumerationId::kFlagStatus, 5, 2106, "Unknown"},
    {"remote", EnumerationId::kRemoteStatus, 0, 2822, "None"},
    {"remote", EnumerationId::kRemoteStatus, 1, 2823, "Marked"},
    {"remote", EnumerationId::kRemoteStatus, 2, 2824, "Marked for download"},
    {"remote", EnumerationId::kRemoteStatus, 3, 2825, "Marked for copy"},
    {"remote", EnumerationId::kRemoteStatus, 4, 2826, "Marked for delete"},
    {"remote", EnumerationId::kRemoteStatus, 5, 2106, "Unknown"},
    {"delegation", EnumerationId::kDelegationState, 0, 2719, "Not delegated"},
    {"delegation", EnumerationId::kDelegationState, 1, 2720, "Unknown"},
    {"delegation", EnumerationId::kDelegationState, 2, 2721, "Accepted"},
    {"delegation", EnumerationId::kDelegationState, 3, 2722, "Declined"},
    {"delegation", EnumerationId::kDelegationState, 4, 2106, "Unknown"},
    {"ownership", EnumerationId::kOwnership, 0, 2723, "New task"},
    {"ownership", EnumerationId::kOwnership, 1, 2724, "Delegated task"},
    {"ownership", EnumerationId::kOwnership, 2, 2725, "Own task"},
    {"ownership", EnumerationId::kOwnership, 3, 2106, "Unknown"},
    {"task status", EnumerationId::kTaskStatus, 0, 2726, "Not started"},
    {"task status", EnumerationId::kTaskStatus, 1, 2727, "In progress"},
    {"task status", EnumerationId::kTaskStatus, 2, 2728, "Completed"},
    {"task status", EnumerationId::kTaskStatus, 3, 2729, "Waiting for someone else"},
    {"task status", EnumerationId::kTaskStatus, 4, 2730, "Deferred"},
    {"task status", EnumerationId::kTaskStatus, 5, 2106, "Unknown"},
    {"day of week", EnumerationId::kDayOfWeek, 1, 2739, "Sunday"},
    {"day of week", EnumerationId::kDayOfWeek, 2, 2740, "Monday"},
    {"day of week", EnumerationId::kDayOfWeek, 4, 2741, "Tuesday"},
    {"day of week", EnumerationId::kDayOfWeek, 8, 2742, "Wednesday"},
    {"day of week", EnumerationId::kDayOfWeek, 16, 2743, "Thursday"},
    {"day of week", EnumerationId::kDayOfWeek, 32, 2744, "Friday"},
    {"day of week", EnumerationId::kDayOfWeek, 64, 2745, "Saturday"},
    {"day of week", EnumerationId::kDayOfWeek, 10, 2106, "Unknown"},  // two days
    {"day of week", EnumerationId::kDayOfWeek, 0, 2106, "Unknown"},   // no day
    {"day of week", EnumerationId::kDayOfWeek, 127, 2106, "Unknown"},
    {"day of week", EnumerationId::kDayOfWeek, 128, 2106, "Unknown"},
    {"instance", EnumerationId::kInstance, 1, 2752, "First"},
    {"instance", EnumerationId::kInstance, 2, 2753, "Second"},
    {"instance", EnumerationId::kInstance, 3, 2754, "Third"},
    {"instance", EnumerationId::kInstance, 4, 2755, "Fourth"},
    {"instance", EnumerationId::kInstance, 5, 2756, "Last"},
    {"instance", EnumerationId::kInstance, 0, 2106, "Unknown"},
    {"instance", EnumerationId::kInstance, 6, 2106, "Unknown"},
    {"month", EnumerationId::kMonth, 1, 2759, "January"},
    {"month", EnumerationId::kMonth, 2, 2760, "February"},
    {"month", EnumerationId::kMonth, 3, 2761, "March"},
    {"month", EnumerationId::kMonth, 4, 2762, "April"},
    {"month", EnumerationId::kMonth, 5, 2763, "May"},
    {"month", EnumerationId::kMonth, 6, 2764, "June"},
    {"month", EnumerationId::kMonth, 7, 2765, "July"},
    {"month", EnumerationId::kMonth, 8, 2766, "August"},
    {"month", EnumerationId::kMonth, 9, 2767, "September"},
    {"month", EnumerationId::kMonth, 10, 2768, "October"},
    {"month", EnumerationId::kMonth, 11, 2769, "November"},
    {"month", EnumerationId::kMonth, 12, 2770, "December"},
    {"month", EnumerationId::kMonth, 0, 2106, "Unknown"},
    {"month", EnumerationId::kMonth, 13, 2106, "Unknown"},
    {"recurrence", EnumerationId::kRecurrenceType, 0, 2777, "Daily"},
    {"recurrence", EnumerationId::kRecurrenceType, 1, 2779, "Weekly"},
    {"recurrence", EnumerationId::kRecurrenceType, 2, 2778, "Monthly"},
    {"recurrence", EnumerationId::kRecurrenceType, 3, 2780, "Every Nth month"},
    {"recurrence", EnumerationId::kRecurrenceType, 4, 2106, "Unknown"},
    {"recurrence", EnumerationId::kRecurrenceType, 5, 2781, "Yearly"},
    {"recurrence", EnumerationId::kRecurrenceType, 6, 2782, "Every Nth year"},
    {"recurrence", EnumerationId::kRecurrenceType, 7, 2106, "Unknown"},
};

// Both lookups are checked for each row, so a wrong id and a wrong text show up as separate
// failures.
TEST(EnumTextsTest, EveryListedValueAndUnlistedValues) {
  for (const EnumCase& c : kCases) {
    // The rows share the same two checks, so the trace is what tells which row failed, for example
    // "month 13". It ends with each pass of the loop.
    SCOPED_TRACE(testing::Message() << c.pszName << " " << c.nValue);
    EXPECT_EQ(EnumStringId(c.nEnumeration, c.nValue), c.nStringId);
    EXPECT_EQ(EnumText(c.nEnumeration, c.nValue), c.pszText);
  }
}

// The case table above names every entry of every enumeration table, so no listed value goes
// untested.
TEST(EnumTextsTest, CasesCoverEveryListedValue) {
  // Walks the enumerations by number, from 1 up to kRecurrenceType. One numbered after
  // kRecurrenceType would not be visited, so the upper bound has to move when such an enumeration
  // is added.
  for (int n = 1; n <= static_cast<int>(EnumerationId::kRecurrenceType); ++n) {
    auto nEnumeration = static_cast<EnumerationId>(n);
    CEnumTable table = GetEnumTable(nEnumeration);
    // An empty table would pass the loop below without checking anything, so it stops the test
    // here, with the enumeration's number in the message.
    ASSERT_GT(table.m_nEntries, 0u) << n;
    for (std::size_t i = 0; i < table.m_nEntries; ++i) {
      // Starts again at false for each entry, so that a match found for one value cannot count for
      // the next.
      bool bCovered = false;
      // Enumeration and value must match in the same row, since small values recur: 0 is listed
      // for importance, gender and others. Only the presence of a row matters here; its id and
      // text are checked by the test above. Rows for unlisted values match no entry and do no
      // harm.
      for (const EnumCase& c : kCases)
        bCovered |= c.nEnumeration == nEnumeration && c.nValue == table.m_pEntries[i].m_nValue;
      // The message gives the enumeration's number because the label lives in the rows, and the
      // row is just what is absent. EXPECT lets the loop go on, so one run names every uncovered
      // value.
      EXPECT_TRUE(bCovered) << "enumeration " << n << " value " << table.m_pEntries[i].m_nValue;
    }
  }
}

// Value 0 is a listed one in several enumerations (importance 0 is 2215), so the fallback id here
// shows that kNone does not borrow another enumeration's table.
TEST(EnumTextsTest, NoEnumerationReadsUnknown) {
  EXPECT_EQ(GetEnumTable(EnumerationId::kNone).m_nEntries, 0u);
  EXPECT_EQ(EnumStringId(EnumerationId::kNone, 0), kUnknownTextId);
}

}  // namespace
