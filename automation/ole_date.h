// automation/ole_date.h: OLE dates (VT_DATE) and the proleptic Gregorian calendar behind them.
#pragma once

#include <cstdint>

namespace automation {

// An OLE date counts days from day 0, 30 December 1899; its fraction is the time of day, which
// before day 0 counts away from zero as well (-1.25 is 29 December 1899, 06:00). The calendar is
// the proleptic Gregorian one throughout. Whatever range a caller accepts (VT_DATE's years 100 to
// 9999, a store's 1601 to 4500) is that caller's own check.

// A date of the calendar.
struct CCivilDate {
  std::int64_t m_nYear;
  int m_nMonth;  // 1 to 12
  int m_nDay;    // 1 to 31
};

// Days from 1 January 1601 (the epoch of FILETIME and of MAPI's minute counts) to day 0.
constexpr std::int64_t kDaysFrom1601ToDayZero = 109205;

constexpr bool IsLeapYear(std::int64_t nYear) noexcept {
  return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

// The number of days of month `nMonth` (1 to 12) of `nYear`.
constexpr int DaysInMonth(std::int64_t nYear, int nMonth) noexcept {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[nMonth - 1];
}

// The day number (from day 0) of a date; `nMonth` is 1 to 12, and a day past the month's end
// runs on into the next month.
std::int64_t DayOfCivil(std::int64_t nYear, int nMonth, int nDay) noexcept;

namespace detail {
// CivilOfDay in the arithmetic of `TInt`. A 32-bit type serves every day of VT_DATE's range and
// keeps a 32-bit machine off the library calls of 64-bit division.
template <class TInt>
constexpr CCivilDate CivilOfDayIn(TInt nDay) noexcept {
  // Counted from 0000-03-01, a 400-year era's leap day is the last day of its year.
  const TInt z = nDay + 693899;
  const TInt nEra = (z >= 0 ? z : z - 146096) / 146097;
  const TInt nDayOfEra = z - nEra * 146097;
  const TInt nYearOfEra =
      (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
  const TInt nDayOfYear = nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
  const TInt nMonthIndex = (5 * nDayOfYear + 2) / 153;
  const int nMonth = static_cast<int>(nMonthIndex < 10 ? nMonthIndex + 3 : nMonthIndex - 9);
  return CCivilDate{static_cast<std::int64_t>(nYearOfEra + nEra * 400 + (nMonth <= 2 ? 1 : 0)),
                    nMonth, static_cast<int>(nDayOfYear - (153 * nMonthIndex + 2) / 5 + 1)};
}
}  // namespace detail

// The date of day number `nDay` (from day 0).
inline CCivilDate CivilOfDay(std::int64_t nDay) noexcept { return detail::CivilOfDayIn(nDay); }

// The OLE date of day `nDay` (from day 0) at `nSeconds` (0 to 86399) after its midnight.
double OleDateOfDay(std::int64_t nDay, std::int64_t nSeconds) noexcept;

// The OLE date of a date and a time of day (hours 0 to 23, minutes and seconds 0 to 59).
double OleDateOfCivil(std::int64_t nYear, int nMonth, int nDay, int nHour, int nMinute,
                      int nSecond) noexcept;

// The OLE date of a count of seconds, or of minutes, since 1 January 1601 00:00.
double OleDateOfSeconds1601(std::int64_t nSeconds) noexcept;
double OleDateOfMinutes1601(std::int64_t nMinutes) noexcept;

}  // namespace automation
