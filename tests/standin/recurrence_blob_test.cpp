// tests/standin/recurrence_blob_test.cpp: the recurrence blob decoder on hand-made blobs: each
// pattern type, the end types, the appointment tail, and blobs cut short or out of range.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "automation/ole_date.h"
#include "standin/fixture_store.h"
#include "standin/property_table.h"
#include "standin/recurrence_blob.h"
#include "tests/standin/standin_test_util.h"

namespace {

using standin::CRecurrence;
using standin::DecodeRecurrenceBlob;

// Minutes from 1601-01-01 to midnight of a date.
std::uint32_t MinutesOf(int nYear, int nMonth, int nDay) {
  // OLE dates count days from 1899-12-30.
  const double dOle = automation::OleDateOfCivil(nYear, nMonth, nDay, 0, 0, 0);
  // 109205 is the number of days from 1601-01-01 to day zero of the OLE dates, so the sum counts
  // from 1601. For 2016-08-02 the OLE date is 42584, which gives 151789 days or 218576160 minutes.
  // Adding 0.5 rounds to the nearest minute, since the cast alone would cut a product just below a
  // whole number down by one.
  return static_cast<std::uint32_t>((dOle + 109205.0) * 1440.0 + 0.5);
}

// Builds a blob field by field, low byte first whatever the host's byte order. W and D return the
// object itself, so a chain of calls reads in the order the fields lie in the bytes.
struct CBlob {
  std::vector<std::uint8_t> m_bytes;
  CBlob& W(std::uint16_t n) {
    m_bytes.push_back(static_cast<std::uint8_t>(n));
    m_bytes.push_back(static_cast<std::uint8_t>(n >> 8));
    return *this;
  }
  CBlob& D(std::uint32_t n) {
    // D(0x2023) appends 23 20 00 00.
    for (int i = 0; i < 4; ++i) m_bytes.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    return *this;
  }
};

// A blob: header, the pattern-specific DWORDs, end type and count, no exceptions, the dates,
// and with `bTail` the appointment's versions and time offsets.
std::vector<std::uint8_t> Blob(std::uint16_t nFrequency, std::uint16_t nPattern,
                               std::uint32_t nPeriod, std::vector<std::uint32_t> specific,
                               std::uint32_t nEndType, std::uint32_t nCount, std::uint32_t nStart,
                               std::uint32_t nEnd, bool bTail, std::uint32_t nStartOffset = 480,
                               std::uint32_t nEndOffset = 510, std::uint32_t nSliding = 0,
                               std::uint32_t nDeleted = 0) {
  CBlob blob;
  // Five words and three DWORDs, 22 bytes in all, come before the pattern-specific part. The unit
  // of nPeriod depends on the frequency: minutes for the daily pattern, weeks for weekly, months
  // for monthly and yearly.
  blob.W(0x3004).W(0x3004).W(nFrequency).W(nPattern).W(0).D(0).D(nPeriod).D(nSliding);
  for (std::uint32_t n : specific) blob.D(n);
  blob.D(nEndType).D(nCount).D(0).D(nDeleted);
  // The dates fall one, two and more weeks after the start, 10080 minutes being seven days. The
  // loop must write exactly as many as the count before it says, or every later field shifts.
  for (std::uint32_t i = 0; i < nDeleted; ++i) blob.D(nStart + 10080 * (i + 1));
  // The second list repeats the first with its own count, so nDeleted stands for as many changed
  // occurrences as deleted dates.
  blob.D(nDeleted);
  for (std::uint32_t i = 0; i < nDeleted; ++i) blob.D(nStart + 10080 * (i + 1));
  blob.D(nStart).D(nEnd);
  // The tail is 18 bytes, with both offsets in minutes after midnight: the defaults 480 and 510
  // mean 08:00 and 08:30. The closing zero word says that no exception details follow.
  if (bTail) blob.D(0x3006).D(0x3009).D(nStartOffset).D(nEndOffset).W(0);
  return blob.m_bytes;
}

constexpr std::uint32_t kNever = 0x2023;
// In minutes from 1601 this is 1059202 * 1440 + 1439, the last minute of 4500-12-31.
constexpr std::uint32_t kNoEnd = 0x5AE980DF;

TEST(RecurrenceBlob, TheWeeklySampleSeriesReadsAsOutlookShowsIt) {
  // Every Tuesday 08:00-08:30 from 2016-08-02, never ending, two changed occurrences.
  const auto bytes = Blob(0x200B, 0x0001, 1, {0x04}, kNever, 10, MinutesOf(2016, 8, 2), kNoEnd,
                          true, 480, 510, 0, 2);
  // The two deleted and two changed dates lie in front of the start date, so the start and end
  // checked below come out right only if the decoder steps over both lists.
  CRecurrence r;
  std::string error;
  ASSERT_TRUE(DecodeRecurrenceBlob(bytes.data(), bytes.size(), true, r, error)) << error;
  EXPECT_EQ(r.m_nRecurrenceType, 1);
  EXPECT_EQ(r.m_nInterval, 1);
  // Day masks give Sunday bit 0, so Tuesday is 1 << 2 = 4.
  EXPECT_EQ(r.m_nDayOfWeekMask, 4);
  // Fields that a weekly pattern has no use for read as zero.
  EXPECT_EQ(r.m_nDayOfMonth, 0);
  EXPECT_EQ(r.m_nInstance, 0);
  EXPECT_EQ(r.m_nMonthOfYear, 0);
  // The stored count is passed on even though the series has no end.
  EXPECT_EQ(r.m_nOccurrences, 10);
  EXPECT_TRUE(r.m_bNoEndDate);
  EXPECT_FALSE(r.m_bRegenerate);
  EXPECT_DOUBLE_EQ(r.m_dPatternStartDate, automation::OleDateOfCivil(2016, 8, 2, 0, 0, 0));
  // The stored end is 23:59 of that day, while the decoded date is expected at its midnight.
  EXPECT_DOUBLE_EQ(r.m_dPatternEndDate, automation::OleDateOfCivil(4500, 12, 31, 0, 0, 0))
      << "a series without end ends on the last day before Outlook's no-date";
  // 480 of the day's 1440 minutes is 8/24, as times are fractions of a day.
  EXPECT_DOUBLE_EQ(r.m_dStartTime, 8.0 / 24.0);
  EXPECT_DOUBLE_EQ(r.m_dEndTime, 8.5 / 24.0);
  EXPECT_EQ(r.m_nDuration, 30);
}

TEST(RecurrenceBlob, EachPatternTypeGivesItsRecurrenceTypeAndInterval) {
  // None of the blobs below stores a month. The 9 expected from the yearly cases can only come
  // from this September start.
  const std::uint32_t nStart = MinutesOf(2024, 9, 15);
  const std::uint32_t nEnd = MinutesOf(2025, 9, 15);
  struct {
    const char* pszName;
    std::uint16_t nFrequency, nPattern;
    std::uint32_t nPeriod;
    std::vector<std::uint32_t> specific;
    // Expected values, in the order type, interval, mask, day, instance, month. The interval is in
    // the pattern's natural unit: 3 * 1440 minutes become 3 days, and 24 months become 2 years.
    // "Every weekday" has the daily frequency but the weekly pattern, and is expected as type 1
    // with mask 0x3E, Monday to Friday.
    std::int32_t nType, nInterval, nMask, nDay, nInstance, nMonth;
  } cases[] = {
      {"every 3 days", 0x200A, 0x0000, 3 * 1440, {}, 0, 3, 0, 0, 0, 0},
      {"every weekday", 0x200A, 0x0001, 1, {0x3E}, 1, 1, 0x3E, 0, 0, 0},
      {"every 2 weeks on Mon and Thu", 0x200B, 0x0001, 2, {0x12}, 1, 2, 0x12, 0, 0, 0},
      {"day 15 of every 2 months", 0x200C, 0x0002, 2, {15}, 2, 2, 0, 15, 0, 0},
      {"last day of every month", 0x200C, 0x0004, 1, {31}, 2, 1, 0, 31, 0, 0},
      {"second Tuesday monthly", 0x200C, 0x0003, 1, {0x04, 2}, 3, 1, 0x04, 0, 2, 0},
      {"September 15 yearly", 0x200D, 0x0002, 12, {15}, 5, 1, 0, 15, 0, 9},
      {"last Friday of September every 2 years",
       0x200D,
       0x0003,
       24,
       {0x20, 5},
       6,
       2,
       0x20,
       0,
       5,
       9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const auto bytes =
        Blob(c.nFrequency, c.nPattern, c.nPeriod, c.specific, 0x2021, 0, nStart, nEnd, true);
    CRecurrence r;
    std::string error;
    ASSERT_TRUE(DecodeRecurrenceBlob(bytes.data(), bytes.size(), true, r, error)) << error;
    EXPECT_EQ(r.m_nRecurrenceType, c.nType);
    EXPECT_EQ(r.m_nInterval, c.nInterval);
    EXPECT_EQ(r.m_nDayOfWeekMask, c.nMask);
    EXPECT_EQ(r.m_nDayOfMonth, c.nDay);
    EXPECT_EQ(r.m_nInstance, c.nInstance);
    EXPECT_EQ(r.m_nMonthOfYear, c.nMonth);
    EXPECT_FALSE(r.m_bNoEndDate) << "ends on a date";
    EXPECT_DOUBLE_EQ(r.m_dPatternEndDate, automation::OleDateOfCivil(2025, 9, 15, 0, 0, 0));
  }
}

TEST(RecurrenceBlob, EndTypesAndTheTaskForm) {
  const std::uint32_t nStart = MinutesOf(2024, 1, 1);
  struct {
    std::uint32_t nEndType;
    // Two values mean no end, 0x2023 and 0xFFFFFFFF.
    bool bNoEnd;
  } ends[] = {{0x2021, false}, {0x2022, false}, {0x2023, true}, {0xFFFFFFFF, true}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.nEndType);
    // Seven daily occurrences end six days after the first, so count and end date agree.
    const auto bytes = Blob(0x200A, 0, 1440, {}, e.nEndType, 7, nStart, nStart + 6 * 1440, true);
    CRecurrence r;
    std::string error;
    ASSERT_TRUE(DecodeRecurrenceBlob(bytes.data(), bytes.size(), true, r, error)) << error;
    EXPECT_EQ(r.m_bNoEndDate, e.bNoEnd);
    EXPECT_EQ(r.m_nOccurrences, 7);
  }
  // A task's pattern has no appointment tail, so no times; a sliding one regenerates.
  const auto task =
      Blob(0x200B, 1, 1, {0x02}, 0x2022, 5, nStart, nStart + 28 * 1440, false, 0, 0, 1);
  CRecurrence r;
  std::string error;
  ASSERT_TRUE(DecodeRecurrenceBlob(task.data(), task.size(), false, r, error)) << error;
  EXPECT_TRUE(r.m_bRegenerate);
  EXPECT_FALSE(r.m_bHasTimes);
  // The same bytes decoded a moment ago; only the flag that demands the tail differs.
  EXPECT_FALSE(DecodeRecurrenceBlob(task.data(), task.size(), true, r, error))
      << "read as an appointment's, the task form lacks the tail";
}

TEST(RecurrenceBlob, MalformedBlobsAreRefusedWithAReason) {
  const std::uint32_t nStart = MinutesOf(2024, 1, 1);
  // A complete blob that the cut and changed cases start from, so that each differs from it in one
  // respect.
  const auto good = Blob(0x200B, 1, 1, {0x04}, kNever, 10, nStart, kNoEnd, true);
  struct {
    const char* pszName;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 9)},
      {"cut before the tail's offsets", std::vector<std::uint8_t>(good.begin(), good.end() - 8)},
      {"unknown frequency", Blob(0x2010, 1, 1, {0x04}, kNever, 1, nStart, kNoEnd, true)},
      {"unknown pattern type", Blob(0x200B, 7, 1, {0x04}, kNever, 1, nStart, kNoEnd, true)},
      {"weekly frequency with a monthly pattern",
       Blob(0x200B, 2, 1, {3}, kNever, 1, nStart, kNoEnd, true)},
      {"ends before it starts",
       Blob(0x200A, 0, 1440, {}, kNever, 1, nStart, kNoEnd, true, 600, 500)},
      // A count of deleted dates far beyond the blob must not be trusted.
      {"huge deleted count",
       [&] {
         // Built by hand because Blob() would write as many dates as it counts. These 38 bytes
         // stop right after a count of 0x7FFFFFFF, whose dates would need about 8 GB.
         CBlob b;
         b.W(0x3004).W(0x3004).W(0x200A).W(0).W(0).D(0).D(1440).D(0).D(kNever).D(1).D(0).D(
             0x7FFFFFFF);
         return b.m_bytes;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    CRecurrence r;
    std::string error;
    // In the empty case the size is 0 and data() may be null, so the size has to be checked before
    // the first read.
    EXPECT_FALSE(DecodeRecurrenceBlob(c.bytes.data(), c.bytes.size(), true, r, error));
    EXPECT_FALSE(error.empty());
  }
  std::vector<std::uint8_t> version = good;
  // Changes the low byte of the first word, turning 0x3004 into 0x3005 and leaving the rest
  // intact.
  version[0] = 0x05;
  CRecurrence r;
  std::string error;
  EXPECT_FALSE(DecodeRecurrenceBlob(version.data(), version.size(), true, r, error));
  EXPECT_NE(error.find("version"), std::string::npos) << error;
}

// ----- time zones ----------------------------------------------------------------------------

using standintest::CZoneChangeSpec;
using standintest::ZoneDefinition;
using standintest::ZoneStruct;

// Minutes since 1601-01-01 of a date and time.
std::int64_t At(int nYear, int nMonth, int nDay, int nHour, int nMinute = 0) {
  // Widening to 64 bits first keeps the sum signed, like the minutes UtcMinutesOfWallTime is
  // compared with.
  return std::int64_t{MinutesOf(nYear, nMonth, nDay)} + nHour * 60 + nMinute;
}

// Decodes a zone the test expects to be valid. A failure is recorded with EXPECT because gtest's
// ASSERT macros can't be used in a function that returns a value, so the caller goes on with
// whatever the zone holds.
standin::CTimeZone ZoneOf(const std::vector<std::uint8_t>& bytes, bool bDefinition) {
  standin::CTimeZone zone;
  std::string error;
  const bool bOk = bDefinition
                       ? standin::DecodeTimeZoneDefinition(bytes.data(), bytes.size(), zone, error)
                       : standin::DecodeTimeZoneStruct(bytes.data(), bytes.size(), zone, error);
  EXPECT_TRUE(bOk) << error;
  return zone;
}

// US Pacific since 2007, Sydney, Tokyo, Central Europe (changes on the last Sundays).
const CZoneChangeSpec kNovember1st{11, 0, 1, 2}, kMarch2nd{3, 0, 2, 2};
// Biases are minutes added to wall time to get UTC: 480 in winter, 480 - 60 = 420 in summer, so
// 08:00 becomes 16:00 or 15:00. The change to standard time comes first, then the one to daylight
// time, each as month, weekday from Sunday 0, week and hour.
const std::vector<std::uint8_t> kPacific = ZoneStruct(480, -60, kNovember1st, kMarch2nd);
// Daylight time runs from October to April, so here it spans the turn of the year.
const std::vector<std::uint8_t> kSydney = ZoneStruct(-600, -60, {4, 0, 1, 3}, {10, 0, 1, 2});
// Month 0 stands for no change at all.
const std::vector<std::uint8_t> kTokyo = ZoneStruct(-540, 0, {0, 0, 0, 0}, {0, 0, 0, 0});
// Week 5 means the last one: March 2016 has only four Sundays, and the change falls on the 27th.
const std::vector<std::uint8_t> kBerlin = ZoneStruct(-60, -60, {10, 0, 5, 3}, {3, 0, 5, 2});

TEST(TimeZone, WallTimesReadInUtcByTheZonesBiasesAndChanges) {
  struct {
    const char* pszWhat;
    const std::vector<std::uint8_t>& zone;
    // Berlin's 02:30 on 2016-10-30 occurs twice, as clocks go back from 03:00. The first, daylight
    // reading is expected: 150 - 60 - 60 = 30, or 00:30 UTC.
    std::int64_t nWall, nUtc;
  } cases[] = {
      {"Pacific summer", kPacific, At(2016, 8, 2, 8), At(2016, 8, 2, 15)},
      {"Pacific winter", kPacific, At(2016, 1, 5, 8), At(2016, 1, 5, 16)},
      {"Pacific before the spring change", kPacific, At(2016, 3, 13, 1, 59),
       At(2016, 3, 13, 9, 59)},
      {"Pacific after it", kPacific, At(2016, 3, 13, 3), At(2016, 3, 13, 10)},
      {"Pacific before the autumn change", kPacific, At(2016, 11, 6, 0, 30),
       At(2016, 11, 6, 7, 30)},
      {"Pacific after it", kPacific, At(2016, 11, 6, 2, 30), At(2016, 11, 6, 10, 30)},
      {"Sydney summer, across the year", kSydney, At(2016, 1, 5, 9), At(2016, 1, 4, 22)},
      {"Sydney winter", kSydney, At(2016, 7, 5, 9), At(2016, 7, 4, 23)},
      {"Tokyo, no changes", kTokyo, At(2016, 8, 3, 0), At(2016, 8, 2, 15)},
      {"Berlin before the last Sunday of March", kBerlin, At(2016, 3, 27, 1, 59),
       At(2016, 3, 27, 0, 59)},
      {"Berlin after it", kBerlin, At(2016, 3, 27, 3), At(2016, 3, 27, 1)},
      {"Berlin before the last Sunday of October", kBerlin, At(2016, 10, 30, 2, 30),
       At(2016, 10, 30, 0, 30)},
      {"Berlin after it", kBerlin, At(2016, 10, 30, 3, 30), At(2016, 10, 30, 2, 30)},
      {"Berlin in a year whose March has five Sundays", kBerlin, At(2015, 3, 29, 12),
       At(2015, 3, 29, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    EXPECT_EQ(standin::UtcMinutesOfWallTime(ZoneOf(c.zone, false), c.nWall), c.nUtc);
  }
}

TEST(TimeZone, ADefinitionAppliesEachRuleFromItsYear) {
  // The US rules before 2007 (first Sunday of April to last of October), and after.
  const standin::CTimeZone zone =
      ZoneOf(ZoneDefinition({{2007, true, 480, -60, kNovember1st, kMarch2nd},
                             {2006, false, 480, -60, {10, 0, 5, 2}, {4, 0, 1, 2}}}),
             true);
  // ASSERT stops the test here, since the lines below index both rules.
  ASSERT_EQ(zone.m_rules.size(), 2u);
  EXPECT_EQ(zone.m_rules[0].m_nYear, 2006) << "in the order of their years";
  EXPECT_TRUE(zone.m_rules[1].m_bEffective);
  // March 20 tells the two rules apart: it lies before the first Sunday of April but after the
  // second Sunday of March. Standard time gives 16:00, daylight time 15:00.
  EXPECT_EQ(standin::UtcMinutesOfWallTime(zone, At(2006, 3, 20, 8)), At(2006, 3, 20, 16));
  EXPECT_EQ(standin::UtcMinutesOfWallTime(zone, At(2007, 3, 20, 8)), At(2007, 3, 20, 15));
  EXPECT_EQ(standin::UtcMinutesOfWallTime(zone, At(2003, 3, 20, 8)), At(2003, 3, 20, 16))
      << "years before the first rule read by it";
}

TEST(TimeZone, MalformedZonesAreRefusedWithAReason) {
  std::vector<std::uint8_t> shortStruct = kPacific;
  shortStruct.pop_back();
  std::vector<std::uint8_t> badMonth = ZoneStruct(480, -60, {13, 0, 1, 2}, kMarch2nd);
  std::vector<std::uint8_t> badBias = ZoneStruct(2000, -60, kNovember1st, kMarch2nd);
  const std::vector<std::uint8_t> definition =
      ZoneDefinition({{2007, true, 480, -60, kNovember1st, kMarch2nd}});
  std::vector<std::uint8_t> badVersion = definition;
  badVersion[0] = 3;
  std::vector<std::uint8_t> bigHeader = definition;
  bigHeader[2] = 0xFF;
  std::vector<std::uint8_t> missingRule = definition;
  // The index comes to 26, the low byte of the rule count in the header's last word. It relies on
  // the header length ZoneDefinition writes and must change with it.
  missingRule[4 + 6 + 2 * 9 - 2] = 2;  // two rules counted, one there
  const std::vector<std::uint8_t> noRule = ZoneDefinition({});
  struct {
    const char* pszWhat;
    // Brace initialization keeps the temporary behind the "nothing" case alive as long as the
    // array.
    const std::vector<std::uint8_t>& bytes;
    bool bDefinition;
    // Part of the expected message, so a case refused for some other reason fails the test.
    const char* pszReason;
  } cases[] = {
      {"struct one byte short", shortStruct, false, "ends early"},
      {"month 13", badMonth, false, "out of range"},
      {"a bias of 2000 minutes", badBias, false, "bias of 2000"},
      {"definition version 3", badVersion, true, "version 3"},
      {"header past the end", bigHeader, true, "does not fit"},
      {"a rule missing", missingRule, true, "rule 2 of 2"},
      {"no rule", noRule, true, "no rule"},
      {"nothing", {}, true, "version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    standin::CTimeZone zone;
    std::string error;
    const bool bOk =
        c.bDefinition
            ? standin::DecodeTimeZoneDefinition(c.bytes.data(), c.bytes.size(), zone, error)
            : standin::DecodeTimeZoneStruct(c.bytes.data(), c.bytes.size(), zone, error);
    EXPECT_FALSE(bOk);
    EXPECT_NE(error.find(c.pszReason), std::string::npos) << error;
  }
}

}  // namespace
