// host/environment.h: setting a variable of the command's own environment.
#pragma once

#include <string>

namespace host {

// Sets `name` to `value` in this process's environment (what modules loaded into the process,
// such as the Outlook stand-in, read). False when the system refuses.
bool SetEnvironmentValue(const std::string& name, const std::string& value);

}  // namespace host
