// abi/test_control.h: operations of ZedovovaTestControl, the test builds' extra export.
#pragma once

#include <cstdint>

namespace zv::test_control {
constexpr std::int32_t kFailEngineAllocation = 1;  // arg n: the nth engine allocation fails
constexpr std::int32_t kFailOsCall = 2;            // arg n: the nth fallible OS call fails
constexpr std::int32_t kLiveEngineAllocations = 3; // answers the engine blocks not given back
constexpr std::int32_t kCursorsShown = 4;          // answers how often the wait cursor was shown
constexpr std::int32_t kCursorsRestored = 5;       // answers how often a cursor was put back
constexpr std::int32_t kFailHeapAllocation = 6;    // arg n: the nth operator new throws bad_alloc
constexpr std::int32_t kHeapAllocations = 7;       // answers how many operator new calls were made
constexpr std::int32_t kOsCalls = 8;               // answers how many fallible OS calls were made
constexpr std::int32_t kEngineAllocations = 9;     // answers how many engine allocations were made
constexpr std::int32_t kFirstMemoPosition = 10;    // arg: where new memo files start their texts
                                                   // (the 32 bits taken unsigned; 0: the start)
}  // namespace zv::test_control
