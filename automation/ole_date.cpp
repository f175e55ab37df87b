// automation/ole_date.cpp: OLE dates and the proleptic Gregorian calendar behind them.
#include "automation/ole_date.h"

namespace automation {
namespace {

// `n` divided by `nDivisor` (positive), rounded toward minus infinity.
std::int64_t FloorDivide(std::int64_t n, std::int64_t nDivisor) {
  // C++ division truncates toward zero, so a negative count has its magnitude rounded up instead:
  // -1 by 86400 gives -((1 + 86399) / 86400) = -1, not 0.
  return n >= 0 ? n / nDivisor : -((-n + nDivisor - 1) / nDivisor);
}

}  // namespace

std::int64_t DayOfCivil(std::int64_t nYear, int nMonth, int nDay) noexcept {
  // January and February count as the last months of the year before, which puts the leap day at a
  // year's end.
  nYear -= nMonth <= 2 ? 1 : 0;
  const std::int64_t nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
  const std::int64_t nYearOfEra = nYear - nEra * 400;
  // (153 * m + 2) / 5 is the number of days before month m counted from March: April (1) gives 31,
  // December (9) gives 275.
  const std::int64_t nDayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
  const std::int64_t nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
  // Day 0 is 693899 days after 0000-03-01.
  return nEra * 146097 + nDayOfEra - 693899;
}

double OleDateOfDay(std::int64_t nDay, std::int64_t nSeconds) noexcept {
  const double dFraction = static_cast<double>(nSeconds) / 86400.0;
  return nDay >= 0 ? static_cast<double>(nDay) + dFraction : static_cast<double>(nDay) - dFraction;
}

double OleDateOfCivil(std::int64_t nYear, int nMonth, int nDay, int nHour, int nMinute,
                      int nSecond) noexcept {
  return OleDateOfDay(DayOfCivil(nYear, nMonth, nDay),
                      std::int64_t{nHour} * 3600 + std::int64_t{nMinute} * 60 + nSecond);
}

double OleDateOfSeconds1601(std::int64_t nSeconds) noexcept {
  // Flooring keeps the remainder within 0 to 86399, as OleDateOfDay needs: one second before 1601
  // is day -1, second 86399.
  const std::int64_t nDays = FloorDivide(nSeconds, 86400);
  return OleDateOfDay(nDays - kDaysFrom1601ToDayZero, nSeconds - nDays * 86400);
}

double OleDateOfMinutes1601(std::int64_t nMinutes) noexcept {
  const std::int64_t nDays = FloorDivide(nMinutes, 1440);
  return OleDateOfDay(nDays - kDaysFrom1601ToDayZero, (nMinutes - nDays * 1440) * 60);
}

}  // namespace automation
