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
};

// Decodes `data` (`nSize` bytes): with `bAppointment` the appointment form, whose pattern is
// followed by the occurrence's start and end offsets; otherwise a task's bare pattern. Returns
// false with `strError` saying what is wrong when the blob is short or its fields are out of range.
[[nodiscard]] bool DecodeRecurrenceBlob(const std::uint8_t* data, std::size_t nSize,
                                        bool bAppointment, CRecurrence& recurrence,
                                        std::string& strError);

// The OLE date of a count of minutes since 1601-01-01 00:00, the blob's unit.
double OleDateOfMinutes(std::uint32_t nMinutes) noexcept;

}  // namespace standin
