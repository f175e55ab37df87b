// itemtables/appointment_table.cpp: the Appointment table's field rows, its classes and the
// recurrence rows.
#include "itemtables/appointment_table.h"

#include <iterator>

#include "tablemodel/conversions.h"

namespace {

using namespace fieldrow;

// Members of the appointment item and of its recurrence pattern read outside the field rows.
constexpr automation::DispId kIsRecurring = 0x8223;            // item: VT_BOOL
constexpr automation::DispId kGetRecurrencePattern = 0xF0A4;   // item: method, VT_DISPATCH
constexpr automation::DispId kPatternRecurrenceType = 0x1007;  // pattern: VT_I4
constexpr automation::DispId kPatternNoEndDate = 0x100B;       // pattern: VT_BOOL

// A recurrence row: a property of the item's recurrence pattern, read by the record itself.
constexpr CFieldRow Recurrence(std::uint16_t nId, std::uint16_t nType, std::uint16_t nKeyType,
                               std::uint16_t nLength, std::uint16_t nKeySize,
                               automation::DispId nDispId, automation::VarType nResultType,
                               EnumerationId nEnumeration = EnumerationId::kNone) {
  return {nId,          nType,   nKeyType,    nLength,
          nKeySize,     nDispId, nResultType, ConversionKind::kCustom,
          nEnumeration, 0};
}

constexpr CListProperty kLists[] = {{0x9000, kExpandAppointmentCategories}};

constexpr CFieldRow kRows[] = {
    Text(2200, 0x8535),                                             // Billing Information
    Memo(2544, 0x9100),                                             // Notes (Body)
    Element(2733, 0x9000, 0),                                       // Categories
    Date(2202, 0x3007),                                             // Creation Date
    TimeOfDay(2203, 0x3007),                                        // Creation Time
    Enumeration(2204, 18, 0x0017, EnumerationId::kImportance),      // Importance
    Date(2205, 0x3008),                                             // Last Modification Date
    TimeOfDay(2206, 0x3008),                                        // Last Modification Time
    Text(2207, 0x001A),                                             // Message Class
    Text(2208, 0x8534),                                             // Mileage
    Boolean(2209, 0x850E),                                          // No Aging
    Boolean(2210, 0xF0A3),                                          // Saved
    Text(2442, 0x8552),                                             // Outlook Internal Version
    Text(2443, 0x8554),                                             // Outlook Version
    Enumeration(2211, 21, 0x0036, EnumerationId::kSensitivity),     // Sensitivity
    Integer(2212, 0x0E08),                                          // Size
    Text(2213, 0x0037),                                             // Subject
    ReadFlag(2214, 0xF01C),                                         // Read (UnRead)
    Boolean(2500, 0x8215),                                          // All Day Event
    Enumeration(2501, 14, 0x8205, EnumerationId::kBusyStatus),      // Busy Status
    Integer(2502, 0x8213),                                          // Duration
    Date(2503, 0x820E),                                             // End Date
    TimeOfDay(2504, 0x820E),                                        // End Time
    Boolean(2505, kIsRecurring),                                    // Recurring
    Text(2506, 0x8208),                                             // Location
    Enumeration(2507, 18, 0x8217, EnumerationId::kMeetingStatus),   // Meeting Status
    Text(2508, 0x0E03),                                             // Optional Attendees
    Text(2537, 0x0042),                                             // Organizer
    Integer(2510, 0x8501),                                          // Remind Beforehand
    Boolean(2511, 0x851C),                                          // Reminder Override Default
    Boolean(2512, 0x851E),                                          // Reminder Sound
    Boolean(2513, 0x8503),                                          // Reminder
    Text(2514, 0x851F),                                             // Reminder Sound File
    Date(2515, 0x8220),                                             // Reply Date
    TimeOfDay(2516, 0x8220),                                        // Reply Time
    Text(2517, 0x0E04),                                             // Required Attendees
    Text(2518, 0x0E02),                                             // Resources
    Boolean(2519, 0x0063),                                          // Response Requested
    Enumeration(2520, 14, 0x8218, EnumerationId::kResponseStatus),  // Response Status
    Date(2521, 0x820D),                                             // Start Date
    TimeOfDay(2522, 0x820D),                                        // Start Time
    Recurrence(2747, 5, 5, 4, 4, 0x1000, automation::VT_I4),        // Day of month (DayOfMonth)
    Recurrence(2746, 11, 4, 10, 4, 0x1001, automation::VT_I4,       // Day of week (DayOfWeekMask)
               EnumerationId::kDayOfWeek),
    Recurrence(2748, 5, 5, 4, 4, 0x100D, automation::VT_I4),      // Recurrence Duration
    Recurrence(2749, 9, 5, 4, 4, 0x1002, automation::VT_DATE),    // Range End Date
    Recurrence(2750, 11, 5, 14, 4, 0x100C, automation::VT_DATE),  // Range End Time (EndTime)
    Recurrence(2751, 11, 4, 7, 4, 0x1003, automation::VT_I4,      // Recurrence Instance
               EnumerationId::kInstance),
    Recurrence(2757, 5, 5, 4, 4, 0x1004, automation::VT_I4),   // Recurrence Interval
    Recurrence(2758, 11, 4, 10, 4, 0x1006, automation::VT_I4,  // Month of year (MonthOfYear)
               EnumerationId::kMonth),
    Recurrence(2771, 8, 1, 2, 1, kPatternNoEndDate, automation::VT_BOOL),  // No end date
    Recurrence(2772, 5, 5, 4, 4, 0x1005, automation::VT_I4),               // Recurrence Occurrences
    Recurrence(2773, 9, 5, 4, 4, 0x1008, automation::VT_DATE),             // Range Start Date
    Recurrence(2774, 11, 5, 14, 4, 0x1009, automation::VT_DATE),           // Range Start Time
    Recurrence(2775, 11, 4, 30, 4, kPatternRecurrenceType, automation::VT_I4,  // Recurrence
               EnumerationId::kRecurrenceType),
    Recurrence(2776, 8, 1, 2, 1, 0x100A, automation::VT_BOOL),  // Recurrence Regenerate
};
static_assert(std::size(kRows) == 55, "the Appointment table declares 55 built-in fields");

constexpr CTableDefinition kDefinition = {kRows, std::size(kRows), kLists, std::size(kLists),
                                          /*bGuardUserProperties=*/false};

// When a recurrence row shows its value in the value form; the key form always holds it.
struct CRecurrenceCondition {
  std::uint16_t nStringId;
  // Bit t set: shown for RecurrenceType t. The day of the week means something only for the
  // weekly and nth-day patterns, the instance only for the nth patterns, the month only for
  // the yearly ones.
  std::uint8_t nTypeMask;
  // Null while the pattern has no end date: its end and its count of occurrences mean nothing.
  bool bUnlessNoEndDate;
};
constexpr std::uint8_t kAnyType = 0xFF;
constexpr CRecurrenceCondition kConditions[] = {
    {2746, (1u << 1) | (1u << 3) | (1u << 6), false},  // Day of week
    {2751, (1u << 3) | (1u << 6), false},              // Recurrence Instance
    {2758, (1u << 5) | (1u << 6), false},              // Month of year
    {2749, kAnyType, true},                            // Recurrence Range End Date
    {2750, kAnyType, true},                            // Recurrence Range End Time
    {2772, kAnyType, true},                            // Recurrence Occurrences
};

const CRecurrenceCondition* FindCondition(std::uint16_t nStringId) {
  for (const CRecurrenceCondition& condition : kConditions)
    if (condition.nStringId == nStringId) return &condition;
  return nullptr;
}

// Whether the value form shows the row's value, reading the pattern as it is now.
bool ShowsValue(const CRecurrenceCondition* pCondition, automation::DispatchDriver& pattern) {
  if (pCondition == nullptr) return true;
  if (pCondition->nTypeMask != kAnyType) {
    std::int32_t nType = pattern.GetLong(kPatternRecurrenceType);
    if (nType < 0 || nType > 7 || (pCondition->nTypeMask & (1u << nType)) == 0) return false;
  }
  if (pCondition->bUnlessNoEndDate && pattern.GetBool(kPatternNoEndDate) == 1) return false;
  return true;
}

}  // namespace

