// platform/detail.h: what the shared platform files ask of each platform's implementation.
#pragma once

#include <string>

namespace platform::detail {
// Shows the message on the platform's own surface (no sink installed).
void ShowSystemMessageBox(const std::string& caption, const std::string& text) noexcept;
}  // namespace platform::detail
