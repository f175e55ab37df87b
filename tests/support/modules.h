// tests/support/modules.h: what a suite needs to know about loaded modules on either platform.
#pragma once

#include <string>

namespace testsupport {

// The file-name ending of loadable modules: ".so" on POSIX, ".dll" on Windows.
const char* ModuleSuffix();

// The handle of the module file at `strPath` if the process has it loaded (the handle its
// loader gave out), else null; never loads it.
void* FindLoadedModule(const std::string& strPath);

}  // namespace testsupport
