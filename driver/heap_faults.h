// driver/heap_faults.h: test builds only: a counting replacement of the module's operator new, so
// fault tests can make the nth heap allocation of any kind fail with std::bad_alloc.
#pragma once

namespace zv {

// The nth operator new from now on (1 = the next) throws std::bad_alloc (the nothrow forms
// answer null); 0 turns it off. Counts only the allocations of the module's own code.
void SetHeapAllocFailure(long nth) noexcept;
// Number of operator new calls made since the process started.
long CountHeapAllocations() noexcept;

namespace detail {
// True when the allocation about to be made must fail (consumes one count).
bool ShouldFailHeapAlloc() noexcept;
}  // namespace detail

}  // namespace zv
