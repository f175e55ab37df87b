// platform/win32/cursor.cpp: Win32 only. The system wait cursor.
#include <atomic>

#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {
std::atomic<long> g_nShown{0};
std::atomic<long> g_nRestored{0};
}  // namespace

// The token is the cursor SetCursor replaced, null if there was none; RestoreCursor puts it back.
CursorToken ShowWaitCursor() noexcept {
  ++g_nShown;
  return reinterpret_cast<CursorToken>(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)));
}

void RestoreCursor(CursorToken previous) noexcept {
  ++g_nRestored;
  ::SetCursor(reinterpret_cast<HCURSOR>(previous));
}

// Two separate loads: a show or restore on another thread can fall between them.
CCursorCounts GetCursorCounts() noexcept { return {g_nShown.load(), g_nRestored.load()}; }
}  // namespace platform
