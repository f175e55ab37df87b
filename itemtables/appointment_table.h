// itemtables/appointment_table.h: the Appointment table (CAppointmentTable) and its record and
// field.
#pragma once

#include <memory>

#include "tablemodel/outlook_table.h"

// A field of the Appointment table.
class CAppointmentField : public COutlookField {};

// One appointment, or one of its categories when "Categories" is expanded. A recurring
// appointment is still one item: its recurrence shows in the recurrence fields, read from the
// item's recurrence pattern, never as one record per occurrence.
class CAppointmentRecord : public COutlookRecord {
 protected:
  // The recurrence rows: null in value form (0 in key form) unless the item is recurring; then
  // the row's member of a freshly fetched recurrence pattern, with the value-form conditions on
  // the pattern's type and end.
  void ReadCustomValue(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm) override;
};

// A calendar folder: 55 built-in fields plus the folder's user-defined fields; its one list
// property is Categories.
class CAppointmentTable : public COutlookTable {
 public:
  CAppointmentTable() noexcept;

  [[nodiscard]] bool CreateFields(std::uint16_t nCount) override;
  std::int32_t RecurringRecordCount() override { return 0; }

  static const CTableDefinition& Definition() noexcept;

 protected:
  std::unique_ptr<COutlookRecord> MakeRecord() override;
};
