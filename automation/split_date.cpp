// automation/split_date.cpp: SplitDate, an OLE date split into calendar parts.
#include <cmath>
#include <cstdint>

#include "automation/variant.h"

namespace automation {
namespace {

// The civil date of a day counted from 30 December 1899 (proleptic Gregorian calendar).
// The days of the dates SplitDate accepts (years 100 to 9999) and every step below fit in 32
// bits, where the arithmetic costs no library calls on a 32-bit machine.
void CivilFromDays(std::int32_t nDays, std::int32_t& nYear, unsigned& nMonth, unsigned& nDay) {
  // Shift to days from 0000-03-01, where the leap day ends each 400-year era's year.
  const std::int32_t z = nDays - 25569 + 719468;
  const std::int32_t nEra = (z >= 0 ? z : z - 146096) / 146097;
  const std::int32_t nDayOfEra = z - nEra * 146097;
  const std::int32_t nYearOfEra =
      (nDayOfEra - nDayOfEra / 1460 + nDayOfEra / 36524 - nDayOfEra / 146096) / 365;
  const std::int32_t nDayOfYear =
      nDayOfEra - (365 * nYearOfEra + nYearOfEra / 4 - nYearOfEra / 100);
  const std::int32_t nMonthIndex = (5 * nDayOfYear + 2) / 153;
  nDay = static_cast<unsigned>(nDayOfYear - (153 * nMonthIndex + 2) / 5 + 1);
  nMonth = static_cast<unsigned>(nMonthIndex < 10 ? nMonthIndex + 3 : nMonthIndex - 9);
  nYear = nYearOfEra + nEra * 400 + (nMonth <= 2 ? 1 : 0);
}

bool IsInRange(double dOleDate) {
  // 1 January 100 and 31 December 9999, each counted in full.
  return !std::isnan(dOleDate) && dOleDate > -657435.0 && dOleDate < 2958466.0;
}

// The calendar parts of day `nDays` and second `nSeconds` of it. The whole part of a date
// counts days (toward zero); the fraction is the time of that day, also before day 0: -1.25 is
// 29 December 1899, 06:00. Seconds are to the nearest, as the system does; a time that rounds
// up to midnight belongs to the next calendar day (one further on in day numbers, whichever
// side of day 0).
DateParts PartsOf(std::int32_t nDays, std::int32_t nSeconds) {
  if (nSeconds >= 86400) {
    nSeconds -= 86400;
    nDays += 1;
  }
  std::int32_t nYear = 0;
  unsigned nMonth = 0, nDayOfMonth = 0;
  CivilFromDays(nDays, nYear, nMonth, nDayOfMonth);
  if (nYear < 100 || nYear > 9999) return {-1, -1, -1, -1, -1, -1};
  DateParts parts;
  parts.nYear = static_cast<std::int16_t>(nYear);
  parts.nMonth = static_cast<std::int16_t>(nMonth);
  parts.nDay = static_cast<std::int16_t>(nDayOfMonth);
  parts.nHour = static_cast<std::int16_t>(nSeconds / 3600);
  parts.nMinute = static_cast<std::int16_t>(nSeconds / 60 % 60);
  parts.nSecond = static_cast<std::int16_t>(nSeconds % 60);
  return parts;
}

}  // namespace

// Whole numbers by conversion, one SSE2 instruction each (lround would be a library call).
// `dSeconds - n` is exact (n is the whole part of dSeconds), so the half-up test rounds halves
// away from zero.
DateParts SplitDate(double dOleDate) {
  if (!IsInRange(dOleDate)) return {-1, -1, -1, -1, -1, -1};
  const std::int32_t nDays = static_cast<std::int32_t>(dOleDate);  // toward zero
  const double dFraction = std::fabs(dOleDate - static_cast<double>(nDays));
  const double dSeconds = dFraction * 86400.0;
  std::int32_t nSeconds = static_cast<std::int32_t>(dSeconds);
  if (dSeconds - static_cast<double>(nSeconds) >= 0.5) ++nSeconds;
  return PartsOf(nDays, nSeconds);
}

}  // namespace automation
