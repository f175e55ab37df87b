// standin/recurrence_blob.cpp: decoding the recurrence pattern blob into the pattern's properties.
#include "standin/recurrence_blob.h"

#include <algorithm>

#include "automation/ole_date.h"
#include "standin/byte_cursor.h"

namespace standin {
namespace {

// The frequency and the pattern type are separate words of the blob, and DecodeRecurrenceBlob
// accepts only some pairs: daily with a day or week pattern, weekly with a week pattern, monthly
// and yearly with the month and month-nth patterns.
constexpr std::uint16_t kFrequencyDaily = 0x200A;
constexpr std::uint16_t kFrequencyWeekly = 0x200B;
constexpr std::uint16_t kFrequencyMonthly = 0x200C;
constexpr std::uint16_t kFrequencyYearly = 0x200D;

// The pattern type also fixes the layout: no field of its own follows for a day pattern, one
// double word for the week and month patterns, two for the month-nth patterns.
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

// The date of a day counted from 1601-01-01, the blob's epoch.
automation::CCivilDate DateOfDay(std::int64_t nDays) {
  // CivilOfDay counts from a different day zero, so the 1601 count is shifted first; DayOfDate
  // applies the opposite shift.
  return automation::CivilOfDay(nDays - automation::kDaysFrom1601ToDayZero);
}

// The day counted from 1601-01-01 of a calendar date.
std::int64_t DayOfDate(std::int64_t nYear, std::int32_t nMonth, std::int32_t nDay) {
  return automation::DayOfCivil(nYear, nMonth, nDay) + automation::kDaysFrom1601ToDayZero;
}

// The wall-clock minute since 1601 at which `change` happens in `nYear`.
std::int64_t ChangeMinutes(const CZoneChange& change, std::int64_t nYear) {
  // The month must be 1 to 12 here: ReadZoneChange lets 0 through as "no change", and
  // UtcMinutesOfWallTime tests for it before calling.
  std::int32_t nDay = change.m_nDay;
  const std::int32_t nLast = automation::DaysInMonth(nYear, change.m_nMonth);
  if (change.m_nYear == 0) {
    // The first such weekday of the month (1601-01-01 was a Monday), then the n-th after it,
    // the last one for n = 5 or for an n the month does not have.
    const std::int64_t nFirst = DayOfDate(nYear, change.m_nMonth, 1);
    // Day 0 was a Monday, so adding 1 makes the remainder count from Sunday as 0, the way
    // m_nDayOfWeek does.
    const std::int32_t nWeekday = static_cast<std::int32_t>((nFirst + 1) % 7);
    // Adding 7 keeps the remainder from going negative. For Sundays (0) in a 31-day month that
    // begins on a Thursday (4), the first is 1 + 3 = 4 and the second 11; n = 5 gives 32, which
    // the loop brings back to 25.
    nDay = 1 + (change.m_nDayOfWeek - nWeekday + 7) % 7 + 7 * (change.m_nDay - 1);
    while (nDay > nLast) nDay -= 7;
  } else if (nDay > nLast) {
    // A fixed date recurs in every year whatever m_nYear holds, so 29 February becomes the 28th in
    // a common year.
    nDay = nLast;
  }
  return DayOfDate(nYear, change.m_nMonth, nDay) * 1440 + change.m_nHour * 60 + change.m_nMinute;
}

// A SYSTEMTIME of a time-zone structure: year, month, weekday, day, hour, minute (seconds and
// milliseconds are not used). False when a field is out of range.
bool ReadZoneChange(CByteCursor& reader, CZoneChange& change, std::string& strError) {
  change.m_nYear = reader.Word();
  change.m_nMonth = reader.Word();
  change.m_nDayOfWeek = reader.Word();
  change.m_nDay = reader.Word();
  change.m_nHour = reader.Word();
  change.m_nMinute = reader.Word();
  reader.Word();                          // wSecond
  reader.Word();                          // wMilliseconds
  // This return comes before the range checks, so the other fields of an absent change may hold
  // anything.
  if (change.m_nMonth == 0) return true;  // no change
  const bool bRelative = change.m_nYear == 0;
  // The day is an ordinal from 1 to 5 when the year is 0, otherwise a day of the month. A 31 in a
  // shorter month passes here and is cut to the month's last day by ChangeMinutes.
  if (change.m_nMonth > 12 || change.m_nDayOfWeek > 6 || change.m_nHour > 23 ||
      change.m_nMinute > 59 || change.m_nDay < 1 || change.m_nDay > (bRelative ? 5 : 31)) {
    strError = "a time zone change is out of range (month " + std::to_string(change.m_nMonth) +
               ", day " + std::to_string(change.m_nDay) + ")";
    return false;
  }
  return true;
}

// The three biases of a time-zone structure; at most a day each, as every zone's are.
bool ReadBiases(CByteCursor& reader, CZoneRule& rule, std::string& strError) {
  // The biases are signed although read as unsigned double words: 0xFFFFFFC4 becomes -60, the bias
  // of a zone one hour ahead of UTC.
  rule.m_nBias = static_cast<std::int32_t>(reader.Dword());
  rule.m_nStandardBias = static_cast<std::int32_t>(reader.Dword());
  rule.m_nDaylightBias = static_cast<std::int32_t>(reader.Dword());
  for (std::int32_t nBias : {rule.m_nBias, rule.m_nStandardBias, rule.m_nDaylightBias}) {
    if (nBias < -1440 || nBias > 1440) {
      strError = "a time zone bias of " + std::to_string(nBias) + " minutes";
      return false;
    }
  }
  return true;
}

bool IsMonthType(std::uint16_t nPattern) {
  return nPattern == kPatternMonth || nPattern == kPatternMonthEnd || nPattern == kPatternHjMonth ||
         nPattern == kPatternHjMonthEnd;
}
bool IsMonthNthType(std::uint16_t nPattern) {
  return nPattern == kPatternMonthNth || nPattern == kPatternHjMonthNth;
}

}  // namespace

// The caller's `recurrence` is assigned only at the very end, so a failed decode leaves it as it
// was.
bool DecodeRecurrenceBlob(const std::uint8_t* data, std::size_t nSize, bool bAppointment,
                          CRecurrence& recurrence, std::string& strError) {
  CByteCursor reader(data, nSize);
  const std::uint16_t nReaderVersion = reader.Word();
  reader.Word();  // WriterVersion
  const std::uint16_t nFrequency = reader.Word();
  const std::uint16_t nPattern = reader.Word();
  reader.Word();   // CalendarType
  reader.Dword();  // FirstDateTime: StartDate says the same more plainly
  // The unit depends on the frequency: minutes for daily, weeks for weekly, months for monthly and
  // yearly.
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
    // Without a known pattern type the number of fields that follow is unknown, so nothing after
    // this point could be read at its right place.
    strError = "unknown pattern type " + std::to_string(nPattern);
    return false;
  }
  const std::uint32_t nEndType = reader.Dword();
  const std::uint32_t nOccurrences = reader.Dword();
  reader.Dword();                     // FirstDOW
  // Each list is a count followed by that many dates: the inner call reads the count, the outer
  // one passes over the dates. Both lists must be consumed to reach the start date.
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
  // One test covers all the reads above, so it has to precede any use of the values. Bytes left
  // over after the last field read are not looked at.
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
        // Minutes to days: a period of 4320 is every 3 days.
        result.m_nInterval = static_cast<std::int32_t>(nPeriod / 1440);
      } else if (nPattern == kPatternWeek) {
        // "Every weekday" is written as a daily frequency with a weekly pattern.
        result.m_nRecurrenceType = 1;
        // The period is not used here; the days come from the mask that the weekly pattern
        // carried.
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
      // The blob has no month field for a yearly series, so the month is that of its start date.
      if (bYearly) result.m_nMonthOfYear = DateOfDay(nStartDate / 1440).m_nMonth;
      break;
    }
    default:
      strError = "unknown recurrence frequency " + std::to_string(nFrequency);
      return false;
  }
  // Fields that the pattern type does not carry are still 0 here.
  result.m_nDayOfWeekMask = static_cast<std::int32_t>(nMask);
  result.m_nDayOfMonth = static_cast<std::int32_t>(nDay);
  result.m_nInstance = static_cast<std::int32_t>(nNth);
  result.m_nOccurrences = static_cast<std::int32_t>(nOccurrences);
  result.m_bNoEndDate = nEndType == kEndNever || nEndType == kEndNeverToo;
  result.m_bRegenerate = nSliding != 0;
  // Both are dates: the never-ending series' 4500-12-31 23:59 reads as its day.
  result.m_dPatternStartDate = automation::OleDateOfMinutes1601(nStartDate / 1440 * 1440);
  result.m_dPatternEndDate = automation::OleDateOfMinutes1601(nEndDate / 1440 * 1440);
  // Dividing and multiplying by 1440 drops the time of day, leaving the minute of that day's
  // midnight.
  result.m_nStartDateMinutes = nStartDate / 1440 * 1440;
  result.m_nEndDateMinutes = nEndDate / 1440 * 1440;
  result.m_nStartOffset = nStartOffset;
  if (bAppointment) {
    // The offsets are unsigned, so without this test the duration's subtraction would wrap around.
    if (nEndOffset < nStartOffset) {
      strError = "the occurrence ends (minute " + std::to_string(nEndOffset) +
                 ") before it starts (minute " + std::to_string(nStartOffset) + ")";
      return false;
    }
    result.m_bHasTimes = true;
    // An occurrence may run past midnight, so the times are reduced to one day while the duration
    // uses the full offsets. Start 1380 and end 1500 give 23:00, 01:00 and 120 minutes.
    result.m_dStartTime = static_cast<double>(nStartOffset % 1440) / 1440.0;
    result.m_dEndTime = static_cast<double>(nEndOffset % 1440) / 1440.0;
    result.m_nDuration = static_cast<std::int32_t>(nEndOffset - nStartOffset);
  }
  recurrence = result;
  return true;
}

