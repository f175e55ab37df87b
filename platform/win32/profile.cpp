// platform/win32/profile.cpp: Win32 only. The user's profile (win.ini) through GetProfileStringA.
#include <vector>

#include "platform/platform.h"
#include "platform/win32/win32.h"

// <windows.h> makes GetProfileString a macro for its A/W variants; the core's function keeps
// its own name.
#undef GetProfileString

namespace platform {

std::string GetProfileString(const char* section, const char* key, const char* defaultValue) {
  std::string fallback = defaultValue != nullptr ? defaultValue : "";
  if (section == nullptr || key == nullptr) return fallback;
  // GetProfileStringA cuts a value to the buffer; grow until the value fits.
  std::vector<char> buffer(256);
  while (true) {
    DWORD n = ::GetProfileStringA(section, key, fallback.c_str(), buffer.data(),
                                  static_cast<DWORD>(buffer.size()));
    if (n + 1 < buffer.size() || buffer.size() >= 65536) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform
