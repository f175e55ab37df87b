// automation/split_date.cpp: SplitDate, an OLE date split into calendar parts.
#include <cmath>
#include <cstdint>

#include "automation/ole_date.h"
#include "automation/variant.h"

namespace automation {
namespace {

bool IsInRange(double dOleDate) {
  // 1 January 100 and 31 December 9999, each counted in full.
  return !std::isnan(dOleDate) && dOleDate > -657435.0 && dOleDate < 2958466.0;
}

// The calendar parts of day `nDays` and second `nSeconds` of it. The whole part of a date
// counts days (toward zero); the fraction is the time of that day, also before day 0: -1.25 is
// 29 December 1899, 06:00. Seconds are to the nearest, as the system does; a time that rounds
// up to midnight belongs to the next calendar day (one further on in day numbers, whichever
// side of day 0).
CDateParts PartsOf(std::int32_t nDays, std::int32_t nSeconds) {
  if (nSeconds >= 86400) {
    nSeconds -= 86400;
    nDays += 1;
  }
  // The days of the dates SplitDate accepts fit in 32 bits.
  const CCivilDate date = detail::CivilOfDayIn<std::int32_t>(nDays);
  if (date.m_nYear < 100 || date.m_nYear > 9999) return {-1, -1, -1, -1, -1, -1};
  CDateParts parts;
  parts.m_nYear = static_cast<std::int16_t>(date.m_nYear);
  parts.m_nMonth = static_cast<std::int16_t>(date.m_nMonth);
  parts.m_nDay = static_cast<std::int16_t>(date.m_nDay);
  parts.m_nHour = static_cast<std::int16_t>(nSeconds / 3600);
  parts.m_nMinute = static_cast<std::int16_t>(nSeconds / 60 % 60);
  parts.m_nSecond = static_cast<std::int16_t>(nSeconds % 60);
  return parts;
}

}  // namespace

// Whole numbers by conversion, one SSE2 instruction each (lround would be a library call).
// `dSeconds - n` is exact (n is the whole part of dSeconds), so the half-up test rounds halves
// away from zero.
namespace {

// The whole days (toward zero) and the nearest second of that day, for a date in range.
void DaysAndSeconds(double dOleDate, std::int32_t& nDays, std::int32_t& nSeconds) noexcept {
  nDays = static_cast<std::int32_t>(dOleDate);  // toward zero
  const double dFraction = std::fabs(dOleDate - static_cast<double>(nDays));
  const double dSeconds = dFraction * 86400.0;
  nSeconds = static_cast<std::int32_t>(dSeconds);
  if (dSeconds - static_cast<double>(nSeconds) >= 0.5) ++nSeconds;
}

}  // namespace

CDateParts SplitDate(double dOleDate) {
  if (!IsInRange(dOleDate)) return {-1, -1, -1, -1, -1, -1};
  std::int32_t nDays = 0, nSeconds = 0;
  DaysAndSeconds(dOleDate, nDays, nSeconds);
  return PartsOf(nDays, nSeconds);
}

bool CalendarDayOfOleDate(double dOleDate, std::int32_t& nDay) noexcept {
  if (!IsInRange(dOleDate)) return false;
  std::int32_t nSeconds = 0;
  DaysAndSeconds(dOleDate, nDay, nSeconds);
  if (nSeconds >= 86400) nDay += 1;
  return true;
}

}  // namespace automation
