// standin/recurrence_blob.cpp: decoding the recurrence pattern blob into the pattern's properties.
#include "standin/recurrence_blob.h"

namespace standin {
namespace {

constexpr std::uint16_t kFrequencyDaily = 0x200A;
constexpr std::uint16_t kFrequencyWeekly = 0x200B;
constexpr std::uint16_t kFrequencyMonthly = 0x200C;
constexpr std::uint16_t kFrequencyYearly = 0x200D;

constexpr std::uint16_t kPatternDay = 0x0000;
constexpr std::uint16_t kPatternWeek = 0x0001;
constexpr std::uint16_t kPatternMonth = 0x0002;
constexpr std::uint16_t kPatternMonthNth = 0x0003;
constexpr std::uint16_t kPatternMonthEnd = 0x0004;
constexpr std::uint16_t kPatternHjMonth = 0x000A;
constexpr std::uint16_t kPatternHjMonthNth = 0x000B;
constexpr std::uint16_t kPatternHjMonthEnd = 0x000C;

constexpr std::uint32_t kEndNever = 0x00002023;
constexpr std::uint32_t kEndNeverToo = 0xFFFFFFFF;

// Days from 1601-01-01 to 1899-12-30, the OLE epoch.
constexpr std::int64_t kDaysFrom1601To1899 = 109205;

// A little-endian reader that remembers whether it ran past the end.
class CReader {
 public:
  CReader(const std::uint8_t* data, std::size_t nSize) : m_data(data), m_nSize(nSize) {}
  std::uint16_t Word() {
    if (!Has(2)) return 0;
    const std::uint16_t n = static_cast<std::uint16_t>(m_data[m_nPos] | (m_data[m_nPos + 1] << 8));
    m_nPos += 2;
    return n;
  }
  std::uint32_t Dword() {
    if (!Has(4)) return 0;
    const std::uint32_t n = static_cast<std::uint32_t>(m_data[m_nPos]) |
                            (static_cast<std::uint32_t>(m_data[m_nPos + 1]) << 8) |
                            (static_cast<std::uint32_t>(m_data[m_nPos + 2]) << 16) |
                            (static_cast<std::uint32_t>(m_data[m_nPos + 3]) << 24);
    m_nPos += 4;
    return n;
  }
  // Skips `nCount` DWORDs without risking an overflowing multiplication.
  void SkipDwords(std::uint32_t nCount) {
    if (nCount > (m_nSize - m_nPos) / 4) {
      m_bShort = true;
      m_nPos = m_nSize;
      return;
    }
    m_nPos += static_cast<std::size_t>(nCount) * 4;
  }
  bool Short() const { return m_bShort; }