// This compares the stored fields, not the moments they lead to: a fourth and a last Sunday differ
// even in a month where they coincide.
bool CZoneChange::operator==(const CZoneChange& other) const noexcept {
  return m_nYear == other.m_nYear && m_nMonth == other.m_nMonth &&
         m_nDayOfWeek == other.m_nDayOfWeek && m_nDay == other.m_nDay && m_nHour == other.m_nHour &&
         m_nMinute == other.m_nMinute;
}

bool CZoneRule::SameTimesAs(const CZoneRule& other) const noexcept {
  return m_nBias == other.m_nBias && m_nStandardBias == other.m_nStandardBias &&
         m_nDaylightBias == other.m_nDaylightBias && m_standard == other.m_standard &&
         m_daylight == other.m_daylight;
}

bool DecodeTimeZoneStruct(const std::uint8_t* data, std::size_t nSize, CTimeZone& zone,
                          std::string& strError) {
  CByteCursor reader(data, nSize);
  CZoneRule rule;
  if (!ReadBiases(reader, rule, strError)) return false;
  // This year word stands apart from the one inside the SYSTEMTIME that follows; it must be passed
  // over to keep the reads aligned.
  reader.Word();  // wStandardYear
  if (!ReadZoneChange(reader, rule.m_standard, strError)) return false;
  reader.Word();  // wDaylightYear
  if (!ReadZoneChange(reader, rule.m_daylight, strError)) return false;
  if (reader.Short()) {
    strError = "the time zone ends early (" + std::to_string(nSize) + " bytes)";
    return false;
  }
  // The rule's m_nYear stays 0, which makes UtcMinutesOfWallTime apply it to every year from year
  // 0 on.
  rule.m_bEffective = true;
  zone.m_rules.assign(1, rule);
  return true;
}

