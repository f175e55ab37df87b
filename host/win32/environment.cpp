// host/win32/environment.cpp: Win32 only. The C runtime's environment, which getenv reads; writes
// to a closed pipe already fail there.
#include <cstdlib>

#include "host/environment.h"

namespace host {

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  return ::_putenv_s(name.c_str(), value.c_str()) == 0;
}

void FailWritesToClosedPipes() noexcept {}

}  // namespace host
