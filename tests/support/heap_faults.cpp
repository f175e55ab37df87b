// tests/support/heap_faults.cpp: POSIX only. A suite's operator new, counted, then forwarded to
// the one the process would otherwise use (the sanitizer's in sanitized builds), which pairs with
// the operator delete everything is freed with.
#include "tests/support/heap_faults.h"

#include <dlfcn.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <atomic>
#include <cstddef>
#include <new>

namespace testsupport {
namespace {

std::atomic<long> g_nLeft{0};  // allocations to go before the one that fails; 0: none fails
std::atomic<bool> g_bFailed{false};

using NewFunction = void* (*)(std::size_t);

// The definition after the executable's own, looked up once.
NewFunction NextNew(const char* pszName) noexcept {
  return reinterpret_cast<NewFunction>(::dlsym(RTLD_NEXT, pszName));
}

void* Allocate(NewFunction pNew, std::size_t nBytes) {
  long nLeft = g_nLeft.load();
  while (nLeft > 0 && !g_nLeft.compare_exchange_weak(nLeft, nLeft - 1)) {
  }
  if (nLeft == 1) {
    g_bFailed = true;
    throw std::bad_alloc();
  }
  if (pNew == nullptr) throw std::bad_alloc();
  return pNew(nBytes);
}

}  // namespace

void FailHeapAllocation(long nth) noexcept {
  g_bFailed = false;
  g_nLeft = nth > 0 ? nth : 0;
}

bool HeapAllocationFailed() noexcept { return g_bFailed.load(); }

long RunFailingEachAllocation(const std::function<void()>& run,
                              const std::function<void()>& settle) {
  if (settle) settle();
  long nRuns = 0;
  for (bool bFailed = true; bFailed; ++nRuns) {
    FailHeapAllocation(nRuns + 1);
    try {
      run();
    } catch (const std::bad_alloc&) {
    }
    bFailed = HeapAllocationFailed();
    FailHeapAllocation(0);
    if (settle) settle();
  }
  return nRuns;
}

bool NothingLeaked() {
#if defined(__SANITIZE_ADDRESS__)
  return __lsan_do_recoverable_leak_check() == 0;
#else
  return true;
#endif
}

}  // namespace testsupport

void* operator new(std::size_t nBytes) {
  static const testsupport::NewFunction pNew =
      testsupport::NextNew(sizeof(std::size_t) == 4 ? "_Znwj" : "_Znwm");
  return testsupport::Allocate(pNew, nBytes);
}

void* operator new[](std::size_t nBytes) {
  static const testsupport::NewFunction pNew =
      testsupport::NextNew(sizeof(std::size_t) == 4 ? "_Znaj" : "_Znam");
  return testsupport::Allocate(pNew, nBytes);
}
