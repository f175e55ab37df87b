// host/posix/module_loader.cpp: POSIX only. The engine's dlopen of the driver module.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "host/driver_module.h"

namespace host {

// Binds the module's functions at load (RTLD_NOW), so an unresolved one fails here, not at a later
// call; RTLD_LOCAL keeps its symbols out of global lookup. `error` is written only on a null
// return.
void* OpenModule(const std::string& path, std::string& error) {
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    error = "cannot load " + path + ": " + (why != nullptr ? why : "unknown error");
  }
  return module;
}

void* FindSymbol(void* pModule, const char* name) { return ::dlsym(pModule, name); }

void CloseModule(void* pModule) { ::dlclose(pModule); }

std::string ExecutableDirectory() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  // readlink adds no terminator, so the count sets the length.
  std::string path(buffer, static_cast<std::size_t>(n));
  // Keeps the slash: "/opt/app/tool" gives "/opt/app/".
  return path.substr(0, path.rfind('/') + 1);
}

const char* DriverFileName() { return "zedovova.so"; }

}  // namespace host
