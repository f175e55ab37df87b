// abi/day_number.h: the day number, the engine's form of a date, and the calendar dates it stands
// for, both ways.
#pragma once

#include <cmath>
#include <cstdint>

namespace zv {

namespace detail {

// The Julian rule before the calendar reform year, the Gregorian rule from then on.
constexpr bool IsLeapYearOfDayNumbers(std::int32_t nYear) noexcept {
  if (nYear < 1582) return nYear % 4 == 0;
  return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

}  // namespace detail

// The day number of a calendar date: the Julian day number minus one for every date of the
// common era (Julian calendar before 1582-10-15, Gregorian from then on), so 2000-01-01 is
// 2451544 and 1582-10-04, 1582-10-15 are 2299159, 2299160. Negative years count back from 1 with
// no year 0. -1 for a year outside -4713 ... 4500, a month outside 1 ... 12 or a day the month
// does not have.
constexpr std::int32_t DayNumberOfCivilDate(std::int16_t nYear, std::int16_t nMonth,
                                            std::int16_t nDay) noexcept {
  if (nYear >= 4501 || nYear < -4713) return -1;
  constexpr std::int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (nMonth < 1 || nMonth > 12) return -1;
  const std::int32_t nDays =
      kDaysInMonth[nMonth - 1] + (nMonth == 2 && detail::IsLeapYearOfDayNumbers(nYear) ? 1 : 0);
  if (nDay < 1 || nDay > nDays) return -1;

  std::int32_t y = nYear < 0 ? nYear + 1 : nYear;  // there is no year 0
  std::int32_t m = 0;
  if (nMonth > 2) {
    m = nMonth + 1;
  } else {
    y -= 1;
    m = nMonth + 13;
  }
  std::int32_t g = 0;
  // The Gregorian correction applies from 1582-10-15 on; the ten days dropped by the reform
  // are accepted and numbered by the same formula.
  if ((m - 1) * 100 + y * 10000 + nDay >= 15821015) {
    const std::int32_t c = y / 100;
    g = c / 4 - c + 2;
  }
  // 365.25 y and 30.6001 m, each cut toward zero (for negative years too), in whole numbers:
  // 365.25 y is exactly 1461 y / 4, and 30.6001 m (m from 3 to 14) lies at least 0.0005 from a
  // whole number, so the quotients below are the same as the cut products, without the two
  // conversions from floating point that cost a stall each on a 32-bit processor.
  return g + (1461 * y) / 4 + (306001 * m) / 10000 + nDay + 1720994;
}

// A calendar date as the day numbers count it: no year 0, the year before 1 is -1.
struct CCivilDate {
  std::int32_t m_nYear;
  std::int32_t m_nMonth;
  std::int32_t m_nDay;
};

// The calendar date of day number `nDayNumber` (Julian calendar before day 2299160, 1582-10-15,
// Gregorian from then on): the inverse of DayNumberOfCivilDate for the dates of the common era.
// Before it, the Julian day number's date, whose numbering DayNumberOfCivilDate does not follow
// (it cuts toward zero). False for a negative number.
inline bool CivilDateOfDayNumber(std::int32_t nDayNumber, CCivilDate& date) noexcept {
  if (nDayNumber < 0) return false;
  // The calendar date of the Julian day number (Meeus).
  const double z = static_cast<double>(nDayNumber) + 1;
  double a = z;
  if (z >= 2299161) {
    const double alpha = std::floor((z - 1867216.25) / 36524.25);
    a = z + 1 + alpha - std::floor(alpha / 4);
  }
  const double b = a + 1524;
  const double c = std::floor((b - 122.1) / 365.25);
  const double d = std::floor(365.25 * c);
  const double e = std::floor((b - d) / 30.6001);
  date.m_nDay = static_cast<std::int32_t>(b - d - std::floor(30.6001 * e));
  date.m_nMonth = static_cast<std::int32_t>(e < 14 ? e - 1 : e - 13);
  date.m_nYear = static_cast<std::int32_t>(date.m_nMonth > 2 ? c - 4716 : c - 4715);
  if (date.m_nYear <= 0) --date.m_nYear;
  return true;
}

}  // namespace zv
