// tests/support/environment.cpp: POSIX only. Environment variables through setenv and unsetenv.
#include "tests/support/environment.h"

#include <stdlib.h>

#include <stdexcept>

namespace testsupport {

void SetEnvironment(const char* pszName, const std::string& strValue) {
  if (::setenv(pszName, strValue.c_str(), 1) != 0) throw std::runtime_error("setenv failed");
}

void UnsetEnvironment(const char* pszName) { ::unsetenv(pszName); }

}  // namespace testsupport
