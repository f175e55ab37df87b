// itemtables/item_tables.h: the five item tables, each an Outlook table of its own definition.
#pragma once

#include "tablemodel/outlook_record.h"
#include "tablemodel/outlook_table.h"

namespace itemtables {

using tablemodel::COutlookField;
using tablemodel::COutlookRecord;
using tablemodel::COutlookTable;
using tablemodel::CTableDefinition;

// The definitions (itemtables/<kind>_rows.cpp): static data that outlives every table.
// A calendar folder: 55 built-in fields, among them the recurrence fields read from the item's
// recurrence pattern (a recurring appointment is one record, never one per occurrence); its one
// list property is Categories.
const CTableDefinition& AppointmentDefinition() noexcept;
// A contacts folder: 116 built-in fields; its list properties are Categories (slower) and
// Children (faster). A user property whose value is an object makes no field from its item,
// and the value form coerces a user value to the type its user-property type shows.
const CTableDefinition& ContactDefinition() noexcept;
// A folder of journal entries: 29 built-in fields; its one list property is Categories.
const CTableDefinition& JournalDefinition() noexcept;
// A folder of mail items: 58 built-in fields (one of them, "Mail Company", without a property);
// its one list property is Categories. The items' UserProperties collections are fetched under
// a guard, and an item whose collection cannot be fetched is not read in value form.
const CTableDefinition& MailDefinition() noexcept;
// A tasks folder: 46 built-in fields; its list properties are Categories (slowest), Task Company
// and Contacts (fastest). A recurring task is one item and one record.
const CTableDefinition& TaskDefinition() noexcept;

// An item table: the Outlook table of one definition, with the folder's user-defined fields
// after the built-in ones.
template <const CTableDefinition& (*Definition)() noexcept>
class CItemTable final : public COutlookTable {
 public:
  CItemTable() noexcept : COutlookTable(Definition()) {}
};

using CAppointmentTable = CItemTable<&AppointmentDefinition>;
using CContactTable = CItemTable<&ContactDefinition>;
using CJournalTable = CItemTable<&JournalDefinition>;
using CMailTable = CItemTable<&MailDefinition>;
using CTaskTable = CItemTable<&TaskDefinition>;

// Every item table reads its fields and records through the shared classes.
using CAppointmentField = COutlookField;
using CContactField = COutlookField;
using CJournalField = COutlookField;
using CMailField = COutlookField;
using CTaskField = COutlookField;
using CAppointmentRecord = COutlookRecord;
using CContactRecord = COutlookRecord;
using CJournalRecord = COutlookRecord;
using CMailRecord = COutlookRecord;
using CTaskRecord = COutlookRecord;

}  // namespace itemtables