bool DecodeTimeZoneDefinition(const std::uint8_t* data, std::size_t nSize, CTimeZone& zone,
                              std::string& strError) {
  CByteCursor reader(data, nSize);
  const std::uint16_t nVersion = reader.Word();  // major, minor
  const std::uint16_t nHeader = reader.Word();   // the bytes from here to the first rule
  // The short test also guards the next check, where `nSize - 4` would wrap around for fewer than
  // 4 bytes. Only the low byte of the version matters.
  if (reader.Short() || (nVersion & 0xFF) != 0x02) {
    strError = "unknown time zone definition version " + std::to_string(nVersion & 0xFF);
    return false;
  }
  // The header length counts from byte 4. With the least value, 6, the rule count lies in bytes 8
  // and 9 and the rules begin at byte 10.
  if (nHeader < 6 || nHeader > nSize - 4) {
    strError = "the time zone definition's header of " + std::to_string(nHeader) +
               " bytes does not fit it";
    return false;
  }
  // The rule count closes the header, after the key name.
  CByteCursor count(data + 4 + nHeader - 2, 2);
  const std::uint16_t nRules = count.Word();
  CByteCursor rules(data + 4 + nHeader, nSize - 4 - nHeader);
  std::vector<CZoneRule> result;
  for (std::uint16_t i = 0; i < nRules; ++i) {
    CZoneRule rule;
    rules.Word();  // major, minor
    rules.Word();  // reserved
    const std::uint16_t nFlags = rules.Word();
    rule.m_nYear = rules.Word();
    // These 14 bytes must be consumed to reach the biases; a whole rule takes 66 bytes.
    for (int j = 0; j < 7; ++j) rules.Word();  // unused
    if (!ReadBiases(rules, rule, strError) || !ReadZoneChange(rules, rule.m_standard, strError) ||
        !ReadZoneChange(rules, rule.m_daylight, strError)) {
      return false;
    }
    // Testing inside the loop stops at the first incomplete rule, however large the stored count
    // is.
    if (rules.Short()) {
      strError = "the time zone definition ends in its rule " + std::to_string(i + 1) + " of " +
                 std::to_string(nRules);
      return false;
    }
    // The mark is only recorded: UtcMinutesOfWallTime chooses by year and does not consult it.
    rule.m_bEffective = (nFlags & 0x0002) != 0;
    result.push_back(rule);
  }
  if (result.empty()) {
    strError = "the time zone definition has no rule";
    return false;
  }
  // UtcMinutesOfWallTime takes the last rule whose year has come, so it relies on this order.
  // Being stable, the sort lets the later stored of two rules for the same year win.
  std::stable_sort(result.begin(), result.end(),
                   [](const CZoneRule& a, const CZoneRule& b) { return a.m_nYear < b.m_nYear; });
  zone.m_rules = std::move(result);
  return true;
}

