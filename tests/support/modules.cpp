// tests/support/modules.cpp: POSIX only. Loaded modules through dlopen(RTLD_NOLOAD).
#include "tests/support/modules.h"

#include <dlfcn.h>

namespace testsupport {

const char* ModuleSuffix() { return ".so"; }

void* FindLoadedModule(const std::string& strPath) {
  void* handle = ::dlopen(strPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);  // drop the reference this call added
  return handle;
}

}  // namespace testsupport
