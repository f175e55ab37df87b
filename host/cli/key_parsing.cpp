// host/cli/key_parsing.cpp: lookup keys in the driver's key forms.
#include "host/cli/key_parsing.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cli/output.h"
#include "host/cli/value_class.h"
#include "host/text_encoding.h"

namespace cli {
namespace {

// A 32-bit whole number, the whole text of it.
bool ParseWhole(const std::string& text, std::int64_t& n) {
  // strtoll reports overflow only through errno and doesn't clear it on success, so a value left
  // by an earlier call would make a good number fail.
  char* pEnd = nullptr;
  errno = 0;
  n = std::strtoll(text.c_str(), &pEnd, 10);
  // The empty text needs its own test: strtoll then leaves pEnd on the terminating zero, just as
  // after a complete number. "12x" fails because pEnd stops at the 'x'.
  return !text.empty() && *pEnd == '\0' && errno == 0 && n >= INT32_MIN && n <= INT32_MAX;
}

// Dates and times pack their parts into one long: year, month, day or hour, minute, second.
std::int32_t Packed(std::uint32_t nHigh, std::uint32_t nMiddle, std::uint32_t nLow) {
  // 2024-03-15 becomes 2024 * 65536 + 3 * 256 + 15 = 132645647. The sum is made in unsigned
  // arithmetic, where a large part can't cause signed overflow.
  return static_cast<std::int32_t>(nHigh * 65536u + nMiddle * 256u + nLow);
}

// One key type carries dates, times and plain numbers, so the field's value class decides which
// spelling is accepted. On failure `key` is left as it was and `error` names the expected form.
bool ParseLongKey(const host::CFieldInfo& field, const std::string& text,
                  std::vector<std::uint8_t>& key, std::string& error) {
  const ValueClass nClass = ValueClassOf(field);
  std::int32_t nYear = 0, nMonth = 0, nDay = 0;
  if (nClass == ValueClass::kDate && ParseDate(text, nYear, nMonth, nDay)) {
    key =
        host::KeyBytes(Packed(static_cast<std::uint32_t>(nYear), static_cast<std::uint32_t>(nMonth),
                              static_cast<std::uint32_t>(nDay)));
    return true;
  }
  unsigned h = 0, m = 0, s = 0;
  char szRest[2] = {};
  // The fourth conversion catches anything after the seconds: "10:30:05" yields 3 and is taken,
  // "10:30:05x" yields 4 and is refused.
  if (nClass == ValueClass::kTime &&
      std::sscanf(text.c_str(), "%2u:%2u:%2u%1s", &h, &m, &s, szRest) == 3 && h < 24 && m < 60 &&
      s < 60) {
    key = host::KeyBytes(Packed(h, m, s));
    return true;
  }
  std::int64_t n = 0;
  // Date and time fields are kept out, so that a bare number such as 20240315 is refused and not
  // taken for an already packed value.
  if (nClass != ValueClass::kDate && nClass != ValueClass::kTime && ParseWhole(text, n)) {
    key = host::KeyBytes(static_cast<std::int32_t>(n));
    return true;
  }
  error = nClass == ValueClass::kDate
              ? "the key of a date field is a date YYYY-MM-DD"
              : (nClass == ValueClass::kTime ? "the key of a time field is hh:mm:ss"
                                             : "the key of this field is a whole number");
  return false;
}

}  // namespace

// The field's key type picks the parser; the text itself is never used to guess a type.
bool ParseKey(const host::CFieldInfo& field, const std::string& text,
              std::vector<std::uint8_t>& key, std::string& error) {
  std::int64_t n = 0;
  switch (field.m_nKeyType) {
    case zv::kTypeText: {
      // Text keys are matched against items' texts, which come in the ANSI code page.
      std::string driverText;
      if (!host::FromUtf8(text, 0, driverText)) {
        error = "the key cannot be written in the system's code page";
        return false;
      }
      key = host::KeyBytes(driverText, field.m_nKeySize);
      return true;
    }
    case zv::kTypeByte0:
    case zv::kTypeByte:
      // The comparison is exact, so "True" or "yes" is refused.
      if (text == "true" || text == "1") {
        key = host::KeyBytes(1);
      } else if (text == "false" || text == "0") {
        key = host::KeyBytes(0);
      } else {
        error = "the key of a yes/no field is true or false";
        return false;
      }
      return true;
    case zv::kTypeLong:
      return ParseLongKey(field, text, key, error);
    case zv::kTypeWord2:
    case zv::kTypeWord:
    case zv::kTypeInteger:
      if (!ParseWhole(text, n)) {
        error = "the key of this field is a whole number";
        return false;
      }
      key = host::KeyBytes(static_cast<std::int32_t>(n));
      return true;
    case zv::kTypeDouble: {
      char* pEnd = nullptr;
      double dValue = std::strtod(text.c_str(), &pEnd);
      if (text.empty() || *pEnd != '\0') {
        error = "the key of this field is a number";
        return false;
      }
      // The key is the double's own 8 bytes in this machine's byte order, copied with memcpy
      // because the vector holds plain bytes.
      key.assign(8, 0);
      std::memcpy(key.data(), &dValue, 8);
      return true;
    }
    default:
      error = "the field has no key form to look up by (key type " +
              std::to_string(field.m_nKeyType) + ")";
      return false;
  }
}

}  // namespace cli
