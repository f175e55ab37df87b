// tests/standin/standin_test_util.h: helpers for driving the stand-in's objects in tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "automation/dispids.h"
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
