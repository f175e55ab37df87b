// standin/property_table.h: the one table of item members: Outlook name, DISPID, type and kinds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "automation/dispatch.h"
#include "automation/variant.h"
#include "standin/item_kind.h"

namespace standin {

// How a member is answered.
enum class MemberSource : std::uint8_t {
  kStored,                // a property get answered from the store (or Outlook's empty value)
  kUserProperties,        // property get: the item's UserProperties collection
  kIsRecurring,           // property get: whether the item has a recurrence pattern
  kGetRecurrencePattern,  // method without arguments: the item's recurrence pattern object
};

// One member of an item (or of the recurrence pattern object).
struct CPropertyDef {
  const char* m_pszName;         // Outlook's name; also the key of the value in a fixture store
  automation::DispId m_nDispId;  // what the driver calls
  std::uint16_t m_nType;         // the VARIANT type Outlook answers (VT_ARRAY|VT_BSTR: a list)
  KindMask m_nKinds;             // the kinds that have the member
  MemberSource m_nSource;
};

// The member `nDispId` of an object of `nKind`, or null when that kind has none (Outlook answers
// DISP_E_MEMBERNOTFOUND then).
const CPropertyDef* FindMemberByDispId(ItemKind nKind, automation::DispId nDispId) noexcept;

// The member named `strName` (exact spelling) of `nKind`, or null.
const CPropertyDef* FindMemberByName(ItemKind nKind, const std::string& strName) noexcept;

// True when some kind has a member named `strName`.
bool IsKnownMemberName(const std::string& strName) noexcept;

// Every row, for tests and tools that walk the table.
const CPropertyDef* GetPropertyTable(std::size_t& nCount) noexcept;

// The value Outlook gives a property its store does not set: empty text, 0, false, the date
// 4501-01-01 00:00:00 or an empty list, by the member's type.
automation::Variant EmptyValueOf(const CPropertyDef& def);

// The OLE date of 4501-01-01 00:00:00, Outlook's "no date".
constexpr double kNoDate = 949998.0;

}  // namespace standin
