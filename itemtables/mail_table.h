// itemtables/mail_table.h: the Mail table (CMailTable) and its record and field.
#pragma once

#include <memory>

#include "tablemodel/outlook_table.h"

// A field of the Mail table.
class CMailField : public COutlookField {};

// One mail item, or one of its categories when "Categories" is expanded. An item whose
// UserProperties collection cannot be fetched cannot be read in value form.
class CMailRecord : public COutlookRecord {
 public:
  // Probes the item's UserProperties first; when the collection cannot be fetched, the value
  // loses its field (the record is skipped). Then as every Outlook record.
  bool GetValue(COutlookField& field, CSQLFieldValue& value) override;
};

// A folder of mail items: 58 built-in fields (one of them, "Mail Company", without a property)
// plus the folder's user-defined fields; its one list property is Categories. The items'
// UserProperties collections are fetched under a guard.
class CMailTable : public COutlookTable {
 public:
  CMailTable() noexcept;

  [[nodiscard]] bool CreateFields(std::uint16_t nCount) override;
  std::int32_t RecurringRecordCount() override { return 0; }

  static const CTableDefinition& Definition() noexcept;

 protected:
  std::unique_ptr<COutlookRecord> MakeRecord() override;
};
