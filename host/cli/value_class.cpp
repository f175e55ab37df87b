// host/cli/value_class.cpp: the value classes of the driver's type codes, and their names.
#include "host/cli/value_class.h"

#include "abi/records.h"

namespace cli {
namespace {

struct TypeClass {
  std::uint16_t nType;
  ValueClass nClass;
};

// Texts are told apart by their key form, in ValueClassOf.
constexpr TypeClass kTypeClasses[] = {
    {zv::kTypeByte0, ValueClass::kInteger},   {zv::kTypeByte, ValueClass::kInteger},
    {zv::kTypeWord2, ValueClass::kInteger},   {zv::kTypeWord, ValueClass::kInteger},
    {zv::kTypeInteger, ValueClass::kInteger}, {zv::kTypeLong, ValueClass::kInteger},
    {zv::kTypeDouble, ValueClass::kNumber},   {zv::kTypeCurrency, ValueClass::kCurrency},
    {zv::kTypeBoolean, ValueClass::kYesNo},   {zv::kTypeDayNumber, ValueClass::kDate},
    {zv::kTypeMemo, ValueClass::kMemo},
};

struct ClassName {
  ValueClass nClass;
  const char* pszName;
};

constexpr ClassName kClassNames[] = {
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
  if (nType == zv::kTypeText) {
    if (nKeyType == zv::kTypeLong) return ValueClass::kTime;
    return nKeyType == zv::kTypeInteger ? ValueClass::kEnumeration : ValueClass::kText;
  }
  for (const TypeClass& t : kTypeClasses)
    if (t.nType == nType) return t.nClass;
  return ValueClass::kNotDeliverable;
}

const char* ValueClassName(ValueClass nClass) noexcept {
  for (const ClassName& c : kClassNames)
    if (c.nClass == nClass) return c.pszName;
  return "not deliverable";
}

}  // namespace cli
