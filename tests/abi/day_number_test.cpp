// tests/abi/day_number_test.cpp: day numbers of calendar dates and the dates of day numbers.
#include "abi/day_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using zv::CCivilDate;
using zv::CivilDateOfDayNumber;
using zv::DayNumberOfCivilDate;

namespace {

struct DayCase {
  std::int16_t nYear, nMonth, nDay;
  std::int32_t nExpected;
};

TEST(DayNumberOfCivilDateTest, ExamplesAndInvalidDates) {
  const DayCase kCases[] = {
      {2000, 1, 1, 2451544},
      {1582, 10, 15, 2299160},  // first Gregorian day ...
      {1582, 10, 4, 2299159},   // ... follows the last Julian day
      {1582, 10, 5, 2299160},   // the dropped days are accepted, numbered by the Julian formula
      {1, 1, 1, 1721423},       // Julian day 1721424, less one
      {-1, 12, 31, 1721422},    // the day before: there is no year 0
      {4500, 12, 31, DayNumberOfCivilDate(4500, 12, 30) + 1},
      {4501, 1, 1, -1},     // past the last year
      {-4714, 12, 31, -1},  // before the first year
      {2000, 0, 1, -1},
      {2000, 13, 1, -1},
      {2000, 1, 0, -1},
      {2000, 1, 32, -1},
      {2000, 4, 31, -1},
      {1900, 2, 29, -1},                                     // Gregorian: 1900 is not a leap year
      {2000, 2, 29, 2451544 + 59},                           // 2000 is
      {1500, 2, 29, DayNumberOfCivilDate(1500, 2, 28) + 1},  // Julian: every fourth year
      {1999, 2, 29, -1},
  };
  for (const DayCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.nYear << "-" << c.nMonth << "-" << c.nDay);
    EXPECT_EQ(DayNumberOfCivilDate(c.nYear, c.nMonth, c.nDay), c.nExpected);
  }
}

// The Julian day number by the textbook formulas: Julian calendar before the reform, Gregorian
// from 1582-10-15 on (Fliegel and Van Flandern for the Gregorian form).
long JulianDayNumber(long y, long m, long d) {
  bool bGregorian = y > 1582 || (y == 1582 && (m > 10 || (m == 10 && d >= 15)));
  long a = (14 - m) / 12;
  long yy = y + 4800 - a;
  long mm = m + 12 * a - 3;
  if (bGregorian) return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - 32083;
}

