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

// The calendar day and the second of that day of a date in range. The whole part of a date
// counts days (toward zero); the fraction is the time of that day, also before day 0: -1.25 is
// 29 December 1899, 06:00. Seconds are to the nearest, as the system does; a time that rounds
// up to midnight belongs to the next calendar day (one further on in day numbers, whichever
// side of day 0). Whole numbers by conversion, one SSE2 instruction each (lround would be a
// library call); `dSeconds - n` is exact (n is the whole part of dSeconds), so the half-up test
// rounds halves away from zero.
void DayAndSecond(double dOleDate, std::int32_t& nDay, std::int32_t& nSecond) noexcept {
  nDay = static_cast<std::int32_t>(dOleDate);  // toward zero
  const double dFraction = std::fabs(dOleDate - static_cast<double>(nDay));
  const double dSeconds = dFraction * 86400.0;
  nSecond = static_cast<std::int32_t>(dSeconds);
  if (dSeconds - static_cast<double>(nSecond) >= 0.5) ++nSecond;
  if (nSecond >= 86400) {
    nSecond -= 86400;
    nDay += 1;
  }
}

// The calendar parts of day `nDay` and second `nSecond` of it.
CDateParts PartsOf(std::int32_t nDay, std::int32_t nSecond) {
  // The days of the dates SplitDate accepts fit in 32 bits.
  const CCivilDate date = detail::CivilOfDayIn<std::int32_t>(nDay);
  if (date.m_nYear < 100 || date.m_nYear > 9999) return {-1, -1, -1, -1, -1, -1};
  CDateParts parts;
  parts.m_nYear = static_cast<std::int16_t>(date.m_nYear);
  parts.m_nMonth = static_cast<std::int16_t>(date.m_nMonth);
  parts.m_nDay = static_cast<std::int16_t>(date.m_nDay);
  parts.m_nHour = static_cast<std::int16_t>(nSecond / 3600);
  parts.m_nMinute = static_cast<std::int16_t>(nSecond / 60 % 60);
  parts.m_nSecond = static_cast<std::int16_t>(nSecond % 60);
  return parts;
}

}  // namespace

CDateParts SplitDate(double dOleDate) {
  if (!IsInRange(dOleDate)) return {-1, -1, -1, -1, -1, -1};
  std::int32_t nDay = 0, nSecond = 0;
  DayAndSecond(dOleDate, nDay, nSecond);
  return PartsOf(nDay, nSecond);
}

bool CalendarDayOfOleDate(double dOleDate, std::int32_t& nDay) noexcept {
  std::int32_t nSecond = 0;
  return CalendarDayAndSecondOfOleDate(dOleDate, nDay, nSecond);
}

bool CalendarDayAndSecondOfOleDate(double dOleDate, std::int32_t& nDay,
                                   std::int32_t& nSecond) noexcept {
  if (!IsInRange(dOleDate)) return false;
  DayAndSecond(dOleDate, nDay, nSecond);
  return true;
}

}  // namespace automation
