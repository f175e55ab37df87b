// platform/win32/lead_byte.cpp: Win32 only. Lead bytes as the system's code pages define them.
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {

bool IsLeadByte(unsigned nCodePage, unsigned char c) noexcept {
  // Code page 0 is CP_ACP there too.
  return ::IsDBCSLeadByteEx(nCodePage, c) != FALSE;
}

}  // namespace platform
