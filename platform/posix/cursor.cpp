// platform/posix/cursor.cpp: POSIX only. A terminal has no wait cursor; the calls are counted.
#include <atomic>

#include "platform/platform.h"

namespace platform {
namespace {
std::atomic<long> g_nShown{0};
std::atomic<long> g_nRestored{0};
// The token stands for "the cursor before": any non-null value, checked on restore.
char g_previousCursor;
}  // namespace

CursorToken ShowWaitCursor() noexcept {
  ++g_nShown;
  return &g_previousCursor;
}

void RestoreCursor(CursorToken) noexcept { ++g_nRestored; }

CCursorCounts GetCursorCounts() noexcept { return {g_nShown.load(), g_nRestored.load()}; }
}  // namespace platform
