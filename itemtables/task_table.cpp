// itemtables/task_table.cpp: the Task table's field rows and its classes.
#include "itemtables/task_table.h"

#include <iterator>

namespace {

using namespace fieldrow;

// Categories turns slowest, Contacts fastest.
constexpr CListProperty kLists[] = {
    {0x9000, kExpandTaskCategories}, {0x8539, kExpandTaskCompanies}, {0x853A, kExpandTaskContacts}};

constexpr CFieldRow kRows[] = {
    Text(2200, 0x8535),                                              // Billing Information
    Memo(2607, 0x9100),                                              // Notes
    Element(2734, 0x9000, 0),                                        // Categories
    Element(2735, 0x8539, 1),                                        // Task Company
    Date(2202, 0x3007),                                              // Creation Date
    TimeOfDay(2203, 0x3007),                                         // Creation Time
    Enumeration(2204, 18, 0x17, EnumerationId::kImportance),         // Importance
    Date(2205, 0x3008),                                              // Last Modification Date
    TimeOfDay(2206, 0x3008),                                         // Last Modification Time
    Text(2207, 0x1A),                                                // Message Class
    Text(2208, 0x8534),                                              // Mileage
    Boolean(2209, 0x850E),                                           // No Aging
    Text(2442, 0x8552),                                              // Outlook Internal Version
    Text(2443, 0x8554),                                              // Outlook Version
    Boolean(2210, 0xF0A3),                                           // Saved
    Enumeration(2211, 21, 0x36, EnumerationId::kSensitivity),        // Sensitivity
    Integer(2212, 0x0E08),                                           // Size
    Text(2213, 0x37),                                                // Subject
    ReadFlag(2214, 0xF01C),                                          // Read
    Integer(2700, 0x8110),                                           // Actual Work (hours)
    Text(2701, 0x812B),                                              // Card Data
    Boolean(2702, 0x811C),                                           // Complete
    Element(2738, 0x853A, 2),                                        // Contacts
    Date(2703, 0x810F),                                              // Date Completed
    Enumeration(2704, 14, 0x812A, EnumerationId::kDelegationState),  // Delegation State
    Text(2705, 0x8121),                                              // Delegator
    Date(2706, 0x8105),                                              // Due Date
    Boolean(2505, 0xF617),                                           // Recurring
    Integer(2707, 0x8123),                                           // Ordinal
    Text(2708, 0x811F),                                              // Owner
    Enumeration(2709, 15, 0x8129, EnumerationId::kOwnership),        // Ownership
    Integer(2710, 0xF61F),                                           // % Complete
    Boolean(2511, 0x851C),                                           // Reminder Override Default
    Boolean(2512, 0x851E),                                           // Reminder Sound
    Boolean(2513, 0x8503),                                           // Reminder
    Text(2514, 0x851F),                                              // Reminder Sound File
    Date(2731, 0x8502),                                              // Reminder Date
    TimeOfDay(2711, 0x8502),                                         // Reminder Time
    Text(2737, 0x8127),                                              // Role
    Text(2713, 0x812F),                                              // Schedule Plus Priority
    Date(2521, 0x8104),                                              // Start Date
    Enumeration(2714, 24, 0x8101, EnumerationId::kTaskStatus),       // Status
    Text(2715, 0x0E02),     // Status on Completion Recipients
    Text(2716, 0x0E03),     // Status on Update Recipients
    Boolean(2717, 0x8103),  // Team Task
    Integer(2718, 0x8111),  // Total Work
};
static_assert(std::size(kRows) == 46, "the Task table declares 46 built-in fields");

constexpr CTableDefinition kDefinition = {kRows, std::size(kRows), kLists, std::size(kLists),
                                          /*bGuardUserProperties=*/false};

}  // namespace

CTaskTable::CTaskTable() noexcept : COutlookTable(kDefinition) {}

const CTableDefinition& CTaskTable::Definition() noexcept { return kDefinition; }

bool CTaskTable::CreateFields(std::uint16_t nCount) { return InstallFields<CTaskField>(nCount); }

std::unique_ptr<COutlookRecord> CTaskTable::MakeRecord() { return std::make_unique<CTaskRecord>(); }
