// tests/automation/ole_date_test.cpp: OLE dates and the calendar behind them, either side of day 0.
#include "automation/ole_date.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace automation;

std::string Text(const CCivilDate& date) {
  return std::to_string(date.m_nYear) + "-" + std::to_string(date.m_nMonth) + "-" +
         std::to_string(date.m_nDay);
}

struct DayCase {
  std::int64_t nYear;
  int nMonth;
  int nDay;
  std::int64_t nDayNumber;
};

const DayCase kDays[] = {
    {1899, 12, 30, 0},    {1899, 12, 31, 1},      {1899, 12, 29, -1},   {1900, 1, 1, 2},
    {1900, 2, 28, 60},    {1900, 3, 1, 61},       {1970, 1, 1, 25569},  {2000, 1, 1, 36526},
    {2000, 2, 29, 36585}, {1601, 1, 1, -109205},  {100, 1, 1, -657434}, {9999, 12, 31, 2958465},
    {4501, 1, 1, 949998}, {1600, 2, 29, -109512}, {0, 3, 1, -693899},   {-1, 12, 31, -693960},
};

TEST(OleDate, DayOfCivilAndCivilOfDayAgree) {
  for (const DayCase& c : kDays) {
    SCOPED_TRACE(std::to_string(c.nYear) + "-" + std::to_string(c.nMonth) + "-" +
                 std::to_string(c.nDay));
    EXPECT_EQ(DayOfCivil(c.nYear, c.nMonth, c.nDay), c.nDayNumber);
    const CCivilDate date = CivilOfDay(c.nDayNumber);
    EXPECT_EQ(date.m_nYear, c.nYear);
    EXPECT_EQ(date.m_nMonth, c.nMonth);
    EXPECT_EQ(date.m_nDay, c.nDay);
  }
}

TEST(OleDate, CivilOfDayWalksTheCalendarDayByDay) {
  // Over the turn of each range edge and leap rule: every next day is the next calendar day.
  for (const std::int64_t nFirst :
       {DayOfCivil(99, 12, 1), DayOfCivil(1599, 12, 1), DayOfCivil(1899, 1, 1),
        DayOfCivil(1999, 12, 1), DayOfCivil(9999, 1, 1)}) {
    CCivilDate expected = CivilOfDay(nFirst);
    for (std::int64_t nDay = nFirst; nDay < nFirst + 800; ++nDay) {
      const CCivilDate date = CivilOfDay(nDay);
      ASSERT_EQ(Text(date), Text(expected)) << "day " << nDay;
      ASSERT_EQ(detail::CivilOfDayIn<std::int32_t>(static_cast<std::int32_t>(nDay)).m_nDay,
                date.m_nDay);
      if (++expected.m_nDay > DaysInMonth(expected.m_nYear, expected.m_nMonth)) {
        expected.m_nDay = 1;
        if (++expected.m_nMonth > 12) {
          expected.m_nMonth = 1;
          ++expected.m_nYear;
        }
      }
    }
  }
}

TEST(OleDate, LeapYearsAndMonthLengths) {
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_TRUE(IsLeapYear(0));
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(2023, 4), 30);
  EXPECT_EQ(DaysInMonth(2023, 12), 31);
}

// Fractions such as 1/86400 have no exact double, and x87 arithmetic may round them twice: the
// dates are compared to a few units in the last place.
TEST(OleDate, TheTimeOfDayCountsAwayFromDayZero) {
  struct {
    std::int64_t nYear;
    int nMonth, nDay, nHour, nMinute, nSecond;
    double dOleDate;
  } cases[] = {
      {1899, 12, 30, 0, 0, 0, 0.0},
      {1899, 12, 30, 6, 0, 0, 0.25},
      {1899, 12, 31, 12, 0, 0, 1.5},
      {1899, 12, 29, 0, 0, 0, -1.0},
      {1899, 12, 29, 6, 0, 0, -1.25},
      {1899, 12, 29, 18, 0, 0, -1.75},
      {2000, 1, 1, 0, 0, 0, 36526.0},
      {2000, 1, 1, 18, 0, 0, 36526.75},
      {1900, 3, 1, 0, 0, 0, 61.0},
      {100, 1, 1, 12, 0, 0, -657434.5},
      {2000, 1, 1, 0, 0, 1, 36526.0 + 1.0 / 86400.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dOleDate);
    EXPECT_DOUBLE_EQ(OleDateOfCivil(c.nYear, c.nMonth, c.nDay, c.nHour, c.nMinute, c.nSecond),
                     c.dOleDate);
  }
}

TEST(OleDate, SecondsAndMinutesSince1601) {
  constexpr std::int64_t kDay0 = kDaysFrom1601ToDayZero;
  struct {
    const char* pszWhat;
    std::int64_t nSeconds;
    double dOleDate;
  } seconds[] = {
      {"1601-01-01", 0, -109205.0},
      {"day 0", kDay0 * 86400, 0.0},
      {"noon of day 0", kDay0 * 86400 + 43200, 0.5},
      {"06:00 the day before day 0", (kDay0 - 1) * 86400 + 21600, -1.25},
      {"2000-01-01 13:00", (kDay0 + 36526) * 86400 + 13 * 3600, 36526.0 + 13.0 / 24.0},
      {"the last second before 1601", -1, -109206.0 - 86399.0 / 86400.0},
  };
  for (const auto& c : seconds) {
    SCOPED_TRACE(c.pszWhat);
    EXPECT_DOUBLE_EQ(OleDateOfSeconds1601(c.nSeconds), c.dOleDate);
  }
  struct {
    const char* pszWhat;
    std::int64_t nMinutes;
    double dOleDate;
  } minutes[] = {
      {"1601-01-01", 0, -109205.0},
      {"day 0", kDay0 * 1440, 0.0},
      {"2000-01-01", (kDay0 + 36526) * 1440, 36526.0},
      {"4501-01-01", (kDay0 + 949998) * 1440, 949998.0},
      {"06:00 of day 0", kDay0 * 1440 + 360, 0.25},
      // A count of minutes divided by 1440 and moved to day 0 gives -0.75 here: the time of a
      // day before day 0 must widen the date, as everywhere else.
      {"06:00 the day before day 0", (kDay0 - 1) * 1440 + 360, -1.25},
  };
  for (const auto& c : minutes) {
    SCOPED_TRACE(c.pszWhat);
    EXPECT_DOUBLE_EQ(OleDateOfMinutes1601(c.nMinutes), c.dOleDate);
  }
  // Recurrence patterns give whole days, where the count divided by 1440 is the same date.
  for (std::int64_t nDay = 0; nDay < 400 * 366; nDay += 37) {
    SCOPED_TRACE(nDay);
    EXPECT_EQ(OleDateOfMinutes1601(nDay * 1440),
              static_cast<double>(nDay * 1440) / 1440.0 - static_cast<double>(kDay0));
  }
}

}  // namespace
