// platform/posix/message_box.cpp: POSIX only. A message box is one line on stderr.
#include <cstdio>

#include "platform/detail.h"

namespace platform::detail {
void ShowSystemMessageBox(const std::string& caption, const std::string& text) noexcept {
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
}
}  // namespace platform::detail
