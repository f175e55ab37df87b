// platform/common/faults.cpp: the counter behind fault injection of the fallible OS calls.
#include <atomic>

#include "platform/platform.h"

namespace platform {
namespace {
std::atomic<long> g_nCalls{0};
std::atomic<long> g_nFailAt{0};  // absolute call number that fails; 0 = none
}  // namespace

void SetOsCallFailure(long nth) noexcept {
  g_nFailAt = nth > 0 ? g_nCalls.load() + nth : 0;
}

long CountOsCalls() noexcept { return g_nCalls.load(); }

namespace detail {
bool ShouldFailOsCall() noexcept {
  long n = ++g_nCalls;
  long failAt = g_nFailAt.load();
  if (failAt != 0 && n == failAt) {
    g_nFailAt = 0;
    return true;
  }
  return false;
}
}  // namespace detail
}  // namespace platform
