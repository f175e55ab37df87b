// tests/automation/split_date_test.cpp: SplitDate against known OLE dates and the range ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "automation/variant.h"

namespace automation {
namespace {

struct DateCase {
  double dDate;
  int nYear, nMonth, nDay, nHour, nMinute, nSecond;
};

std::string Text(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
  return (testing::Message() << nYear << "-" << nMonth << "-" << nDay << " " << nHour << ":"
                             << nMinute << ":" << nSecond)
      .GetString();
}
std::string Text(const CDateParts& p) {
  return Text(p.m_nYear, p.m_nMonth, p.m_nDay, p.m_nHour, p.m_nMinute, p.m_nSecond);
}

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
    EXPECT_EQ(Text(c.nYear, c.nMonth, c.nDay, c.nHour, c.nMinute, c.nSecond),
              Text(SplitDate(c.dDate)));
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
    EXPECT_EQ(Text(-1, -1, -1, -1, -1, -1), Text(SplitDate(d)));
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

// Halves of a second that a double holds exactly (337.5 s is 1/256 of a day) round away from
// zero, on both sides of day 0 and at the ends of the range; the next date toward zero rounds
// down and the next away from it up. Before day 0 the time counts back from the day's end.
TEST(SplitDateTest, RoundsExactHalfSecondsAwayFromZero) {
  struct HalfCase {
    double dDay;     // -0.0: the side of day 0 before it
    int nNumerator;  // the time of day in 256ths of a day
    int nNudge;      // -1: the next double toward zero, +1: away from it
    int nYear, nMonth, nDayOfMonth, nHour, nMinute, nSecond;
  };
  const HalfCase kCases[] = {
      {36526.0, 1, 0, 2000, 1, 1, 0, 5, 38},
      {36526.0, 1, -1, 2000, 1, 1, 0, 5, 37},
      {36526.0, 1, +1, 2000, 1, 1, 0, 5, 38},
      {-1.0, 1, 0, 1899, 12, 29, 0, 5, 38},
      {-1.0, 1, -1, 1899, 12, 29, 0, 5, 37},
      {-1.0, 1, +1, 1899, 12, 29, 0, 5, 38},
      {-0.0, 3, 0, 1899, 12, 30, 0, 16, 53},
      {-0.0, 3, -1, 1899, 12, 30, 0, 16, 52},
      {0.0, 255, 0, 1899, 12, 30, 23, 54, 23},
      {0.0, 255, -1, 1899, 12, 30, 23, 54, 22},
      {-657434.0, 255, 0, 100, 1, 1, 23, 54, 23},
      {-657434.0, 255, -1, 100, 1, 1, 23, 54, 22},
      {2958465.0, 255, 0, 9999, 12, 31, 23, 54, 23},
      {2958465.0, 255, -1, 9999, 12, 31, 23, 54, 22},
      {2958465.0, 255, +1, 9999, 12, 31, 23, 54, 23},
  };
  for (const HalfCase& c : kCases) {
    const bool bNegative = std::signbit(c.dDay);
    const double dFraction = c.nNumerator / 256.0;
    double dDate = bNegative ? c.dDay - dFraction : c.dDay + dFraction;
    if (c.nNudge != 0) dDate = std::nextafter(dDate, (c.nNudge < 0) == bNegative ? 1e9 : -1e9);
    SCOPED_TRACE(testing::Message() << std::hexfloat << "date " << dDate);
    EXPECT_EQ(Text(c.nYear, c.nMonth, c.nDayOfMonth, c.nHour, c.nMinute, c.nSecond),
              Text(SplitDate(dDate)));
  }
}

// The parts of a date in range worked out another way: the calendar day from a table of the
// days each year begins on, the time as the fraction's seconds rounded with std::round.
class CSlowSplit {
 public:
  CSlowSplit() {
    long nDay = -657434;  // 1 January 100
    for (int nYear = 100; nYear <= 10000; ++nYear) {
      m_anYearStarts.push_back(nDay);
      nDay += IsLeap(nYear) ? 366 : 365;
    }
  }

  CDateParts Split(double dDate) const {
    const double dWhole = std::trunc(dDate);
    long nDay = static_cast<long>(dWhole);
    long nSecond = static_cast<long>(std::round(std::fabs(dDate - dWhole) * 86400.0));
    if (nSecond == 86400) {
      nSecond = 0;
      ++nDay;
    }
    const auto it = std::upper_bound(m_anYearStarts.begin(), m_anYearStarts.end(), nDay);
    if (it == m_anYearStarts.begin() || it == m_anYearStarts.end()) return {-1, -1, -1, -1, -1, -1};
    const int nYear = 100 + static_cast<int>(it - m_anYearStarts.begin()) - 1;
    long nDayOfYear = nDay - *(it - 1);
    const int kLengths[] = {31, IsLeap(nYear) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int nMonth = 1;
    for (; nDayOfYear >= kLengths[nMonth - 1]; ++nMonth) nDayOfYear -= kLengths[nMonth - 1];
    return {static_cast<std::int16_t>(nYear),
            static_cast<std::int16_t>(nMonth),
            static_cast<std::int16_t>(nDayOfYear + 1),
            static_cast<std::int16_t>(nSecond / 3600),
            static_cast<std::int16_t>(nSecond / 60 % 60),
            static_cast<std::int16_t>(nSecond % 60)};
  }

 private:
  static bool IsLeap(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }
  std::vector<long> m_anYearStarts;  // the day of 1 January of each year from 100 to 10000
};

// At and next to every 97th half second of days either side of day 0 and at the range ends
// (where rounding to the nearest second decides), just before each of their midnights (which
// rounds into the next day), and at dates spread over the whole range.
TEST(SplitDateTest, AgreesWithTheNearestSecondEverywhere) {
  const CSlowSplit slow;
  std::vector<double> dates = {0.0,       -0.0,          0.5,       -0.5,
                               -1.25,     1.999999,      -657434.0, -657434.99999,
                               2958465.0, 2958465.99999, 36526.5,   -36526.75};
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
    ASSERT_EQ(Text(slow.Split(dDate)), Text(SplitDate(dDate))) << std::hexfloat << dDate;
  }
}

}  // namespace
}  // namespace automation
