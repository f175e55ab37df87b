// tests/support/win32/modules.cpp: Win32 only. Loaded modules through GetModuleHandleA, which
// neither loads nor counts a reference.
#include "tests/support/modules.h"

#include "platform/win32/win32.h"

namespace testsupport {

const char* ModuleSuffix() { return ".dll"; }

void* FindLoadedModule(const std::string& strPath) {
  return reinterpret_cast<void*>(::GetModuleHandleA(strPath.c_str()));
}

}  // namespace testsupport
