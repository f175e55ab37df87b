// host/cli/value_class.cpp: the value classes of the driver's type codes, and their names.
#include "host/cli/value_class.h"

#include "abi/records.h"

namespace cli {
namespace {

// Turns the driver's type codes into value classes, and value classes into the names shown to
// users, by scanning two constant tables. ValueClassOf settles texts first from their key type and
// looks up every other type in kTypeClasses; ValueClassName then searches kClassNames for the
// result. Nothing here keeps state, and a miss in either table ends as not deliverable instead of
// an error.
struct CTypeClass {
  std::uint16_t m_nType;
  ValueClass m_nClass;
};

// Texts are told apart by their key form, in ValueClassOf.
constexpr CTypeClass kTypeClasses[] = {
    {zv::kTypeByte0, ValueClass::kInteger},   {zv::kTypeByte, ValueClass::kInteger},
    {zv::kTypeWord2, ValueClass::kInteger},   {zv::kTypeWord, ValueClass::kInteger},
    {zv::kTypeInteger, ValueClass::kInteger}, {zv::kTypeLong, ValueClass::kInteger},
    {zv::kTypeDouble, ValueClass::kNumber},   {zv::kTypeCurrency, ValueClass::kCurrency},
    {zv::kTypeBoolean, ValueClass::kYesNo},   {zv::kTypeDayNumber, ValueClass::kDate},
    {zv::kTypeMemo, ValueClass::kMemo},
};

struct CClassName {
  ValueClass m_nClass;
  const char* m_pszName;
};

// A new ValueClass enumerator needs a row here too, or ValueClassName reports it as "not
// deliverable".
constexpr CClassName kClassNames[] = {
    {ValueClass::kInteger, "integer"},
    {ValueClass::kNumber, "number"},
    {ValueClass::kCurrency, "currency"},
    {ValueClass::kYesNo, "yes/no"},
    {ValueClass::kDate, "date"},
    {ValueClass::kTime, "time"},
    {ValueClass::kEnumeration, "enumeration"},
    {ValueClass::kText, "text"},
    {ValueClass::kMemo, "memo"},
    {ValueClass::kNotDeliverable, "not deliverable"},
};

}  // namespace

ValueClass ValueClassOf(std::uint16_t nType, std::uint16_t nKeyType) noexcept {
  // Tested before the table because the value type alone cannot place a text: key type kTypeLong
  // makes it a time, kTypeInteger an enumeration, and any other key type leaves it a plain text.
  if (nType == zv::kTypeText) {
    if (nKeyType == zv::kTypeLong) return ValueClass::kTime;
    return nKeyType == zv::kTypeInteger ? ValueClass::kEnumeration : ValueClass::kText;
  }
  for (const CTypeClass& t : kTypeClasses)
    if (t.m_nType == nType) return t.m_nClass;
  return ValueClass::kNotDeliverable;
}

const char* ValueClassName(ValueClass nClass) noexcept {
  for (const CClassName& c : kClassNames)
    if (c.m_nClass == nClass) return c.m_pszName;
  return "not deliverable";
}

}  // namespace cli
