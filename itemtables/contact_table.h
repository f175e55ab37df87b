// itemtables/contact_table.h: the Contact table (CContactTable) and its record and field.
#pragma once

#include <memory>

#include "tablemodel/outlook_table.h"

// A field of the Contact table.
class CContactField : public COutlookField {};

// One contact, or one (category, child) combination of it when "Categories" or "Children" is
// expanded.
class CContactRecord : public COutlookRecord {
 protected:
  // The value form of a user-defined field: the property's value coerced to the type that its
  // user-property type shows (a number stored as text still reads as a number).
  [[nodiscard]] bool ConvertUserFieldValue(COutlookField& field, CSQLFieldValue& value) override;
};

// A contacts folder: 116 built-in fields plus the folder's user-defined fields; its list
// properties are Categories (slower) and Children (faster).
class CContactTable : public COutlookTable {
 public:
  CContactTable() noexcept;

  [[nodiscard]] bool CreateFields(std::uint16_t nCount) override;
  std::int32_t RecurringRecordCount() override { return 0; }

  static const CTableDefinition& Definition() noexcept;

 protected:
  std::unique_ptr<COutlookRecord> MakeRecord() override;
  // A user property whose value on this item is an object makes no field from this item.
  bool AcceptsUserProperty(automation::DispatchDriver& property) override;
};

// The value form of a contact's user value of type `nUserType`, coerced as the Contact table
// does. False for a type that is not converted ("Unknown ole data type"). Coercion errors
// propagate as automation errors.
[[nodiscard]] bool ConvertContactUserVariant(std::int32_t nUserType,
                                             const automation::Variant& data,
                                             const COutlookField& field, CSQLFieldValue& value);
