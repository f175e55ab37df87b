// driver/heap_faults.cpp: the counter of the test builds' operator new; each platform's file
// replaces the operators themselves.
#include "driver/heap_faults.h"

#include <atomic>

namespace zv {
namespace {
std::atomic<long> g_nCalls{0};
std::atomic<long> g_nFailAt{0};  // absolute allocation number that fails; 0 = none
}  // namespace

void SetHeapAllocFailure(long nth) noexcept { g_nFailAt = nth > 0 ? g_nCalls.load() + nth : 0; }

long CountHeapAllocations() noexcept { return g_nCalls.load(); }

namespace detail {
bool ShouldFailHeapAlloc() noexcept {
  long n = ++g_nCalls;
  long nFailAt = g_nFailAt.load();
  if (nFailAt != 0 && n == nFailAt) {
    g_nFailAt = 0;
    return true;
  }
  return false;
}
}  // namespace detail
}  // namespace zv
