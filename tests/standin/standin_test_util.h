// tests/standin/standin_test_util.h: helpers for driving the stand-in's objects in tests.
#pragma once

#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "automation/dispids.h"
#include "standin/property_table.h"
#include "standin/text.h"
#include "tests/support/temp_dir.h"

namespace standintest {

using automation::DispatchPtr;
using automation::DispId;
using automation::InvokeKind;
using automation::Variant;

inline Variant Get(const DispatchPtr& object, DispId nDispId) {
  return object->Invoke(nDispId, InvokeKind::PropertyGet, {});
}

inline Variant Call(const DispatchPtr& object, DispId nDispId, std::vector<Variant> args = {}) {
  return object->Invoke(nDispId, InvokeKind::Method, args);
}

inline DispatchPtr GetObject(const DispatchPtr& object, DispId nDispId) {
  Variant value = Get(object, nDispId);
  EXPECT_EQ(value.Type(), automation::VT_DISPATCH);
  return value.GetObject();
}

inline DispatchPtr CallObject(const DispatchPtr& object, DispId nDispId,
                              std::vector<Variant> args = {}) {
  Variant value = Call(object, nDispId, std::move(args));
  EXPECT_EQ(value.Type(), automation::VT_DISPATCH);
  return value.GetObject();
}

inline DispatchPtr ItemAt(const DispatchPtr& collection, std::int32_t nIndex) {
  return CallObject(collection, automation::dispid::kItem, {Variant::I4(nIndex)});
}

inline Variant Text(const std::string& text) { return Variant::Bstr(standin::Utf8ToUtf16(text)); }

inline std::string TextOf(const Variant& value) {
  EXPECT_EQ(value.Type(), automation::VT_BSTR);
  return value.Type() == automation::VT_BSTR ? standin::Utf16ToUtf8(value.GetBstr()) : "";
}

// Writes `text` to `name` in `dir` and returns the path.
inline std::string WriteFile(const std::string& dir, const std::string& name,
                             const std::string& text) {
  const std::string path = dir + "/" + name;
  std::FILE* pFile = std::fopen(path.c_str(), "wb");
  EXPECT_NE(pFile, nullptr) << path;
  if (pFile != nullptr) {
    std::fwrite(text.data(), 1, text.size(), pFile);
    std::fclose(pFile);
  }
  return path;
}

// How many descriptors the process has open.
inline std::size_t CountOpenDescriptors() {
  std::size_t nCount = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++nCount;
  }
  return nCount;
}

// `text` (UTF-8) without its white space (no-break spaces among it) and NULs: two readings of
// one body that may lay it out differently compare by their characters.
inline std::string WithoutSpace(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0')
      continue;
    if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\xA0') {
      ++i;
      continue;
    }
    out += c;
  }
  return out;
}

