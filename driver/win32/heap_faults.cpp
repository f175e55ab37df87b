// driver/win32/heap_faults.cpp: Windows test builds: the DLL's operator new and delete, counted,
// on the C runtime heap (a DLL's operators serve its own code only, so every block the driver
// allocates it also frees here).
#include <cstddef>
#include <cstdlib>
#include <new>

#include "driver/heap_faults.h"

namespace {

void* Allocate(std::size_t nBytes) {
  if (zv::detail::ShouldFailHeapAlloc()) throw std::bad_alloc();
  void* p = std::malloc(nBytes == 0 ? 1 : nBytes);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t nBytes) { return Allocate(nBytes); }

void* operator new[](std::size_t nBytes) { return Allocate(nBytes); }

void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept {
  try {
    return Allocate(nBytes);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept {
  try {
    return Allocate(nBytes);
  } catch (...) {
    return nullptr;
  }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
