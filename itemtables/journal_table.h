// itemtables/journal_table.h: the Journal Entry table (CJournalTable) and its record and field.
#pragma once

#include <memory>

#include "tablemodel/outlook_table.h"

// A field of the Journal table.
class CJournalField : public COutlookField {};

// One journal entry, or one of its categories when "Categories" is expanded.
class CJournalRecord : public COutlookRecord {};

// A folder of journal entries: 29 built-in fields plus the folder's user-defined fields; its
// one list property is Categories.
class CJournalTable : public COutlookTable {
 public:
  CJournalTable() noexcept;

  [[nodiscard]] bool CreateFields(std::uint16_t nCount) override;
  std::int32_t RecurringRecordCount() override { return 0; }

  // The table's built-in fields and list property.
  static const CTableDefinition& Definition() noexcept;

 protected:
  std::unique_ptr<COutlookRecord> MakeRecord() override;
};
