// itemtables/task_rows.cpp: the Task table's definition: its field rows and its list
// properties.
#include <iterator>

#include "itemtables/common_rows.h"
#include "itemtables/item_tables.h"

namespace itemtables {

namespace {

using namespace commonrows;

// Categories turns slowest, Contacts fastest.
constexpr CListProperty kLists[] = {{dispid::kCategories, kExpandTaskCategories},
                                    {0x8539, kExpandTaskCompanies},
                                    {0x853A, kExpandTaskContacts}};

constexpr auto kRows = JoinRows(
    std::array{
        kRowBillingInformation,                 // Billing Information
        Memo(2607, dispid::kBody),              // Notes
        Element(2734, dispid::kCategories, 0),  // Categories
        Element(2735, 0x8539, 1),               // Task Company
    },
    kItemRows,
    std::array{
        Integer(2700, 0x8110),                                           // Actual Work (hours)
        Text(2701, 0x812B),                                              // Card Data
        Boolean(2702, 0x811C),                                           // Complete
        Element(2738, 0x853A, 2),                                        // Contacts
        Date(2703, 0x810F),                                              // Date Completed
        Enumeration(2704, 14, 0x812A, EnumerationId::kDelegationState),  // Delegation State
        Text(2705, 0x8121),                                              // Delegator
        Date(2706, 0x8105),                                              // Due Date
        Boolean(2505, dispid::kTaskIsRecurring),                         // Recurring
        Integer(2707, 0x8123),                                           // Ordinal
        Text(2708, 0x811F),                                              // Owner
        Enumeration(2709, 15, 0x8129, EnumerationId::kOwnership),        // Ownership
        Integer(2710, 0xF61F),                                           // % Complete
    },
    kReminderRows, kReminderTimeRows,
    std::array{
        Text(2737, 0x8127),                                         // Role
        Text(2713, 0x812F),                                         // Schedule Plus Priority
        Date(2521, 0x8104),                                         // Start Date
        Enumeration(2714, 24, 0x8101, EnumerationId::kTaskStatus),  // Status
        Text(2715, 0x0E02),     // Status on Completion Recipients
        Text(2716, 0x0E03),     // Status on Update Recipients
        Boolean(2717, 0x8103),  // Team Task
        Integer(2718, 0x8111),  // Total Work
    });
static_assert(std::size(kRows) == 46, "the Task table declares 46 built-in fields");

constexpr CTableDefinition kDefinition = DefinitionOf(kRows, kLists);

}  // namespace

const CTableDefinition& TaskDefinition() noexcept { return kDefinition; }

}  // namespace itemtables
