// platform/win32/text_compare.cpp: Win32 only. Text comparison ignoring case through lstrcmpiA,
// which orders by the user's locale, as the engine's own sorting does.
#include <algorithm>
#include <numeric>

#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {

int CompareTextIgnoringCase(const char* pszLeft, const char* pszRight, unsigned, const char*) {
  return ::lstrcmpiA(pszLeft, pszRight);
}

std::vector<std::size_t> OrderTextsIgnoringCase(const std::vector<const char*>& texts, unsigned,
                                                const char*) {
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (texts[a] == nullptr || texts[b] == nullptr) return texts[a] == nullptr && texts[b] != nullptr;
    return ::lstrcmpiA(texts[a], texts[b]) < 0;
  });
  return order;
}

}  // namespace platform
