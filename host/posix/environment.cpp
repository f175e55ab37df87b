// host/posix/environment.cpp: POSIX only. setenv, and SIGPIPE ignored.
#include <csignal>
#include <cstdlib>

#include "host/environment.h"

namespace host {

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

void FailWritesToClosedPipes() noexcept { (void)std::signal(SIGPIPE, SIG_IGN); }

}  // namespace host
