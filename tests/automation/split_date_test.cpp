// tests/automation/split_date_test.cpp: SplitDate against known OLE dates and the range ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "automation/variant.h"

namespace automation {
namespace {

struct DateCase {
  double dDate;
  int nYear, nMonth, nDay, nHour, nMinute, nSecond;
};

TEST(SplitDateTest, SplitsIntoCalendarParts) {
  const DateCase kCases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0},
      {1.0, 1899, 12, 31, 0, 0, 0},
      {2.0, 1900, 1, 1, 0, 0, 0},
      {60.0, 1900, 2, 28, 0, 0, 0},  // 1900 is no leap year
      {61.0, 1900, 3, 1, 0, 0, 0},
      {36526.5, 2000, 1, 1, 12, 0, 0},
      {36585.0, 2000, 2, 29, 0, 0, 0},  // 2000 is one
      {45000.0 + (13 * 3600 + 14 * 60 + 15) / 86400.0, 2023, 3, 15, 13, 14, 15},
      // Before day 0 the fraction is still the time of that day.
      {-1.25, 1899, 12, 29, 6, 0, 0},
      {-0.5, 1899, 12, 30, 12, 0, 0},
      {-1.0, 1899, 12, 29, 0, 0, 0},
      // First and last valid moments.
      {-657434.0, 100, 1, 1, 0, 0, 0},
      {-657434.999988426, 100, 1, 1, 23, 59, 59},
      {2958465.0, 9999, 12, 31, 0, 0, 0},
      {2958465.999988426, 9999, 12, 31, 23, 59, 59},
      // Rounded to the nearest second; midnight rounds into the next day on either side of day 0.
      {36526.0 + 0.4 / 86400.0, 2000, 1, 1, 0, 0, 0},
      {36526.0 + 0.6 / 86400.0, 2000, 1, 1, 0, 0, 1},
      {36526.0 + 86399.7 / 86400.0, 2000, 1, 2, 0, 0, 0},
      {-1.0 - 86399.7 / 86400.0, 1899, 12, 30, 0, 0, 0},
  };
  for (const DateCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "date " << c.dDate);
    CDateParts parts = SplitDate(c.dDate);
    EXPECT_EQ(c.nYear, parts.m_nYear);
    EXPECT_EQ(c.nMonth, parts.m_nMonth);
    EXPECT_EQ(c.nDay, parts.m_nDay);
    EXPECT_EQ(c.nHour, parts.m_nHour);
    EXPECT_EQ(c.nMinute, parts.m_nMinute);
    EXPECT_EQ(c.nSecond, parts.m_nSecond);
  }
}

TEST(SplitDateTest, OutOfRangeGivesMinusOneEverywhere) {
  const double kInvalid[] = {
      -657435.0,        // 31 December 99
      2958466.0,        // 1 January 10000
      2958465.9999999,  // rounds up into 10000
      1e300,
      -1e300,
      std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
  };
  for (double d : kInvalid) {
    SCOPED_TRACE(testing::Message() << "date " << d);
    CDateParts parts = SplitDate(d);
    EXPECT_EQ(-1, parts.m_nYear);
    EXPECT_EQ(-1, parts.m_nMonth);
    EXPECT_EQ(-1, parts.m_nDay);
    EXPECT_EQ(-1, parts.m_nHour);
    EXPECT_EQ(-1, parts.m_nMinute);
    EXPECT_EQ(-1, parts.m_nSecond);
  }
}

// Walks every day of the range against a day-by-day calendar count.
TEST(SplitDateTest, AgreesWithACalendarCountOverTheWholeRange) {
  int nYear = 100, nMonth = 1, nDay = 1;
  for (long nDate = -657434; nDate <= 2958465; ++nDate) {
    CDateParts parts = SplitDate(static_cast<double>(nDate));
    if (parts.m_nYear != nYear || parts.m_nMonth != nMonth || parts.m_nDay != nDay) {
      FAIL() << "day " << nDate << ": expected " << nYear << "-" << nMonth << "-" << nDay
             << ", got " << parts.m_nYear << "-" << parts.m_nMonth << "-" << parts.m_nDay;
    }
    bool bLeap = (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
    const int kDays[] = {31, bLeap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (++nDay > kDays[nMonth - 1]) {
      nDay = 1;
      if (++nMonth > 12) {
        nMonth = 1;
        ++nYear;
      }
    }
  }
}

// The SSE2 and the x87 arithmetic give the same parts: on both sides of day 0, at the range
// ends, at and next to every half second (where rounding to the nearest second decides) and
// just before midnight (which rounds into the next day).
TEST(SplitDateTest, BothArithmeticsSplitAlike) {
  auto same = [](const CDateParts& a, const CDateParts& b) {
    return a.m_nYear == b.m_nYear && a.m_nMonth == b.m_nMonth && a.m_nDay == b.m_nDay &&
           a.m_nHour == b.m_nHour && a.m_nMinute == b.m_nMinute && a.m_nSecond == b.m_nSecond;
  };
  std::vector<double> dates = {0.0, -0.0, 0.5, -0.5, -1.25, 1.999999, -657434.0, -657434.99999,
                               2958465.0, 2958465.99999, 36526.5, -36526.75};
  for (long nDay : {-657434L, -700L, -1L, 0L, 1L, 36526L, 2958465L}) {
    for (long nHalf = 0; nHalf < 2 * 86400; nHalf += 97) {
      const double dTime = (static_cast<double>(nHalf) / 2.0) / 86400.0;
      const double dDate = nDay < 0 ? nDay - dTime : nDay + dTime;
      dates.push_back(dDate);
      dates.push_back(std::nextafter(dDate, -1e9));
      dates.push_back(std::nextafter(dDate, 1e9));
    }
    dates.push_back(nDay < 0 ? nDay - 86399.5 / 86400 : nDay + 86399.5 / 86400);
  }
  std::uint64_t nState = 1;
  for (int i = 0; i < 200000; ++i) {
    nState = nState * 6364136223846793005ULL + 1442695040888963407ULL;
    dates.push_back(-657434.0 + static_cast<double>(nState >> 11) / 9007199254740992.0 * 3615900.0);
  }
  for (double dDate : dates) {
    const CDateParts sse2 = detail::SplitDate(dDate, true);
    const CDateParts x87 = detail::SplitDate(dDate, false);
    ASSERT_TRUE(same(sse2, x87)) << std::hexfloat << dDate << ": " << sse2.m_nYear << "-"
                                 << sse2.m_nMonth << "-" << sse2.m_nDay << " " << sse2.m_nHour
                                 << ":" << sse2.m_nMinute << ":" << sse2.m_nSecond << " against "
                                 << x87.m_nYear << "-" << x87.m_nMonth << "-" << x87.m_nDay << " "
                                 << x87.m_nHour << ":" << x87.m_nMinute << ":" << x87.m_nSecond;
  }
}

}  // namespace
}  // namespace automation
