// platform/posix/lead_byte.cpp: POSIX only. The lead bytes of the double-byte code pages, as
// Windows gives them.
#include "platform/platform.h"

namespace platform {

bool IsLeadByte(unsigned nCodePage, unsigned char c) noexcept {
  switch (nCodePage == 0 ? GetAnsiCodePage() : nCodePage) {
    case 932:  // Japanese (Shift-JIS)
      return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:  // Simplified Chinese (GBK)
    case 949:  // Korean (Unified Hangul)
    case 950:  // Traditional Chinese (Big5)
      return c >= 0x81 && c <= 0xFE;
    case 1361:  // Korean (Johab)
      return (c >= 0x84 && c <= 0xD3) || (c >= 0xD8 && c <= 0xDE) || (c >= 0xE0 && c <= 0xF9);
    default:
      return false;
  }
}

}  // namespace platform