std::int64_t UtcMinutesOfWallTime(const CTimeZone& zone, std::int64_t nWallMinutes) noexcept {
  if (zone.m_rules.empty()) return nWallMinutes;
  // Division truncates toward zero, so negative minutes are shifted to round down: minute -1
  // belongs to day -1, not day 0.
  const std::int64_t nDay = nWallMinutes >= 0 ? nWallMinutes / 1440 : (nWallMinutes - 1439) / 1440;
  const std::int64_t nYear = DateOfDay(nDay).m_nYear;
  // Starting from the first rule covers years before it. With rules for 2000 and 2007, 1995 and
  // 2003 use the first and 2010 the second.
  const CZoneRule* pRule = &zone.m_rules.front();
  for (const CZoneRule& rule : zone.m_rules)
    if (rule.m_nYear <= nYear) pRule = &rule;
  const CZoneRule& rule = *pRule;
  bool bDaylight = false;
  // Daylight time needs both changes; if either is absent, the standard bias holds all year.
  if (rule.m_standard.m_nMonth != 0 && rule.m_daylight.m_nMonth != 0) {
    const std::int64_t nDaylight = ChangeMinutes(rule.m_daylight, nYear);
    const std::int64_t nStandard = ChangeMinutes(rule.m_standard, nYear);
    // North of the equator daylight time lies inside the year, south of it across its turn.
    bDaylight = nDaylight < nStandard ? nWallMinutes >= nDaylight && nWallMinutes < nStandard
                                      : nWallMinutes >= nDaylight || nWallMinutes < nStandard;
  }
  // With a bias of 300 and a daylight bias of -60, noon in daylight time is 720 + 300 - 60 = 960,
  // which is 16:00 UTC.
  return nWallMinutes + rule.m_nBias + (bDaylight ? rule.m_nDaylightBias : rule.m_nStandardBias);
}

}  // namespace standin
