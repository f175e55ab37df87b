// itemtables/task_table.h: the Task table (CTaskTable) and its record and field.
#pragma once

#include <memory>

#include "tablemodel/outlook_table.h"

// A field of the Task table.
class CTaskField : public COutlookField {};

// One task, or one (category, company, contact) combination of it when any of the three list
// fields is expanded.
class CTaskRecord : public COutlookRecord {};

// A tasks folder: 46 built-in fields plus the folder's user-defined fields; its list
// properties are Categories (slowest), Task Company and Contacts (fastest). A recurring task is
// one item and one record.
class CTaskTable : public COutlookTable {
 public:
  CTaskTable() noexcept;

  [[nodiscard]] bool CreateFields(std::uint16_t nCount) override;
  std::int32_t RecurringRecordCount() override { return 0; }

  static const CTableDefinition& Definition() noexcept;

 protected:
  std::unique_ptr<COutlookRecord> MakeRecord() override;
};
