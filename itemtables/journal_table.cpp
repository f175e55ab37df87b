// itemtables/journal_table.cpp: the Journal table's field rows and its classes.
#include "itemtables/journal_table.h"

#include <iterator>

namespace {

using namespace fieldrow;

// Categories is the table's only list property (level 0).
constexpr CListProperty kLists[] = {{0x9000, kExpandJournalCategories}};

constexpr CFieldRow kRows[] = {
    Text(2200, 0x8535),                                        // Billing Information
    Memo(2606, 0x9100),                                        // Notes (Body)
    Element(2736, 0x9000, 0),                                  // Categories
    Date(2202, 0x3007),                                        // Creation Date
    TimeOfDay(2203, 0x3007),                                   // Creation Time
    Enumeration(2204, 18, 0x17, EnumerationId::kImportance),   // Importance
    Date(2205, 0x3008),                                        // Last Modification Date
    TimeOfDay(2206, 0x3008),                                   // Last Modification Time
    Text(2207, 0x1A),                                          // Message Class
    Text(2208, 0x8534),                                        // Mileage
    Boolean(2209, 0x850E),                                     // No Aging
    Text(2442, 0x8552),                                        // Outlook Internal Version
    Text(2443, 0x8554),                                        // Outlook Version
    Boolean(2210, 0xF0A3),                                     // Saved
    Enumeration(2211, 21, 0x36, EnumerationId::kSensitivity),  // Sensitivity
    Integer(2212, 0xE08),                                      // Size
    Text(2213, 0x37),                                          // Subject
    ReadFlag(2214, 0xF01C),                                    // Read (UnRead)
    Text(2600, 0xE04),                                         // Contact
    Boolean(2601, 0x8711),                                     // Document Posted
    Boolean(2602, 0x870E),                                     // Document Printed
    Boolean(2603, 0x8710),                                     // Document Routed
    Boolean(2604, 0x870F),                                     // Document Saved
    Integer(2502, 0x8707),                                     // Duration
    Date(2503, 0x8708),                                        // End Date
    TimeOfDay(2504, 0x8708),                                   // End Time
    Date(2521, 0x8706),                                        // Start Date
    TimeOfDay(2522, 0x8706),                                   // Start Time
    Text(2605, 0x8700),                                        // Type
};
static_assert(std::size(kRows) == 29, "the Journal table declares 29 built-in fields");

constexpr CTableDefinition kDefinition = {kRows, std::size(kRows), kLists, std::size(kLists),
                                          /*bGuardUserProperties=*/false};

}  // namespace

CJournalTable::CJournalTable() noexcept : COutlookTable(kDefinition) {}

const CTableDefinition& CJournalTable::Definition() noexcept { return kDefinition; }

bool CJournalTable::CreateFields(std::uint16_t nCount) {
  return InstallFields<CJournalField>(nCount);
}

std::unique_ptr<COutlookRecord> CJournalTable::MakeRecord() {
  return std::make_unique<CJournalRecord>();
}
