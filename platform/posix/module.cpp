// platform/posix/module.cpp: POSIX only. Modules through dlopen, the driver's path through dladdr.
#include <dlfcn.h>
#include <link.h>
#include <stdlib.h>

#include <cstdlib>

#include "platform/platform.h"

namespace platform {
namespace {
// Any address inside this module identifies it for dladdr.
int g_nModuleAnchor;
}  // namespace

ModuleHandle LoadModule(const std::string& path) noexcept {
  if (path.empty() || path[0] != '/') return nullptr;  // absolute paths only: no search path
  if (detail::ShouldFailOsCall()) return nullptr;
  return ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetModuleSymbol(ModuleHandle module, const char* name) noexcept {
  if (module == nullptr) return nullptr;
  if (module == GetOwnModule()) {
    Dl_info info{};
    if (::dladdr(&g_nModuleAnchor, &info) == 0) return nullptr;
    void* self = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (self == nullptr) return nullptr;
    void* symbol = ::dlsym(self, name);
    ::dlclose(self);
    return symbol;
  }
  return ::dlsym(module, name);
}

void* GetModuleFunction(ModuleHandle module, const char* name) noexcept {
  void* symbol = GetModuleSymbol(module, name);
  if (symbol == nullptr) return nullptr;
  Dl_info info{};
  void* pExtra = nullptr;  // the symbol's table entry
  if (::dladdr1(symbol, &info, &pExtra, RTLD_DL_SYMENT) == 0 || pExtra == nullptr ||
      info.dli_saddr != symbol) {
    return nullptr;
  }
  const auto* pEntry = static_cast<const ElfW(Sym)*>(pExtra);
  const unsigned nType = ELF32_ST_TYPE(pEntry->st_info);
  return (nType == STT_FUNC || nType == STT_GNU_IFUNC) ? symbol : nullptr;
}

void FreeModule(ModuleHandle module) noexcept {
  if (module != nullptr && module != GetOwnModule()) ::dlclose(module);
}

ModuleHandle GetOwnModule() noexcept { return &g_nModuleAnchor; }

std::string GetOwnModulePath() {
  Dl_info info{};
  if (::dladdr(&g_nModuleAnchor, &info) == 0 || info.dli_fname == nullptr) return {};
  // dladdr answers with the name the module was loaded by, which may be relative (a program
  // started as ./zedovova); modules beside it are loaded by absolute path only.
  char* pszReal = ::realpath(info.dli_fname, nullptr);
  if (pszReal == nullptr) return info.dli_fname;
  std::string path = pszReal;
  std::free(pszReal);
  return path;
}

}  // namespace platform
