// itemtables/journal_rows.cpp: the Journal table's definition: its field rows and its list
// property.
#include <iterator>

#include "itemtables/common_rows.h"
#include "itemtables/item_tables.h"

namespace itemtables {

namespace {

using namespace commonrows;

constexpr CListProperty kLists[] = {{dispid::kCategories, kExpandJournalCategories}};

constexpr auto kRows = JoinRows(
    std::array{
        kRowBillingInformation,                 // Billing Information
        Memo(2606, dispid::kBody),              // Notes (Body)
        Element(2736, dispid::kCategories, 0),  // Categories
    },
    kItemRows,
    std::array{
        Text(2600, 0xE04),        // Contact
        Boolean(2601, 0x8711),    // Document Posted
        Boolean(2602, 0x870E),    // Document Printed
        Boolean(2603, 0x8710),    // Document Routed
        Boolean(2604, 0x870F),    // Document Saved
        Integer(2502, 0x8707),    // Duration
        Date(2503, 0x8708),       // End Date
        TimeOfDay(2504, 0x8708),  // End Time
        Date(2521, 0x8706),       // Start Date
        TimeOfDay(2522, 0x8706),  // Start Time
        Text(2605, 0x8700),       // Type
    });
static_assert(std::size(kRows) == 29, "the Journal table declares 29 built-in fields");

constexpr CTableDefinition kDefinition = DefinitionOf(kRows, kLists);

}  // namespace

const CTableDefinition& JournalDefinition() noexcept { return kDefinition; }

}  // namespace itemtables
