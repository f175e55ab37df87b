// platform/win32/module.cpp: Win32 only. LoadLibraryA with system error boxes suppressed.
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {
int g_nModuleAnchor;

HMODULE OwnModule() noexcept {
  HMODULE module = nullptr;
  ::GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCSTR>(&g_nModuleAnchor), &module);
  return module;
}
}  // namespace

ModuleHandle LoadModule(const std::string& path) noexcept {
  if (detail::ShouldFailOsCall()) return nullptr;
  // 32769 = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX: no dialog for a missing file.
  UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryA(path.c_str());
  ::SetErrorMode(previous);
  return reinterpret_cast<ModuleHandle>(module);
}

void* GetModuleSymbol(ModuleHandle module, const char* name) noexcept {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

void* GetModuleFunction(ModuleHandle module, const char* name) noexcept {
  void* symbol = GetModuleSymbol(module, name);
  if (symbol == nullptr) return nullptr;
  // A data export sits in a page that cannot be executed.
  MEMORY_BASIC_INFORMATION info{};
  if (::VirtualQuery(symbol, &info, sizeof info) == 0) return nullptr;
  const DWORD kExecutable =
      PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  return (info.Protect & kExecutable) != 0 ? symbol : nullptr;
}

void FreeModule(ModuleHandle module) noexcept {
  if (module != nullptr && module != GetOwnModule()) ::FreeLibrary(reinterpret_cast<HMODULE>(module));
}

ModuleHandle GetOwnModule() noexcept { return reinterpret_cast<ModuleHandle>(OwnModule()); }

std::string GetOwnModulePath() {
  // The 771 characters the language-module lookup reads the path into; a longer one is none.
  char buffer[771];
  DWORD n = ::GetModuleFileNameA(OwnModule(), buffer, sizeof buffer);
  if (n == 0 || n >= sizeof buffer) return {};
  return std::string(buffer, n);
}

}  // namespace platform
