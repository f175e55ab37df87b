// platform/common/wipe.cpp: overwriting secrets in memory, on both platforms.
#include "platform/platform.h"

namespace platform {

void WipeMemory(void* pData, std::size_t nSize) noexcept {
  // Stores through a volatile pointer are part of what the program does: they stay even when the
  // memory is never read again.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(pData);
  for (std::size_t i = 0; i < nSize; ++i) p[i] = 0;
}

}  // namespace platform
