// automation/change_type.cpp: ChangeType, OLE's VARIANT coercion for the types the driver meets.
#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "automation/dispatch.h"
#include "automation/ole_date.h"
#include "automation/variant.h"
#include "platform/ascii.h"

namespace automation {
namespace {

// The texts the system gives for these two HRESULTs.
[[noreturn]] void ThrowTypeMismatch() {
  throw AutomationError(kDispE_TypeMismatch, "Type mismatch.");
}
[[noreturn]] void ThrowOverflow() {
  throw AutomationError(kDispE_Overflow, "Out of present range.");
}

// The range of VT_DATE: 1 January 100 to 31 December 9999 (whole days from 30 December 1899);
// the day parts of the two ends count in full.
constexpr double kMinDate = -657434.0;
constexpr double kMaxDate = 2958465.0;

// ---------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------

// Text values are UTF-16; numbers and dates only ever use ASCII, so the narrow form is exact.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The ASCII form of a text, or false when it holds anything else (no number or date does).
bool NarrowAscii(const std::u16string& text, std::string& out) {
  out.clear();
  for (char16_t c : text) {
    if (c == 0 || c > 0x7F) return false;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// Parses a number as OLE reads one from text: optional blanks around it, a sign, digits with a
// decimal point and an exponent, or "&H" followed by hexadecimal digits. No other characters.
bool ParseNumber(const std::u16string& text, double& dValue) {
  std::string narrow;
  if (!NarrowAscii(text, narrow)) return false;
  std::string body = platform::ascii::Trim(narrow);
  if (body.empty()) return false;
  if (body.size() > 2 && body[0] == '&' && (body[1] == 'H' || body[1] == 'h')) {
    std::uint64_t nValue = 0;
    for (std::string::size_type i = 2; i < body.size(); ++i) {
      char c = body[i];
      int nDigit = c >= '0' && c <= '9'   ? c - '0'
                   : c >= 'a' && c <= 'f' ? c - 'a' + 10
                   : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
      if (nDigit < 0 || nValue > (UINT64_MAX >> 4)) return false;
      nValue = nValue * 16 + static_cast<std::uint64_t>(nDigit);
    }
    dValue = static_cast<double>(nValue);
    return true;
  }
  // strtod would also take "inf", "nan" and C's hexadecimal floats; OLE takes none of them.
  bool bDigits = false;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      bDigits = true;
    } else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') {
      return false;
    }
  }
  if (!bDigits) return false;
  errno = 0;
  char* pszEnd = nullptr;
  double d = std::strtod(body.c_str(), &pszEnd);
  if (pszEnd != body.c_str() + body.size()) return false;
  if (errno == ERANGE && std::isinf(d)) ThrowOverflow();
  dValue = d;
  return true;
}

std::string FormatReal(double d, int nDigits) {
  char szBuffer[64];
  std::snprintf(szBuffer, sizeof szBuffer, "%.*G", nDigits, d);
  return szBuffer;
}

// Currency as text: the exact decimal, trailing zeros of the fraction dropped.
std::string FormatCurrency(std::int64_t nTenThousandths) {
  bool bNegative = nTenThousandths < 0;
  // Unsigned, so the most negative value has a magnitude too.
  std::uint64_t nMagnitude = bNegative ? 0 - static_cast<std::uint64_t>(nTenThousandths)
                                       : static_cast<std::uint64_t>(nTenThousandths);
  char szBuffer[48];
  std::snprintf(szBuffer, sizeof szBuffer, "%s%" PRIu64, bNegative ? "-" : "", nMagnitude / 10000);
  std::string text = szBuffer;
  unsigned nFraction = static_cast<unsigned>(nMagnitude % 10000);
  if (nFraction != 0) {
    std::snprintf(szBuffer, sizeof szBuffer, ".%04u", nFraction);
    std::string fraction = szBuffer;
    while (fraction.back() == '0') fraction.pop_back();
    text += fraction;
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Dates as text
// ---------------------------------------------------------------------------------------------

// Dates are written as "YYYY-MM-DD hh:mm:ss": the date alone when the time is midnight, the time
// alone on day 0 (30 December 1899), the way OLE leaves out the part that is zero.
std::string FormatDate(double dDate) {
  CDateParts parts = SplitDate(dDate);
  if (parts.m_nYear < 0) ThrowOverflow();
  bool bTime = parts.m_nHour != 0 || parts.m_nMinute != 0 || parts.m_nSecond != 0;
  bool bDate = !(parts.m_nYear == 1899 && parts.m_nMonth == 12 && parts.m_nDay == 30) || !bTime;
  char szBuffer[48];
  std::string text;
  if (bDate) {
    std::snprintf(szBuffer, sizeof szBuffer, "%04d-%02d-%02d", parts.m_nYear, parts.m_nMonth,
                  parts.m_nDay);
    text = szBuffer;
  }
  if (bTime) {
    std::snprintf(szBuffer, sizeof szBuffer, "%s%02d:%02d:%02d", bDate ? " " : "", parts.m_nHour,
                  parts.m_nMinute, parts.m_nSecond);
    text += szBuffer;
  }
  return text;
}

bool ReadDigits(const std::string& text, std::string::size_type& nPos, unsigned nMin, unsigned nMax,
                unsigned& nValue) {
  unsigned nCount = 0;
  nValue = 0;
  while (nPos < text.size() && text[nPos] >= '0' && text[nPos] <= '9' && nCount < nMax) {
    nValue = nValue * 10 + static_cast<unsigned>(text[nPos] - '0');
    ++nPos;
    ++nCount;
  }
  return nCount >= nMin;
}

// Reads "h[h]:mm[:ss]" into the seconds since midnight.
bool ParseTime(const std::string& text, std::string::size_type& nPos, std::int64_t& nSeconds) {
  unsigned nHour = 0, nMinute = 0, nSecond = 0;
  if (!ReadDigits(text, nPos, 1, 2, nHour) || nPos >= text.size() || text[nPos] != ':')
    return false;
  ++nPos;
  if (!ReadDigits(text, nPos, 2, 2, nMinute)) return false;
  if (nPos < text.size() && text[nPos] == ':') {
    ++nPos;
    if (!ReadDigits(text, nPos, 2, 2, nSecond)) return false;
  }
  if (nHour > 23 || nMinute > 59 || nSecond > 59) return false;
  nSeconds = nHour * 3600 + nMinute * 60 + nSecond;
  return true;
}

// Reads the forms FormatDate writes: "YYYY-MM-DD", "hh:mm[:ss]" or both separated by a blank.
bool ParseDate(const std::u16string& text, double& dDate) {
  std::string narrow;
  if (!NarrowAscii(text, narrow)) return false;
  std::string body = platform::ascii::Trim(narrow);
  std::string::size_type nPos = 0;
  std::int64_t nDays = 0;
  std::int64_t nSeconds = 0;
  bool bHasDate = body.size() >= 10 && body[4] == '-';
  if (bHasDate) {
    unsigned nYear = 0, nMonth = 0, nDay = 0;
    if (!ReadDigits(body, nPos, 4, 4, nYear) || body[nPos++] != '-' ||
        !ReadDigits(body, nPos, 2, 2, nMonth) || nPos >= body.size() || body[nPos++] != '-' ||
        !ReadDigits(body, nPos, 2, 2, nDay)) {
      return false;
    }
    if (nYear < 100 || nMonth < 1 || nMonth > 12 || nDay < 1 ||
        nDay > static_cast<unsigned>(DaysInMonth(nYear, static_cast<int>(nMonth)))) {
      return false;
    }
    nDays = DayOfCivil(nYear, static_cast<int>(nMonth), static_cast<int>(nDay));
    if (nPos < body.size()) {
      if (body[nPos] != ' ') return false;
      while (nPos < body.size() && body[nPos] == ' ') ++nPos;
      if (!ParseTime(body, nPos, nSeconds)) return false;
    }
  } else if (!ParseTime(body, nPos, nSeconds)) {
    return false;
  }
  if (nPos != body.size()) return false;
  dDate = OleDateOfDay(nDays, nSeconds);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------------

// A numeric source value: exact integers (I2, I4, BOOL), currency, or a double (R4, R8, DATE,
// parsed text).
struct CNumber {
  enum Kind { kInteger, kCurrency, kReal } m_nKind;
  std::int64_t m_nInteger;  // kInteger: the value; kCurrency: ten-thousandths
  double m_dReal;
};

double ToDouble(const CNumber& number) {
  switch (number.m_nKind) {
    case CNumber::kInteger:
      return static_cast<double>(number.m_nInteger);
    case CNumber::kCurrency:
      return static_cast<double>(number.m_nInteger) / 10000.0;
    case CNumber::kReal:
      break;
  }
  return number.m_dReal;
}

// The integer nearest to the number, halves to the even neighbour, as OLE rounds into integer
// types; false when that integer lies outside [nMin, nMax].
bool RoundToInteger(const CNumber& number, std::int64_t nMin, std::int64_t nMax,
                    std::int64_t& nOut) {
  std::int64_t nRounded = 0;
  if (number.m_nKind == CNumber::kInteger) {
    nRounded = number.m_nInteger;
  } else if (number.m_nKind == CNumber::kCurrency) {
    std::int64_t nWhole = number.m_nInteger / 10000;
    std::int64_t nRest = number.m_nInteger % 10000;  // same sign as the value
    if (nRest > 5000 || (nRest == 5000 && nWhole % 2 != 0)) ++nWhole;
    if (nRest < -5000 || (nRest == -5000 && nWhole % 2 != 0)) --nWhole;
    nRounded = nWhole;
  } else {
    if (std::isnan(number.m_dReal)) return false;
    // nearbyint rounds in the default mode, to nearest with ties to even.
    double d = std::nearbyint(number.m_dReal);
    if (d < static_cast<double>(nMin) || d > static_cast<double>(nMax)) return false;
    nRounded = static_cast<std::int64_t>(d);
  }
  if (nRounded < nMin || nRounded > nMax) return false;
  nOut = nRounded;
  return true;
}

Variant FromNumber(const CNumber& number, VarType nTargetType) {
  switch (nTargetType) {
    case VT_I2: {
      std::int64_t n = 0;
      if (!RoundToInteger(number, INT16_MIN, INT16_MAX, n)) ThrowOverflow();
      return Variant::I2(static_cast<std::int16_t>(n));
    }
    case VT_I4: {
      std::int64_t n = 0;
      if (!RoundToInteger(number, INT32_MIN, INT32_MAX, n)) ThrowOverflow();
      return Variant::I4(static_cast<std::int32_t>(n));
    }
    case VT_R4: {
      double d = ToDouble(number);
      if (d > FLT_MAX || d < -FLT_MAX) ThrowOverflow();
      return Variant::R4(static_cast<float>(d));
    }
    case VT_R8:
      return Variant::R8(ToDouble(number));
    case VT_CY: {
      if (number.m_nKind == CNumber::kCurrency) return Variant::Cy(number.m_nInteger);
      // 2^63 / 10000: the largest magnitude a currency holds.
      constexpr double kCurrencyLimit = 922337203685477.5807;
      double d = ToDouble(number);
      if (std::isnan(d) || d >= kCurrencyLimit || d <= -kCurrencyLimit) ThrowOverflow();
      return Variant::Cy(static_cast<std::int64_t>(std::nearbyint(d * 10000.0)));
    }
    case VT_DATE: {
      double d = ToDouble(number);
      if (std::isnan(d) || d <= kMinDate - 1.0 || d >= kMaxDate + 1.0) ThrowOverflow();
      return Variant::Date(d);
    }
    case VT_BOOL: {
      bool bTrue =
          number.m_nKind == CNumber::kReal ? number.m_dReal != 0.0 : number.m_nInteger != 0;
      return Variant::Bool(bTrue ? kVariantTrue : kVariantFalse);
    }
    case VT_BSTR:
      switch (number.m_nKind) {
        case CNumber::kInteger:
          return Variant::Bstr(Widen(std::to_string(number.m_nInteger)));
        case CNumber::kCurrency:
          return Variant::Bstr(Widen(FormatCurrency(number.m_nInteger)));
        case CNumber::kReal:
          break;
      }
      return Variant::Bstr(Widen(FormatReal(number.m_dReal, 15)));
    default:
      break;
  }
  ThrowTypeMismatch();
}

Variant ChangeTypeOnce(const Variant& value, VarType nTargetType, bool bFollowDefault);

// An object coerces through its default member (DISPID 0), as OLE does; one level only.
Variant FromObject(const Variant& value, VarType nTargetType, bool bFollowDefault) {
  const DispatchPtr& object = value.GetObject();
  if (value.Type() != VT_DISPATCH || !object || !bFollowDefault) ThrowTypeMismatch();
  Variant defaultValue = object->Invoke(0, InvokeKind::PropertyGet, {});
  return ChangeTypeOnce(defaultValue, nTargetType, false);
}

Variant ChangeTypeOnce(const Variant& value, VarType nTargetType, bool bFollowDefault) {
  const std::uint16_t nSourceType = value.Type();
  if (nSourceType == nTargetType || nTargetType == VT_VARIANT) return value;
  if (nTargetType == VT_EMPTY) return Variant();
  if ((nSourceType & VT_ARRAY) != 0 || (nTargetType & VT_ARRAY) != 0) ThrowTypeMismatch();

  switch (nTargetType) {
    case VT_NULL:
      if (nSourceType == VT_EMPTY) return Variant::Null();
      ThrowTypeMismatch();
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // Either object kind serves as the other; nothing else becomes an object.
      if (nSourceType == VT_DISPATCH || nSourceType == VT_UNKNOWN) {
        return nTargetType == VT_DISPATCH ? Variant::Object(value.GetObject())
                                          : Variant::Unknown(value.GetObject());
      }
      if (nSourceType == VT_EMPTY) {
        return nTargetType == VT_DISPATCH ? Variant::Object(DispatchPtr())
                                          : Variant::Unknown(DispatchPtr());
      }
      ThrowTypeMismatch();
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BOOL:
    case VT_BSTR:
      break;
    default:
      ThrowTypeMismatch();
  }

  switch (nSourceType) {
    case VT_EMPTY:
      if (nTargetType == VT_BSTR) return Variant::Bstr(std::u16string());
      return FromNumber(CNumber{CNumber::kInteger, 0, 0.0}, nTargetType);
    case VT_I2:
      return FromNumber(CNumber{CNumber::kInteger, value.GetI2(), 0.0}, nTargetType);
    case VT_I4:
      return FromNumber(CNumber{CNumber::kInteger, value.GetI4(), 0.0}, nTargetType);
    case VT_BOOL:
      // The word itself is the number: true reads as -1.
      return FromNumber(CNumber{CNumber::kInteger, value.GetBool(), 0.0}, nTargetType);
    case VT_CY:
      return FromNumber(CNumber{CNumber::kCurrency, value.GetCy(), 0.0}, nTargetType);
    case VT_R4:
      if (nTargetType == VT_BSTR) return Variant::Bstr(Widen(FormatReal(value.GetR4(), 7)));
      return FromNumber(CNumber{CNumber::kReal, 0, value.GetR4()}, nTargetType);
    case VT_R8:
      return FromNumber(CNumber{CNumber::kReal, 0, value.GetR8()}, nTargetType);
    case VT_DATE:
      if (nTargetType == VT_BSTR) return Variant::Bstr(Widen(FormatDate(value.GetDate())));
      return FromNumber(CNumber{CNumber::kReal, 0, value.GetDate()}, nTargetType);
    case VT_BSTR: {
      const std::u16string& text = value.GetBstr();
      if (nTargetType == VT_DATE) {
        double dDate = 0.0;
        if (!ParseDate(text, dDate)) ThrowTypeMismatch();
        return FromNumber(CNumber{CNumber::kReal, 0, dDate}, VT_DATE);
      }
      if (nTargetType == VT_BOOL) {
        std::string narrow;
        if (NarrowAscii(text, narrow)) {
          const std::string word = platform::ascii::Trim(narrow);
          if (platform::ascii::EqualsNoCase(word, "true")) return Variant::Bool(kVariantTrue);
          if (platform::ascii::EqualsNoCase(word, "false")) return Variant::Bool(kVariantFalse);
        }
      }
      double d = 0.0;
      if (!ParseNumber(text, d)) ThrowTypeMismatch();
      return FromNumber(CNumber{CNumber::kReal, 0, d}, nTargetType);
    }
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return FromObject(value, nTargetType, bFollowDefault);
    default:
      // VT_NULL and VT_ERROR carry no value to convert.
      break;
  }
  ThrowTypeMismatch();
}

}  // namespace

Variant ChangeType(const Variant& value, VarType nTargetType) {
  return ChangeTypeOnce(value, nTargetType, true);
}

}  // namespace automation
