// tests/support/win32/environment.cpp: Win32 only. Environment variables through _putenv_s,
// which changes both the C runtime's copy (getenv, in every module sharing the runtime) and the
// process environment (GetEnvironmentVariableA).
#include "tests/support/environment.h"

#include <stdlib.h>

#include <stdexcept>

namespace testsupport {

void SetEnvironment(const char* pszName, const std::string& strValue) {
  // An empty value would remove the variable: POSIX keeps it, set and empty, which Windows has
  // no way to say; the suites never need it.
  if (strValue.empty()) throw std::runtime_error("an empty environment value cannot be set");
  if (::_putenv_s(pszName, strValue.c_str()) != 0) throw std::runtime_error("_putenv_s failed");
}

void UnsetEnvironment(const char* pszName) { ::_putenv_s(pszName, ""); }

}  // namespace testsupport
