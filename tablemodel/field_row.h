// tablemodel/field_row.h: the data that defines an item table: field rows and list properties.
#pragma once

#include <cstddef>
#include <cstdint>

#include "automation/dispatch.h"
#include "automation/dispatch_driver.h"
#include "automation/variant.h"
#include "tablemodel/enum_texts.h"
#include "tablemodel/field_value.h"
#include "tablemodel/sql_field.h"

namespace tablemodel {

// How a built-in field turns its property into the value form and the key form.
enum class ConversionKind : std::uint8_t {
  kNone,         // no property: neither form sets the value
  kText,         // VT_BSTR text in both forms
  kMemo,         // VT_BSTR text; the value form goes through the memo file
  kInteger,      // VT_I4 in both forms
  kBoolean,      // VT_BOOL: 1 when true, else 0, in both forms
  kReadFlag,     // VT_BOOL of UnRead: 1 when the item is not unread, in both forms
  kDate,         // VT_DATE: day number; key form the packed date
  kTimeOfDay,    // VT_DATE: "hh:mm:ss" text; key form the packed time
  kEnumeration,  // VT_I4: the value's text; key form the integer
  kElement,      // one element of a multi-valued property, in both forms
};

// What a built-in field's property is read from.
enum class ValueSource : std::uint8_t {
  kItem,               // the item
  kRecurrencePattern,  // the recurrence pattern of a recurring item
};

// When a field read from the recurrence pattern shows its value in the value form; the key form
// always holds it.
struct CRecurrenceCondition {
  // Bit t set: shown for RecurrenceType t; kAnyRecurrenceType asks nothing of the type.
  std::uint8_t m_nTypeMask;
  // Null while the pattern has no end date.
  bool m_bUnlessNoEndDate;
};
constexpr std::uint8_t kAnyRecurrenceType = 0xFF;
constexpr CRecurrenceCondition kAlwaysShown = {kAnyRecurrenceType, false};

// One built-in field: its name's string id, the shapes of its two forms, and the property
// behind it.
struct CFieldRow {
  std::uint16_t m_nStringId;          // string id of the name: the field's m_nStringId
  std::uint16_t m_nType;              // value-form type code
  std::uint16_t m_nKeyType;           // key-form type code
  std::uint16_t m_nLength;            // value-form length
  std::uint16_t m_nKeySize;           // key-form size
  automation::DispId m_nDispId;       // the item property read (a property get)
  automation::VarType m_nResultType;  // the result type requested
  ConversionKind m_nKind;
  EnumerationId m_nEnumeration;  // kEnumeration rows: the enumeration of the text
  std::uint8_t m_nListLevel;     // kElement rows: the list property (index in the table's lists)
  ValueSource m_nSource;
  CRecurrenceCondition m_condition;  // kRecurrencePattern rows: when the value form shows the value
};

// The eight expand flags of an Outlook table: set when the engine selects the named
// multi-valued field in value form.
enum ExpandFlag : std::uint8_t {
  kExpandContactCategories,
  kExpandContactChildren,
  kExpandAppointmentCategories,
  kExpandTaskCategories,
  kExpandTaskCompanies,
  kExpandTaskContacts,
  kExpandJournalCategories,
  kExpandMailCategories,
  kExpandFlagCount,
};

// One multi-valued property of a table, expanded into one record per element while its flag
// is set.
struct CListProperty {
  automation::DispId m_nDispId;  // read with ReadElementList
  ExpandFlag m_nFlag;            // the expand flag that turns its expansion on
};

// An item table holds at most this many list properties (the Task table's three).
constexpr std::size_t kMaxListLevels = 3;

// A table's own value form of a user value of type `nUserType` for `field`.
using CUserValueConversion = void (*)(std::int32_t nUserType, const automation::Variant& data,
                                      const COutlookField& field, CSQLFieldValue& value);
// Whether a user property of an item makes a field.
using CUserPropertyFilter = bool (*)(automation::DispatchDriver& property);

// What makes one item table: its built-in fields in declaration order, its list properties,
// slowest-turning first, and where it departs from the shared reading.
struct CTableDefinition {
  const CFieldRow* m_pRows;
  std::uint16_t m_nRows;
  const CListProperty* m_pLists;
  std::uint8_t m_nLists;  // at most kMaxListLevels
  // The item's UserProperties collection is fetched under an exception guard: a failing fetch
  // means "no collection" instead of an error.
  bool m_bGuardUserProperties;
  // An item whose UserProperties collection cannot be fetched is not read in value form: its
  // record is skipped.
  bool m_bValuesNeedUserProperties;
  // The item's IsRecurring, which rows read from the recurrence pattern ask first.
  automation::DispId m_nIsRecurring;
  CUserPropertyFilter m_pAcceptsUserProperty;  // null: every user property makes a field
  CUserValueConversion m_pConvertUserValue;    // null: the shared value form (ConvertUserVariant)
};

// Short names for the rows of the item tables, one per usual shape of a conversion kind.
namespace fieldrow {

using automation::DispId;

constexpr CFieldRow Row(std::uint16_t nId, std::uint16_t nType, std::uint16_t nKeyType,
                        std::uint16_t nLength, std::uint16_t nKeySize, DispId nDispId,
                        automation::VarType nResultType, ConversionKind nKind,
                        EnumerationId nEnumeration = EnumerationId::kNone,
                        std::uint8_t nListLevel = 0) {
  return {nId,         nType, nKeyType,     nLength,    nKeySize,           nDispId,
          nResultType, nKind, nEnumeration, nListLevel, ValueSource::kItem, kAlwaysShown};
}

constexpr CFieldRow Text(std::uint16_t nId, DispId nDispId) {
  return Row(nId, 11, 11, 256, 256, nDispId, automation::VT_BSTR, ConversionKind::kText);
}
constexpr CFieldRow Memo(std::uint16_t nId, DispId nDispId) {
  return Row(nId, 13, 11, 10, 10, nDispId, automation::VT_BSTR, ConversionKind::kMemo);
}
constexpr CFieldRow Integer(std::uint16_t nId, DispId nDispId) {
  return Row(nId, 4, 4, 4, 4, nDispId, automation::VT_I4, ConversionKind::kInteger);
}
// A 32-bit integer declared as a long (type 5) in both forms.
constexpr CFieldRow Long(std::uint16_t nId, DispId nDispId) {
  return Row(nId, 5, 5, 4, 4, nDispId, automation::VT_I4, ConversionKind::kInteger);
}
constexpr CFieldRow Boolean(std::uint16_t nId, DispId nDispId) {
  return Row(nId, 8, 1, 2, 1, nDispId, automation::VT_BOOL, ConversionKind::kBoolean);
}
constexpr CFieldRow ReadFlag(std::uint16_t nId, DispId nDispId) {
  return Row(nId, 8, 1, 2, 1, nDispId, automation::VT_BOOL, ConversionKind::kReadFlag);
}
constexpr CFieldRow Date(std::uint16_t nId, DispId nDispId) {
  return Row(nId, 9, 5, 4, 4, nDispId, automation::VT_DATE, ConversionKind::kDate);
}
constexpr CFieldRow TimeOfDay(std::uint16_t nId, DispId nDispId) {
  return Row(nId, 11, 5, 14, 4, nDispId, automation::VT_DATE, ConversionKind::kTimeOfDay);
}
constexpr CFieldRow Enumeration(std::uint16_t nId, std::uint16_t nLength, DispId nDispId,
                                EnumerationId nEnumeration) {
  return Row(nId, 11, 4, nLength, 4, nDispId, automation::VT_I4, ConversionKind::kEnumeration,
             nEnumeration);
}
constexpr CFieldRow Element(std::uint16_t nId, DispId nDispId, std::uint8_t nListLevel) {
  return Row(nId, 11, 11, 256, 256, nDispId, automation::VT_VARIANT, ConversionKind::kElement,
             EnumerationId::kNone, nListLevel);
}
// A declared text field that no property feeds.
constexpr CFieldRow Unbound(std::uint16_t nId) {
  return Row(nId, 11, 11, 256, 256, 0, automation::VT_EMPTY, ConversionKind::kNone);
}
// `row` with its property read from the item's recurrence pattern.
constexpr CFieldRow FromRecurrencePattern(CFieldRow row,
                                          CRecurrenceCondition condition = kAlwaysShown) {
  row.m_nSource = ValueSource::kRecurrencePattern;
  row.m_condition = condition;
  return row;
}

}  // namespace fieldrow

}  // namespace tablemodel
