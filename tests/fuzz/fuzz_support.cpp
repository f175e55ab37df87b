// tests/fuzz/fuzz_support.cpp: the helpers every fuzz target shares.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/fuzz/fuzz_target.h"

namespace fuzz {
namespace {

// LIKE from position `i` of the name and `j` of the pattern (memoised over positions).
bool LikeFrom(const std::string& name, const std::string& pattern, std::size_t i, std::size_t j,
              std::vector<signed char>& memo) {
  // The table has a row for each name position and a column for each pattern position, both ends
  // included, hence the stride of pattern.size() + 1. A negative cell is not worked out yet. The
  // reference outlives the recursion below because the table is never resized.
  signed char& known = memo[i * (pattern.size() + 1) + j];
  if (known >= 0) return known != 0;
  bool bMatch;
  if (j == pattern.size()) {
    bMatch = i == name.size();
  } else if (pattern[j] == '%') {
    // `%` either ends here or takes one more byte of the name. Without the table, a pattern such
    // as `%a%a%a%` could try the same pairs of positions over and over.
    bMatch = LikeFrom(name, pattern, i, j + 1, memo) ||
             (i < name.size() && LikeFrom(name, pattern, i + 1, j, memo));
  } else if (i == name.size()) {
    bMatch = false;
  } else {
    auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    bMatch = (pattern[j] == '_' || lower(pattern[j]) == lower(name[i])) &&
             LikeFrom(name, pattern, i + 1, j + 1, memo);
  }
  known = bMatch ? 1 : 0;
  return bMatch;
}

}  // namespace

void Fail(const char* pszCondition, const char* pszFile, int nLine) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", pszFile, nLine, pszCondition);
  std::abort();
}

std::string Part(const std::uint8_t* pData, std::size_t nSize, std::size_t nIndex) {
  std::size_t nStart = 0;
  for (std::size_t k = 0; k < nIndex; ++k) {
    // Too few NULs means the part does not exist, which reads as empty: in "a", NUL, "b", index 1
    // gives "b" and index 2 gives "".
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

bool LikeMatches(const std::string& name, const std::string& pattern) {
  std::vector<signed char> memo((name.size() + 1) * (pattern.size() + 1), -1);
  return LikeFrom(name, pattern, 0, 0, memo);
}

}  // namespace fuzz
