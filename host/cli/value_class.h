// host/cli/value_class.h: what kind of value a driver field holds, from its type codes: how the
// command shows it, prints it and exports it.
#pragma once

#include <cstdint>

#include "host/engine.h"

namespace cli {

enum class ValueClass {
  kInteger,      // whole numbers of every width
  kNumber,       // floating point
  kCurrency,     // currency, delivered as a double
  kYesNo,        // a flag
  kDate,         // a day number
  kTime,         // a text hh:mm:ss whose key form packs hour, minute and second
  kEnumeration,  // a text of the driver's whose key form is the code
  kText,         // an item's text
  kMemo,         // a long text behind a memo reference
  kNotDeliverable,
};

// The class of a field of value-form type `nType` and key-form type `nKeyType`.
ValueClass ValueClassOf(std::uint16_t nType, std::uint16_t nKeyType) noexcept;
inline ValueClass ValueClassOf(const host::CFieldInfo& field) noexcept {
  return ValueClassOf(field.m_nType, field.m_nKeyType);
}

// The class as describe shows it: "integer", "yes/no", "not deliverable", ...
const char* ValueClassName(ValueClass nClass) noexcept;

}  // namespace cli
