// automation/cpu.h: what the processor offers beyond the plain i686 the modules are built for.
#pragma once

namespace automation::detail {

// Whether the processor has SSE2, asked once: code built for it with a target attribute runs
// only where this says so.
inline bool HasSse2() noexcept {
  static const bool bSse2 = __builtin_cpu_supports("sse2");
  return bSse2;
}

}  // namespace automation::detail
