// standin/mapi_types.h: the maps between MAPI's and Outlook's numbering of types, folders and
// property sets.
#pragma once

#include <cstdint>
#include <string>

#include "automation/variant.h"
#include "standin/mapi_props.h"

namespace standin {

// The user-property type (automation::ol::UserPropertyType) of a field the stand-in cannot
// type: a field definition of a VARIANT type no user property has.
constexpr std::int32_t kUnknownUserType = 0;

// The user-property type of a definition stream's InternalType (streams of version 0x0103);
// kUnknownUserType for an InternalType Outlook does not define.
std::int32_t TypeOfInternalType(std::uint32_t nInternalType) noexcept;

// The user-property type of a field definition's VARIANT type (streams of version 0x0102);
// kUnknownUserType for any other.
std::int32_t TypeOfVarType(std::uint32_t nVarType) noexcept;

// The user-property type of a stored value whose field has no definition, by its MAPI type;
// kUnknownUserType for a type no user property holds.
std::int32_t TypeOfMapiType(std::uint16_t nMapiType) noexcept;

// What Outlook reads for a user property of type `nType` that has no value: empty text (and an
// empty text for keywords), 0 for the numbers, false, the date of no date; VT_EMPTY for the
// types that have no empty value of their own.
automation::Variant EmptyUserValue(std::int32_t nType);

// The property set of a named property's LID as the item tables ask for it: each set numbers
// its LIDs in a range of its own, and the common set's are the 0x85xx ones.
PropertySet SetOfLid(std::uint32_t nLid) noexcept;

// Outlook's DefaultItemType of a folder of container class `strClass` (PidTagContainerClass,
// matched by its dotted prefix, ignoring case). False for an empty class, whose folder's type
// must come from elsewhere; a class Outlook has no table for reads as mail.
[[nodiscard]] bool ItemTypeOfContainerClass(const std::string& strClass, std::int32_t& nItemType);

}  // namespace standin
