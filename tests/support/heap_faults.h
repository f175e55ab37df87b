// tests/support/heap_faults.h: POSIX suites that link zv_test_heap_faults: operator new counted,
// so that a fault loop can make the Nth heap allocation of the suite's own code fail.
#pragma once

#include <functional>

namespace testsupport {

// The nth operator new from now on (1 = the next) throws std::bad_alloc; 0 turns it off.
void FailHeapAllocation(long nth) noexcept;

// Whether the allocation FailHeapAllocation chose has failed since that call.
bool HeapAllocationFailed() noexcept;

// Runs `run` with the 1st heap allocation failing, then the 2nd, and so on, until a run meets
// no failure; `settle` runs before the first run and after each, with no allocation failing (to
// drop what a run may leave cached, or to check what it left). A run that ends in std::bad_alloc
// goes on to the next; `run` catches whatever else it expects. Returns how many runs there were.
long RunFailingEachAllocation(const std::function<void()>& run,
                              const std::function<void()>& settle = {});

// Whether every block allocated so far is still reachable: LeakSanitizer's check in sanitized
// builds (which lists the leaks it finds), true in others.
bool NothingLeaked();

}  // namespace testsupport
