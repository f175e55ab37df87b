// driver/module_state.cpp: the initialisation-failed marker and the capability table.
#include "driver/module_state.h"

#include <atomic>

namespace zv {
namespace {
std::atomic<bool> g_bInitialisationFailed{false};
}  // namespace

void MarkInitialisationFailed() noexcept { g_bInitialisationFailed = true; }

bool HasInitialisationFailed() noexcept { return g_bInitialisationFailed.load(); }

std::int32_t AnswerCapability(std::int32_t nCapability) noexcept {
  if (nCapability == 1) return 1;
  if (nCapability >= 2 && nCapability <= 12) return 2;
  if (nCapability == 13) return HasInitialisationFailed() ? 2 : 1;
  if (nCapability == 14 || nCapability == 15) return 2;
  return 3;
}

}  // namespace zv
