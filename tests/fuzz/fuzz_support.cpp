// tests/fuzz/fuzz_support.cpp: the helpers every fuzz target shares.
#include <cstdio>
#include <cstring>

#include "tests/fuzz/fuzz_target.h"

namespace fuzz {

void Fail(const char* pszCondition, const char* pszFile, int nLine) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", pszFile, nLine, pszCondition);
  std::abort();
}

std::string Part(const std::uint8_t* pData, std::size_t nSize, std::size_t nIndex) {
  std::size_t nStart = 0;
  for (std::size_t k = 0; k < nIndex; ++k) {
    const void* p = nStart < nSize ? std::memchr(pData + nStart, 0, nSize - nStart) : nullptr;
    if (p == nullptr) return {};
    nStart = static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - pData) + 1;
  }
  const void* pEnd = nStart < nSize ? std::memchr(pData + nStart, 0, nSize - nStart) : nullptr;
  std::size_t nEnd =
      pEnd != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(pEnd) - pData)
                      : nSize;
  return std::string(reinterpret_cast<const char*>(pData) + nStart, nEnd - nStart);
}

}  // namespace fuzz
