// tests/support/heap_faults.h: POSIX suites that link zv_test_heap_faults: operator new counted,
// so that a fault loop can make the Nth heap allocation of the suite's own code fail.
#pragma once

namespace testsupport {

// The nth operator new from now on (1 = the next) throws std::bad_alloc; 0 turns it off.
void FailHeapAllocation(long nth) noexcept;

// Whether the allocation FailHeapAllocation chose has failed since that call.
bool HeapAllocationFailed() noexcept;

}  // namespace testsupport
