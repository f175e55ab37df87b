// itemtables/mail_rows.cpp: the Mail table's definition: its field rows and its list property.
#include <iterator>

#include "itemtables/common_rows.h"
#include "itemtables/item_tables.h"

namespace itemtables {

namespace {

using namespace commonrows;

constexpr CListProperty kLists[] = {{dispid::kCategories, kExpandMailCategories}};

constexpr auto kRows = JoinRows(
    std::array{
        kRowBillingInformation,                 // Billing Information
        Memo(2827, dispid::kBody),              // Message (Body)
        Element(2783, dispid::kCategories, 0),  // Categories
        Unbound(2784),                          // Mail Company
    },
    kItemRows,
    std::array{
        Boolean(2786, 0x0002),                                      // Alternate Recipient Allowed
        Boolean(2787, 0x0005),                                      // Auto Forwarded
        Text(2788, 0x0E02),                                         // BCC
        Text(2789, 0x0E03),                                         // CC
        Text(2790, 0x0071),                                         // Conversation Index
        Text(2791, 0x0070),                                         // Conversation Topic
        Date(2792, 0x000F),                                         // Deferred Delivery Date
        TimeOfDay(2793, 0x000F),                                    // Deferred Delivery Time
        Boolean(2794, 0x0E01),                                      // Delete After Submit
        Date(2795, 0x0015),                                         // Expiry Date
        TimeOfDay(2796, 0x0015),                                    // Expiry Time
        Date(2797, 0x0030),                                         // Flag Due By Date
        TimeOfDay(2798, 0x0030),                                    // Flag Due By Time
        Text(2799, 0x8530),                                         // Flag Request
        Enumeration(2800, 18, 0x1090, EnumerationId::kFlagStatus),  // Flag Status
        Boolean(2801, 0x0023),    // Originator Delivery Report Requested
        Boolean(2802, 0x0029),    // Read Receipt Requested
        Text(2803, 0x003F),       // Received By Entry ID
        Text(2804, 0x0040),       // Received By Name
        Text(2814, 0x0043),       // Received On Behalf of Entry ID
        Text(2815, 0x0044),       // Received On Behalf Of Name
        Date(2816, 0x0E06),       // Received Date
        TimeOfDay(2817, 0x0E06),  // Received Time
        Boolean(2805, 0x002B),    // Recipient Reassignment Prohibited
    },
    kReminderRows, kReminderTimeRows,
    std::array{
        Enumeration(2806, 18, 0x8511, EnumerationId::kRemoteStatus),  // Remote Status
        Text(2807, 0x0050),       // Have Replies Sent To (ReplyRecipientNames)
        Text(2808, 0x0C1A),       // From (SenderName)
        Date(2809, 0x0039),       // Sent On Date
        TimeOfDay(2818, 0x0039),  // Sent On Time
        Text(2810, 0x0042),       // Sent On Behalf Of Name
        Text(2811, 0x0E04),       // To
        Text(2812, 0xF01B),       // Voting Options
        Text(2813, 0x8524),       // Voting Response
    });
static_assert(std::size(kRows) == 58, "the Mail table declares 58 built-in fields");

constexpr CTableDefinition kDefinition = [] {
  CTableDefinition definition = DefinitionOf(kRows, kLists);
  definition.m_bGuardUserProperties = true;
  definition.m_bValuesNeedUserProperties = true;
  return definition;
}();

}  // namespace

const CTableDefinition& MailDefinition() noexcept { return kDefinition; }

}  // namespace itemtables
