// host/win32/module_loader.cpp: Win32 only. The engine's LoadLibrary of the driver module.
#include "host/driver_module.h"
#include "platform/win32/win32.h"

namespace host {

// Returns the HMODULE as an opaque pointer, which FindSymbol and CloseModule cast back; `error` is
// written only when the result is null.
void* OpenModule(const std::string& path, std::string& error) {
  HMODULE module = ::LoadLibraryA(path.c_str());
  if (module == nullptr) error = "cannot load " + path + ": error " + std::to_string(::GetLastError());
  return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* pModule, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(pModule), name));
}

void CloseModule(void* pModule) { ::FreeLibrary(reinterpret_cast<HMODULE>(pModule)); }

std::string ExecutableDirectory() {
  char buffer[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A count equal to the buffer size means a truncated path, so the current directory stands in.
  if (n == 0 || n >= sizeof buffer) return ".\\";
  std::string path(buffer, n);
  // Cuts after the last separator of either kind and keeps it: "C:\app\tool.exe" gives "C:\app\".
  return path.substr(0, path.find_last_of("\\/") + 1);
}

const char* DriverFileName() { return "ZEDOVOVA.DLL"; }

}  // namespace host
