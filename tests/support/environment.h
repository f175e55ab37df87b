// tests/support/environment.h: setting and removing environment variables the same way on
// every platform, so that suites steering the driver or the stand-in through them are portable.
#pragma once

#include <string>

namespace testsupport {

// Sets `pszName` to `strValue` for this process and the modules it loaded (throws
// std::runtime_error when the system refuses).
void SetEnvironment(const char* pszName, const std::string& strValue);
// Removes `pszName` from the environment (nothing happens when it is not set).
void UnsetEnvironment(const char* pszName);

}  // namespace testsupport
