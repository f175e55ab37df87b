// tests/automation/variant_matchers.h: comparing and printing Variants in test expectations.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "automation/variant.h"

namespace testsupport {

// Compares two Variants for test expectations and words the failure message. SameVariant checks
// the types first, then the values through the getter for that type, and on a mismatch prints both
// sides through Describe. For kinds without a text of their own, such as objects and arrays,
// Describe gives the type number alone.
inline std::string Describe(const automation::Variant& v) {
  using namespace automation;
  std::ostringstream out;
  out << "type " << v.Type() << " ";
  switch (v.Type()) {
    case VT_I2:
      out << v.GetI2();
      break;
    case VT_I4:
      out << v.GetI4();
      break;
    case VT_R4:
      out << v.GetR4();
      break;
    case VT_R8:
      // Seventeen significant digits tell any two doubles apart; at the default six, 36526.75
      // would print as 36526.8.
      out.precision(17);
      out << v.GetR8();
      break;
    case VT_CY:
      out << v.GetCy() << "/10000";
      break;
    case VT_DATE:
      out.precision(17);
      out << v.GetDate();
      break;
    case VT_BOOL:
      out << v.GetBool();
      break;
    case VT_ERROR:
      out << v.GetError();
      break;
    case VT_BSTR:
      out << '"';
      // Works per UTF-16 unit, so a surrogate pair prints as two question marks and different
      // texts can look alike in the message.
      for (char16_t c : v.GetBstr()) out << (c < 0x80 ? static_cast<char>(c) : '?');
      out << '"';
      break;
    default:
      break;
  }
  return out.str();
}

// Same type and same value (doubles within 1e-9, texts exactly).
inline ::testing::AssertionResult SameVariant(const automation::Variant& expected,
                                              const automation::Variant& actual) {
  using namespace automation;
  bool bSame = expected.Type() == actual.Type();
  if (bSame) {
    switch (expected.Type()) {
      case VT_I2:
        bSame = expected.GetI2() == actual.GetI2();
        break;
      case VT_I4:
        bSame = expected.GetI4() == actual.GetI4();
        break;
      case VT_R4:
        bSame = expected.GetR4() == actual.GetR4();
        break;
      case VT_R8:
        // The tolerance is absolute, whatever the size of the values, and NaN compares unequal
        // even to itself.
        bSame = std::fabs(expected.GetR8() - actual.GetR8()) < 1e-9;
        break;
      case VT_CY:
        bSame = expected.GetCy() == actual.GetCy();
        break;
      case VT_DATE:
        // The tolerance is in days here: 1e-9 of a day is about 86 microseconds.
        bSame = std::fabs(expected.GetDate() - actual.GetDate()) < 1e-9;
        break;
      case VT_BOOL:
        bSame = expected.GetBool() == actual.GetBool();
        break;
      case VT_ERROR:
        bSame = expected.GetError() == actual.GetError();
        break;
      case VT_BSTR:
        bSame = expected.GetBstr() == actual.GetBstr();
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        // Objects match by identity: two separate objects that behave alike are different.
        bSame = expected.GetObject().Get() == actual.GetObject().Get();
        break;
      default:
        break;
    }
  }
  if (bSame) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected " << Describe(expected) << ", got " << Describe(actual);
}

}  // namespace testsupport
