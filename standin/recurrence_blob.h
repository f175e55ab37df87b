// standin/recurrence_blob.h: the recurrence pattern blob of appointments and tasks, decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// What a recurrence blob says, in the terms Outlook's RecurrencePattern object answers in.
// Dates are OLE dates (days since 1899-12-30), times of day OLE day fractions.
struct CRecurrence {
  std::int32_t m_nRecurrenceType = 0;  // OlRecurrenceType: 0 daily, 1 weekly, 2 monthly,
                                       // 3 month-nth, 5 yearly, 6 year-nth
  std::int32_t m_nInterval = 0;
  std::int32_t m_nDayOfWeekMask = 0;
  std::int32_t m_nDayOfMonth = 0;
  std::int32_t m_nInstance = 0;
  std::int32_t m_nMonthOfYear = 0;
  std::int32_t m_nOccurrences = 0;
  bool m_bNoEndDate = false;
  bool m_bRegenerate = false;
  double m_dPatternStartDate = 0;
  double m_dPatternEndDate = 0;
  // Only appointment blobs carry the occurrence's times; a task's pattern leaves them unset.
  bool m_bHasTimes = false;
  double m_dStartTime = 0;
  double m_dEndTime = 0;
  std::int32_t m_nDuration = 0;  // minutes
  // The blob's own values, on the clock of the series' time zone: the first and the last
  // occurrence's day (minutes from 1601-01-01 to its midnight; the last day of 4500 for a series
  // without end) and the occurrence's start in minutes after its day's midnight.
  std::uint32_t m_nStartDateMinutes = 0;
  std::uint32_t m_nEndDateMinutes = 0;
  std::uint32_t m_nStartOffset = 0;
};

// When in a year a time zone's clocks change to standard or to daylight time, as a SYSTEMTIME
// of the time-zone structures gives it: with m_nYear 0 the m_nDay-th (5: the last) weekday
// m_nDayOfWeek (0 Sunday) of m_nMonth, else that date of every year; at m_nHour:m_nMinute on the
// clock before the change. m_nMonth 0: the zone makes no such change.
struct CZoneChange {
  std::int32_t m_nYear = 0;
  std::int32_t m_nMonth = 0;
  std::int32_t m_nDayOfWeek = 0;
  std::int32_t m_nDay = 0;
  std::int32_t m_nHour = 0;
  std::int32_t m_nMinute = 0;
  bool operator==(const CZoneChange& other) const noexcept;
};

// A time zone's rule: UTC = wall time + m_nBias + m_nStandardBias, or + m_nDaylightBias in
// daylight time (minutes).
struct CZoneRule {
  std::int32_t m_nYear = 0;   // the first year the rule is in force (0: every year)
  bool m_bEffective = false;  // marked as the rule in force now
  std::int32_t m_nBias = 0;
  std::int32_t m_nStandardBias = 0;
  std::int32_t m_nDaylightBias = 0;
  CZoneChange m_standard;  // when standard time begins
  CZoneChange m_daylight;  // when daylight time begins
  // The same biases and changes (years and flags aside).
  bool SameTimesAs(const CZoneRule& other) const noexcept;
};

// A time zone as an item stores it: its rules in the order of their years.
struct CTimeZone {
  std::vector<CZoneRule> m_rules;
};

// Decodes a PidLidTimeZoneStruct (a TZREG: biases, then the standard and the daylight change):
// one rule for every year. False with `strError` saying what is wrong.
[[nodiscard]] bool DecodeTimeZoneStruct(const std::uint8_t* data, std::size_t nSize,
                                        CTimeZone& zone, std::string& strError);
// Decodes a time-zone definition (PidLidAppointmentTimeZoneDefinitionRecur: a header with the
// zone's key name, then its rules by year). False with `strError` saying what is wrong.
[[nodiscard]] bool DecodeTimeZoneDefinition(const std::uint8_t* data, std::size_t nSize,
                                            CTimeZone& zone, std::string& strError);

// The UTC minutes since 1601-01-01 of `nWallMinutes`, minutes since then on `zone`'s clock,
// by the rule in force in that year (the earliest rule for years before it). A wall time in
// the hour a change skips or repeats reads by the time before the change.
std::int64_t UtcMinutesOfWallTime(const CTimeZone& zone, std::int64_t nWallMinutes) noexcept;

// Decodes `data` (`nSize` bytes): with `bAppointment` the appointment form, whose pattern is
// followed by the occurrence's start and end offsets; otherwise a task's bare pattern. Returns
// false with `strError` saying what is wrong when the blob is short or its fields are out of range.
[[nodiscard]] bool DecodeRecurrenceBlob(const std::uint8_t* data, std::size_t nSize,
                                        bool bAppointment, CRecurrence& recurrence,
                                        std::string& strError);

}  // namespace standin