// Every day of the common era up to the last accepted year, walked with a calendar of its own,
// agrees with the Julian day number less one, and consecutive days get consecutive numbers.
TEST(DayNumberOfCivilDateTest, AgreesWithJulianDayNumbersOverTheWholeRange) {
  auto daysIn = [](long y, long m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool bLeap = y < 1582 ? y % 4 == 0 : (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return kDays[m - 1] + (m == 2 && bLeap ? 1 : 0);
  };
  long nPrevious = 0;
  long nMismatches = 0;
  for (long y = 1; y <= 4500; ++y) {
    for (long m = 1; m <= 12; ++m) {
      for (long d = 1; d <= daysIn(y, m); ++d) {
        if (y == 1582 && m == 10 && d > 4 && d < 15) continue;  // not days of either calendar
        auto n = DayNumberOfCivilDate(static_cast<std::int16_t>(y), static_cast<std::int16_t>(m),
                                      static_cast<std::int16_t>(d));
        if (n != JulianDayNumber(y, m, d) - 1 || (nPrevious != 0 && n != nPrevious + 1)) {
          if (++nMismatches <= 5) ADD_FAILURE() << y << "-" << m << "-" << d << " gave " << n;
        }
        nPrevious = n;
      }
    }
  }
  EXPECT_EQ(nMismatches, 0);
}

// The day-number formula as it is written, in floating point: g + trunc(365.25 y) +
// trunc(30.6001 m) + day + 1720994 (y and m shifted so that the year starts in March, no year 0).
// Every accepted day, before the common era too (where cutting toward zero matters), gets the
// number this formula gives.
TEST(DayNumberOfCivilDateTest, AgreesWithTheFloatingPointFormulaForEveryAcceptedDay) {
  auto formula = [](long nYear, long nMonth, long nDay) {
    long y = nYear < 0 ? nYear + 1 : nYear;
    long m = nMonth > 2 ? nMonth + 1 : nMonth + 13;
    if (nMonth <= 2) y -= 1;
    long g = 0;
    if ((m - 1) * 100 + y * 10000 + nDay >= 15821015) g = (y / 100) / 4 - y / 100 + 2;
    return g + static_cast<long>(std::trunc(365.25 * static_cast<double>(y))) +
           static_cast<long>(std::trunc(30.6001 * static_cast<double>(m))) + nDay + 1720994;
  };
  long nMismatches = 0;
  for (long y = -4713; y <= 4500; ++y) {
    if (y == 0) continue;
    for (long m = 1; m <= 12; ++m) {
      for (long d = 1; d <= 31; ++d) {
        auto n = DayNumberOfCivilDate(static_cast<std::int16_t>(y), static_cast<std::int16_t>(m),
                                      static_cast<std::int16_t>(d));
        if (n == -1) continue;  // not a day of that month
        if (n != formula(y, m, d) && ++nMismatches <= 5)
          ADD_FAILURE() << y << "-" << m << "-" << d << " gave " << n;
      }
    }
  }
  EXPECT_EQ(nMismatches, 0);
}

TEST(CivilDateOfDayNumberTest, ExamplesAndNegativeNumbers) {
  const struct {
    std::int32_t nDayNumber;
    CCivilDate date;
  } kCases[] = {
      {2451544, {2000, 1, 1}},       {2299160, {1582, 10, 15}}, {2299159, {1582, 10, 4}},
      {1721423, {1, 1, 1}},          {1721422, {-1, 12, 31}},   {0, {-4713, 1, 2}},
      {2451544 + 59, {2000, 2, 29}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.nDayNumber);
    CCivilDate date{};
    ASSERT_TRUE(CivilDateOfDayNumber(c.nDayNumber, date));
    EXPECT_EQ(date.m_nYear, c.date.m_nYear);
    EXPECT_EQ(date.m_nMonth, c.date.m_nMonth);
    EXPECT_EQ(date.m_nDay, c.date.m_nDay);
  }
  CCivilDate date{7, 7, 7};
  EXPECT_FALSE(CivilDateOfDayNumber(-1, date));
  EXPECT_FALSE(CivilDateOfDayNumber(std::numeric_limits<std::int32_t>::min(), date));
}

// Every day of the common era, the ten days the reform dropped aside (they share their numbers
// with the days after them), comes back as the date it was made from.
TEST(CivilDateOfDayNumberTest, UndoesDayNumberOfCivilDateOverTheWholeRange) {
  long nMismatches = 0;
  for (long y = 1; y <= 4500; ++y) {
    for (long m = 1; m <= 12; ++m) {
      for (long d = 1; d <= 31; ++d) {
        if (y == 1582 && m == 10 && d > 4 && d < 15) continue;
        const std::int32_t n =
            DayNumberOfCivilDate(static_cast<std::int16_t>(y), static_cast<std::int16_t>(m),
                                 static_cast<std::int16_t>(d));
        if (n < 0) continue;  // not a day of that month
        CCivilDate date{};
        if ((!CivilDateOfDayNumber(n, date) || date.m_nYear != y || date.m_nMonth != m ||
             date.m_nDay != d) &&
            ++nMismatches <= 5)
          ADD_FAILURE() << y << "-" << m << "-" << d << " (" << n << ") came back as "
                        << date.m_nYear << "-" << date.m_nMonth << "-" << date.m_nDay;
      }
    }
  }
  EXPECT_EQ(nMismatches, 0);
}

}  // namespace
