// itemtables/mail_table.cpp: the Mail table's field rows, its classes and the readability probe.
#include "itemtables/mail_table.h"

#include <iterator>

namespace {

using namespace fieldrow;

constexpr CListProperty kLists[] = {{0x9000, kExpandMailCategories}};

constexpr CFieldRow kRows[] = {
    Text(2200, 0x8535),                                          // Billing Information
    Memo(2827, 0x9100),                                          // Message (Body)
    Element(2783, 0x9000, 0),                                    // Categories
    Unbound(2784),                                               // Mail Company
    Date(2202, 0x3007),                                          // Creation Date
    TimeOfDay(2203, 0x3007),                                     // Creation Time
    Enumeration(2204, 18, 0x0017, EnumerationId::kImportance),   // Importance
    Date(2205, 0x3008),                                          // Last Modification Date
    TimeOfDay(2206, 0x3008),                                     // Last Modification Time
    Text(2207, 0x001A),                                          // Message Class
    Text(2208, 0x8534),                                          // Mileage
    Boolean(2209, 0x850E),                                       // No Aging
    Text(2442, 0x8552),                                          // Outlook Internal Version
    Text(2443, 0x8554),                                          // Outlook Version
    Boolean(2210, 0xF0A3),                                       // Saved
    Enumeration(2211, 21, 0x0036, EnumerationId::kSensitivity),  // Sensitivity
    Integer(2212, 0x0E08),                                       // Size
    Text(2213, 0x0037),                                          // Subject
    ReadFlag(2214, 0xF01C),                                      // Read (UnRead)
    Boolean(2786, 0x0002),                                       // Alternate Recipient Allowed
    Boolean(2787, 0x0005),                                       // Auto Forwarded
    Text(2788, 0x0E02),                                          // BCC
    Text(2789, 0x0E03),                                          // CC
    Text(2790, 0x0071),                                          // Conversation Index
    Text(2791, 0x0070),                                          // Conversation Topic
    Date(2792, 0x000F),                                          // Deferred Delivery Date
    TimeOfDay(2793, 0x000F),                                     // Deferred Delivery Time
    Boolean(2794, 0x0E01),                                       // Delete After Submit
    Date(2795, 0x0015),                                          // Expiry Date
    TimeOfDay(2796, 0x0015),                                     // Expiry Time
    Date(2797, 0x0030),                                          // Flag Due By Date
    TimeOfDay(2798, 0x0030),                                     // Flag Due By Time
    Text(2799, 0x8530),                                          // Flag Request
    Enumeration(2800, 18, 0x1090, EnumerationId::kFlagStatus),   // Flag Status
    Boolean(2801, 0x0023),    // Originator Delivery Report Requested
    Boolean(2802, 0x0029),    // Read Receipt Requested
    Text(2803, 0x003F),       // Received By Entry ID
    Text(2804, 0x0040),       // Received By Name
    Text(2814, 0x0043),       // Received On Behalf of Entry ID
    Text(2815, 0x0044),       // Received On Behalf Of Name
    Date(2816, 0x0E06),       // Received Date
    TimeOfDay(2817, 0x0E06),  // Received Time
    Boolean(2805, 0x002B),    // Recipient Reassignment Prohibited
    Boolean(2511, 0x851C),    // Reminder Override Default
    Boolean(2512, 0x851E),    // Reminder Sound (ReminderPlaySound)
    Boolean(2513, 0x8503),    // Reminder (ReminderSet)
    Text(2514, 0x851F),       // Reminder Sound File
    Date(2731, 0x8502),       // Reminder Date
    TimeOfDay(2711, 0x8502),  // Reminder Time
    Enumeration(2806, 18, 0x8511, EnumerationId::kRemoteStatus),  // Remote Status
    Text(2807, 0x0050),       // Have Replies Sent To (ReplyRecipientNames)
    Text(2808, 0x0C1A),       // From (SenderName)
    Date(2809, 0x0039),       // Sent On Date
    TimeOfDay(2818, 0x0039),  // Sent On Time
    Text(2810, 0x0042),       // Sent On Behalf Of Name
    Text(2811, 0x0E04),       // To
    Text(2812, 0xF01B),       // Voting Options
    Text(2813, 0x8524),       // Voting Response
};
static_assert(std::size(kRows) == 58, "the Mail table declares 58 built-in fields");

constexpr CTableDefinition kDefinition = {kRows, std::size(kRows), kLists, std::size(kLists),
                                          /*bGuardUserProperties=*/true};

}  // namespace

CMailTable::CMailTable() noexcept : COutlookTable(kDefinition) {}

const CTableDefinition& CMailTable::Definition() noexcept { return kDefinition; }

bool CMailTable::CreateFields(std::uint16_t nCount) { return InstallFields<CMailField>(nCount); }

std::unique_ptr<COutlookRecord> CMailTable::MakeRecord() { return std::make_unique<CMailRecord>(); }

bool CMailRecord::GetValue(COutlookField& field, CSQLFieldValue& value) {
  value.m_pField = &field;
  value.m_bNull = 0;
  // An item whose user properties cannot be fetched is not read in value form at all.
  if (m_pItem == nullptr || !m_pTable->HasUserProperties(*m_pItem)) {
    value.m_pField = nullptr;
    return false;
  }
  return COutlookRecord::GetValue(field, value);
}