// Sets (or with null, removes) an environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* pszName, const char* pszValue) : m_strName(pszName) {
    const char* pszOld = std::getenv(pszName);
    m_bHad = pszOld != nullptr;
    if (m_bHad) m_strOld = pszOld;
    if (pszValue != nullptr) {
      ::setenv(pszName, pszValue, 1);
    } else {
      ::unsetenv(pszName);
    }
  }
  ~ScopedEnv() {
    if (m_bHad) {
      ::setenv(m_strName.c_str(), m_strOld.c_str(), 1);
    } else {
      ::unsetenv(m_strName.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_strName;
  std::string m_strOld;
  bool m_bHad = false;
};

// Sets the local time zone (TZ) for the lifetime of the object.
class ScopedZone {
 public:
  explicit ScopedZone(const char* pszZone) : m_pEnv(std::make_unique<ScopedEnv>("TZ", pszZone)) {
    ::tzset();
  }
  ~ScopedZone() {
    m_pEnv.reset();
    ::tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::unique_ptr<ScopedEnv> m_pEnv;
};

// A change of a zone's clocks (a SYSTEMTIME of the time-zone structures, relative: the day-th
// weekday of the month, 5 the last), or none with month 0.
struct CZoneChangeSpec {
  std::uint16_t nMonth, nDayOfWeek, nDay, nHour;
};

// The bytes of a time zone's biases and its two changes as both time-zone structures hold them.
inline void AppendZoneTimes(std::vector<std::uint8_t>& bytes, std::int32_t nBias,
                            std::int32_t nStandardBias, std::int32_t nDaylightBias,
                            CZoneChangeSpec standard, CZoneChangeSpec daylight, bool bYearWords) {
  auto word = [&bytes](std::uint32_t n) {
    bytes.push_back(static_cast<std::uint8_t>(n));
    bytes.push_back(static_cast<std::uint8_t>(n >> 8));
  };
  auto dword = [&word](std::int32_t n) {
    word(static_cast<std::uint32_t>(n) & 0xFFFF);
    word(static_cast<std::uint32_t>(n) >> 16);
  };
  auto change = [&word](const CZoneChangeSpec& c) {
    for (std::uint32_t n : {0u, std::uint32_t{c.nMonth}, std::uint32_t{c.nDayOfWeek},
                            std::uint32_t{c.nDay}, std::uint32_t{c.nHour}, 0u, 0u, 0u})
      word(n);
  };
  dword(nBias);
  dword(nStandardBias);
  dword(nDaylightBias);
  if (bYearWords) word(0);
  change(standard);
  if (bYearWords) word(0);
  change(daylight);
}

// A PidLidTimeZoneStruct.
inline std::vector<std::uint8_t> ZoneStruct(std::int32_t nBias, std::int32_t nDaylightBias,
                                            CZoneChangeSpec standard, CZoneChangeSpec daylight) {
  std::vector<std::uint8_t> bytes;
  AppendZoneTimes(bytes, nBias, 0, nDaylightBias, standard, daylight, true);
  return bytes;
}

// One rule of a time-zone definition: from `nYear` on, effective or not.
struct CZoneRuleSpec {
  std::uint16_t nYear;
  bool bEffective;
  std::int32_t nBias, nDaylightBias;
  CZoneChangeSpec standard, daylight;
};

// A PidLidAppointmentTimeZoneDefinitionRecur with the key name "Test Zone".
inline std::vector<std::uint8_t> ZoneDefinition(const std::vector<CZoneRuleSpec>& rules) {
  const std::u16string key = u"Test Zone";
  std::vector<std::uint8_t> bytes = {0x02, 0x01};
  auto word = [&bytes](std::uint32_t n) {
    bytes.push_back(static_cast<std::uint8_t>(n));
    bytes.push_back(static_cast<std::uint8_t>(n >> 8));
  };
  word(static_cast<std::uint32_t>(6 + 2 * key.size()));
  word(0x0002);
  word(static_cast<std::uint32_t>(key.size()));
  for (char16_t c : key) word(c);
  word(static_cast<std::uint32_t>(rules.size()));
  for (const CZoneRuleSpec& rule : rules) {
    bytes.push_back(0x02);
    bytes.push_back(0x01);
    word(0x003E);
    word(rule.bEffective ? 0x0002 : 0);
    word(rule.nYear);
    bytes.insert(bytes.end(), 14, 0);
    AppendZoneTimes(bytes, rule.nBias, 0, rule.nDaylightBias, rule.standard, rule.daylight, false);
  }
  return bytes;
}

// A definition stream of version 0x0103 (PidLidPropertyDefinitionStream) with a custom duration
// field "Hours" and a built-in field, each with one skip block.
inline std::vector<std::uint8_t> DefinitionStream() {
  std::vector<std::uint8_t> s = {0x03, 0x01};
  auto word = [&s](std::uint32_t n) {
    s.push_back(static_cast<std::uint8_t>(n));
    s.push_back(static_cast<std::uint8_t>(n >> 8));
  };
  auto dword = [&word](std::uint32_t n) {
    word(n & 0xFFFF);
    word(n >> 16);
  };
  dword(2);
  auto field = [&](std::uint32_t nFlags, std::uint16_t nVt, const std::u16string& name,
                   std::uint32_t nInternal) {
    dword(nFlags);
    word(nVt);
    dword(0);  // DispID
    word(static_cast<std::uint32_t>(name.size()));
    for (char16_t c : name) word(c);
    s.insert(s.end(), {3, 'a', 'b', 'c'});       // NameANSI
    for (int i = 0; i < 4; ++i) s.push_back(0);  // formula, rule, text, error
    dword(nInternal);
    dword(2);  // one skip block of 2 bytes
    s.insert(s.end(), {0xAA, 0xBB});
    dword(0);
  };
  field(0x45, 3, u"Hours", 6);
  field(0x00, 8, u"Builtin", 0);
  return s;
}

// Expects `value` to be Outlook's empty value of VARIANT type `nType`: empty text, 0, false, the
// date of no date, an empty list, or VT_EMPTY itself.
inline void ExpectEmptyValueOfType(const Variant& value, std::uint16_t nType) {
  ASSERT_EQ(value.Type(), nType);
  switch (nType) {
    case automation::VT_BSTR:
      EXPECT_EQ(value.GetBstr(), u"");
      break;
    case automation::VT_I4:
      EXPECT_EQ(value.GetI4(), 0);
      break;
    case automation::VT_R8:
      EXPECT_EQ(value.GetR8(), 0.0);
      break;
    case automation::VT_CY:
      EXPECT_EQ(value.GetCy(), 0);
      break;
    case automation::VT_BOOL:
      EXPECT_EQ(value.GetBool(), automation::kVariantFalse);
      break;
    case automation::VT_DATE:
      EXPECT_EQ(value.GetDate(), standin::kNoDate);
      break;
    case automation::VT_ARRAY | automation::VT_BSTR:
      EXPECT_TRUE(value.GetArray().m_elements.empty());
      EXPECT_EQ(value.GetArray().m_nElementType, automation::VT_BSTR);
      break;
    default:
      break;
  }
}

// Expects `call` to throw an AutomationError with `hResult` whose text contains every one of
// `parts`.
template <typename F>
void ExpectAutomationError(F call, std::int32_t hResult, std::vector<std::string> parts) {
  try {
    call();
    ADD_FAILURE() << "no AutomationError";
  } catch (const automation::AutomationError& error) {
    EXPECT_EQ(error.GetHResult(), hResult) << error.what();
    for (const std::string& part : parts) {
      EXPECT_NE(std::string(error.what()).find(part), std::string::npos)
          << "\"" << part << "\" not in: " << error.what();
    }
  }
}

}  // namespace standintest
