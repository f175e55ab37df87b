// driver/heap_faults.cpp: the counter of the test builds' operator new; each platform's file
// replaces the operators themselves.
#include "driver/heap_faults.h"

#include "platform/fault_counter.h"

namespace zv {
namespace {
// Constant-initialised: operator new asks it before any static object is made.
platform::CFaultCounter g_heapAllocations;
}  // namespace

void SetHeapAllocFailure(long nth) noexcept { g_heapAllocations.Arm(nth); }

long CountHeapAllocations() noexcept { return g_heapAllocations.Count(); }

namespace detail {
bool ShouldFailHeapAlloc() noexcept { return g_heapAllocations.ShouldFail(); }
}  // namespace detail
}  // namespace zv
