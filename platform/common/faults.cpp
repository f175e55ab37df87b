// platform/common/faults.cpp: the counter behind fault injection of the fallible OS calls.
#include "platform/fault_counter.h"
#include "platform/platform.h"

namespace platform {
namespace {
CFaultCounter g_osCalls;
}  // namespace

void SetOsCallFailure(long nth) noexcept { g_osCalls.Arm(nth); }

long CountOsCalls() noexcept { return g_osCalls.Count(); }

namespace detail {
bool ShouldFailOsCall() noexcept { return g_osCalls.ShouldFail(); }
}  // namespace detail
}  // namespace platform
