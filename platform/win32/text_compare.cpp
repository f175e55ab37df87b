// platform/win32/text_compare.cpp: Win32 only. Text comparison ignoring case through lstrcmpiA,
// which orders by the user's locale, as the engine's own sorting does.
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {

int CompareTextIgnoringCase(const char* pszLeft, const char* pszRight, unsigned, const char*) {
  return ::lstrcmpiA(pszLeft, pszRight);
}

}  // namespace platform
