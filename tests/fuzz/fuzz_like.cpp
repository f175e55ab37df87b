// tests/fuzz/fuzz_like.cpp: the engine's LIKE matcher against a plain recursive one: the same
// answer for every name and pattern, in time bounded by their lengths.
#include <cctype>
#include <string>
#include <vector>

#include "driver/table_names.h"
#include "tests/fuzz/fuzz_target.h"

namespace {

// What LIKE means, written the slow and obvious way (memoised over positions).
bool Reference(const std::string& name, const std::string& pattern, std::size_t i, std::size_t j,
               std::vector<signed char>& memo) {
  signed char& known = memo[i * (pattern.size() + 1) + j];
  if (known >= 0) return known != 0;
  bool bMatch;
  if (j == pattern.size()) {
    bMatch = i == name.size();
  } else if (pattern[j] == '%') {
    bMatch = Reference(name, pattern, i, j + 1, memo) ||
             (i < name.size() && Reference(name, pattern, i + 1, j, memo));
  } else if (i == name.size()) {
    bMatch = false;
  } else {
    auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    bMatch = (pattern[j] == '_' || lower(pattern[j]) == lower(name[i])) &&
             Reference(name, pattern, i + 1, j + 1, memo);
  }
  known = bMatch ? 1 : 0;
  return bMatch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  // Table names are at most 512 bytes; patterns come from the engine's request record.
  if (nSize > 2048) return 0;
  std::string name = fuzz::Part(pData, nSize, 0);
  std::string pattern = fuzz::Part(pData, nSize, 1);
  std::vector<signed char> memo((name.size() + 1) * (pattern.size() + 1), -1);
  FUZZ_CHECK(zv::MatchesNamePattern(name, pattern) == Reference(name, pattern, 0, 0, memo));
  return 0;
}