CAppointmentTable::CAppointmentTable() noexcept : COutlookTable(kDefinition) {}

const CTableDefinition& CAppointmentTable::Definition() noexcept { return kDefinition; }

bool CAppointmentTable::CreateFields(std::uint16_t nCount) {
  return InstallFields<CAppointmentField>(nCount);
}

std::unique_ptr<COutlookRecord> CAppointmentTable::MakeRecord() {
  return std::make_unique<CAppointmentRecord>();
}

void CAppointmentRecord::ReadCustomValue(const CFieldRow& row, CSQLFieldValue& value,
                                         bool bKeyForm) {
  if (m_pItem == nullptr) return;
  // A single appointment has no pattern to read: its recurrence values are null, and their key
  // forms stay 0.
  if (m_pItem->GetBool(kIsRecurring) != 1) {
    if (!bKeyForm) value.m_bNull = 1;
    return;
  }
  // Fetched for every value: the pattern object is Outlook's to keep current, not the driver's.
  std::unique_ptr<automation::DispatchDriver> pPattern =
      m_pItem->CallObjectMethod(kGetRecurrencePattern);
  if (pPattern == nullptr) {
    // No pattern to read from: nothing to show in the flat record.
    if (!bKeyForm) value.m_bNull = 1;
    return;
  }
  automation::DispatchDriver& pattern = *pPattern;
  if (!bKeyForm && !ShowsValue(FindCondition(row.nStringId), pattern)) {
    value.m_bNull = 1;
    return;
  }
  switch (row.nType) {
    case zv::kTypeLong:  // a plain 32-bit integer in both forms
      value.SetInteger(pattern.GetLong(row.nDispId));
      return;
    case zv::kTypeBoolean:
      value.SetByte(pattern.GetBool(row.nDispId) == 1 ? 1 : 0);
      return;
    case zv::kTypeDayNumber: {
      double dDate = pattern.GetDate(row.nDispId);
      value.SetInteger(bKeyForm ? PackDate(dDate) : DateDayNumber(dDate));
      return;
    }
    default:
      break;
  }
  if (row.nEnumeration != EnumerationId::kNone) {
    std::int32_t n = pattern.GetLong(row.nDispId);
    if (bKeyForm) {
      value.SetInteger(n);
    } else {
      value.SetText(EnumText(row.nEnumeration, n));
    }
    return;
  }
  // The time-of-day rows.
  double dDate = pattern.GetDate(row.nDispId);
  if (bKeyForm) {
    value.SetInteger(PackTime(dDate));
  } else {
    value.SetText(FormatTime(dDate));
  }
}