 private:
  bool Has(std::size_t n) {
    if (m_nSize - m_nPos < n) {
      m_bShort = true;
      m_nPos = m_nSize;
      return false;
    }
    return true;
  }
  const std::uint8_t* m_data;
  std::size_t m_nSize;
  std::size_t m_nPos = 0;
  bool m_bShort = false;
};

// The month (1 to 12) of a day counted from 1601-01-01 (proleptic Gregorian).
std::int32_t MonthOfDay(std::int64_t nDays) {
  // Shift to days since 0000-03-01 and use the 400-year cycle of the civil calendar.
  const std::int64_t z = nDays + 584694;  // 1601-01-01 is day 584 694 after 0000-03-01
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  return static_cast<std::int32_t>(mp < 10 ? mp + 3 : mp - 9);
}

bool IsMonthType(std::uint16_t nPattern) {
  return nPattern == kPatternMonth || nPattern == kPatternMonthEnd || nPattern == kPatternHjMonth ||
         nPattern == kPatternHjMonthEnd;
}
bool IsMonthNthType(std::uint16_t nPattern) {
  return nPattern == kPatternMonthNth || nPattern == kPatternHjMonthNth;
}

}  // namespace

double OleDateOfMinutes(std::uint32_t nMinutes) noexcept {
  return static_cast<double>(nMinutes) / 1440.0 - static_cast<double>(kDaysFrom1601To1899);
}

bool DecodeRecurrenceBlob(const std::uint8_t* data, std::size_t nSize, bool bAppointment,
                          CRecurrence& recurrence, std::string& strError) {
  CReader reader(data, nSize);
  const std::uint16_t nReaderVersion = reader.Word();
  reader.Word();  // WriterVersion
  const std::uint16_t nFrequency = reader.Word();
  const std::uint16_t nPattern = reader.Word();
  reader.Word();   // CalendarType
  reader.Dword();  // FirstDateTime: StartDate says the same more plainly
  const std::uint32_t nPeriod = reader.Dword();
  const std::uint32_t nSliding = reader.Dword();
  std::uint32_t nMask = 0;
  std::uint32_t nDay = 0;
  std::uint32_t nNth = 0;
  if (nPattern == kPatternWeek) {
    nMask = reader.Dword();
  } else if (IsMonthType(nPattern)) {
    nDay = reader.Dword();
  } else if (IsMonthNthType(nPattern)) {
    nMask = reader.Dword();
    nNth = reader.Dword();
  } else if (nPattern != kPatternDay) {
    strError = "unknown pattern type " + std::to_string(nPattern);
    return false;
  }
  const std::uint32_t nEndType = reader.Dword();
  const std::uint32_t nOccurrences = reader.Dword();
  reader.Dword();                     // FirstDOW
  reader.SkipDwords(reader.Dword());  // deleted instance dates
  reader.SkipDwords(reader.Dword());  // modified instance dates
  const std::uint32_t nStartDate = reader.Dword();
  const std::uint32_t nEndDate = reader.Dword();
  std::uint32_t nStartOffset = 0;
  std::uint32_t nEndOffset = 0;
  if (bAppointment) {
    reader.Dword();  // ReaderVersion2
    reader.Dword();  // WriterVersion2
    nStartOffset = reader.Dword();
    nEndOffset = reader.Dword();
  }
  if (reader.Short()) {
    strError = "the recurrence blob ends early (" + std::to_string(nSize) + " bytes)";
    return false;
  }
  if (nReaderVersion != 0x3004) {
    strError = "unknown recurrence blob version " + std::to_string(nReaderVersion);
    return false;
  }

  CRecurrence result;
  switch (nFrequency) {
    case kFrequencyDaily:
      if (nPattern == kPatternDay) {
        result.m_nRecurrenceType = 0;
        result.m_nInterval = static_cast<std::int32_t>(nPeriod / 1440);
      } else if (nPattern == kPatternWeek) {
        // "Every weekday" is written as a daily frequency with a weekly pattern.
        result.m_nRecurrenceType = 1;
        result.m_nInterval = 1;
      } else {
        strError = "a daily recurrence with pattern type " + std::to_string(nPattern);
        return false;
      }
      break;
    case kFrequencyWeekly:
      if (nPattern != kPatternWeek) {
        strError = "a weekly recurrence with pattern type " + std::to_string(nPattern);
        return false;
      }
      result.m_nRecurrenceType = 1;
      result.m_nInterval = static_cast<std::int32_t>(nPeriod);
      break;
    case kFrequencyMonthly:
    case kFrequencyYearly: {
      const bool bYearly = nFrequency == kFrequencyYearly;
      if (IsMonthType(nPattern)) {
        result.m_nRecurrenceType = bYearly ? 5 : 2;
      } else if (IsMonthNthType(nPattern)) {
        result.m_nRecurrenceType = bYearly ? 6 : 3;
      } else {
        strError = "a monthly or yearly recurrence with pattern type " + std::to_string(nPattern);
        return false;
      }
      // A yearly period is counted in months; Outlook's Interval counts years.
      result.m_nInterval = static_cast<std::int32_t>(bYearly ? nPeriod / 12 : nPeriod);
      if (bYearly) result.m_nMonthOfYear = MonthOfDay(nStartDate / 1440);
      break;
    }
    default:
      strError = "unknown recurrence frequency " + std::to_string(nFrequency);
      return false;
  }
  result.m_nDayOfWeekMask = static_cast<std::int32_t>(nMask);
  result.m_nDayOfMonth = static_cast<std::int32_t>(nDay);
  result.m_nInstance = static_cast<std::int32_t>(nNth);
  result.m_nOccurrences = static_cast<std::int32_t>(nOccurrences);
  result.m_bNoEndDate = nEndType == kEndNever || nEndType == kEndNeverToo;
  result.m_bRegenerate = nSliding != 0;
  // Both are dates: the never-ending series' 4500-12-31 23:59 reads as its day.
  result.m_dPatternStartDate = OleDateOfMinutes(nStartDate / 1440 * 1440);
  result.m_dPatternEndDate = OleDateOfMinutes(nEndDate / 1440 * 1440);
  if (bAppointment) {
    if (nEndOffset < nStartOffset) {
      strError = "the occurrence ends (minute " + std::to_string(nEndOffset) +
                 ") before it starts (minute " + std::to_string(nStartOffset) + ")";
      return false;
    }
    result.m_bHasTimes = true;
    result.m_dStartTime = static_cast<double>(nStartOffset % 1440) / 1440.0;
    result.m_dEndTime = static_cast<double>(nEndOffset % 1440) / 1440.0;
    result.m_nDuration = static_cast<std::int32_t>(nEndOffset - nStartOffset);
  }
  recurrence = result;
  return true;
}

}  // namespace standin
