// driver/posix/heap_faults.cpp: POSIX test builds: operator new counted, then forwarded to the
// operator new that pairs with the process's operator delete (the sanitizer's in sanitized
// builds), so every block still comes from and goes back to one allocator whichever module
// frees it. The module's version script keeps these definitions local, so they serve the
// module's own code only; operator delete is left alone.
#include <dlfcn.h>

#include <cstddef>
#include <new>

#include "driver/heap_faults.h"

namespace {

using NewFunction = void* (*)(std::size_t);

// The operator new that pairs with the process's operator delete (the one this module's code
// frees with): looked up in the object that defines that delete, so blocks always go back to
// the allocator they came from, whichever runtime comes first in the process. Looked up once.
NewFunction NextNew(const char* pszName) noexcept {
  void* p = nullptr;
  Dl_info info{};
  void* pDelete = ::dlsym(RTLD_DEFAULT, "_ZdlPv");
  if (pDelete != nullptr && ::dladdr(pDelete, &info) != 0 && info.dli_fname != nullptr) {
    if (void* pObject = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
      p = ::dlsym(pObject, pszName);
      ::dlclose(pObject);
    }
  }
  if (p == nullptr) p = ::dlsym(RTLD_NEXT, pszName);
  return reinterpret_cast<NewFunction>(p);
}

NewFunction ScalarNew() noexcept {
  static const NewFunction pNew = NextNew(sizeof(std::size_t) == 4 ? "_Znwj" : "_Znwm");
  return pNew;
}

NewFunction ArrayNew() noexcept {
  static const NewFunction pNew = NextNew(sizeof(std::size_t) == 4 ? "_Znaj" : "_Znam");
  return pNew;
}

void* Allocate(NewFunction pNew, std::size_t nBytes) {
  if (zv::detail::ShouldFailHeapAlloc() || pNew == nullptr) throw std::bad_alloc();
  return pNew(nBytes);
}

}  // namespace

void* operator new(std::size_t nBytes) { return Allocate(ScalarNew(), nBytes); }

void* operator new[](std::size_t nBytes) { return Allocate(ArrayNew(), nBytes); }

void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept {
  try {
    return Allocate(ScalarNew(), nBytes);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept {
  try {
    return Allocate(ArrayNew(), nBytes);
  } catch (...) {
    return nullptr;
  }
}
