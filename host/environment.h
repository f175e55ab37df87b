// host/environment.h: the command's own process environment: its variables, and what a write to
// a pipe whose reader has gone does.
#pragma once

#include <string>

namespace host {

// Sets `name` to `value` in this process's environment (what modules loaded into the process,
// such as the Outlook stand-in, read). False when the system refuses.
bool SetEnvironmentValue(const std::string& name, const std::string& value);

// Makes a write to a pipe whose reader has gone fail with EPIPE instead of ending the process,
// so the command ends the same way on every path: the driver's files closed and removed, Outlook
// logged off.
void FailWritesToClosedPipes() noexcept;

}  // namespace host
