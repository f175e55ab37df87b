// platform/win32/message_box.cpp: Win32 only. A modal MessageBoxA with an OK button.
#include "platform/detail.h"
#include "platform/win32/win32.h"

namespace platform::detail {
void ShowSystemMessageBox(const std::string& caption, const std::string& text) noexcept {
  ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK);
}
}  // namespace platform::detail
