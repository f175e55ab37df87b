// tests/fuzz/fuzz_like.cpp: the engine's LIKE matcher against a plain recursive one: the same
// answer for every name and pattern, in time bounded by their lengths.
#include <string>

#include "driver/table_names.h"
#include "tests/fuzz/fuzz_target.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  // Table names are at most 512 bytes; patterns come from the engine's request record.
  if (nSize > 2048) return 0;
  std::string name = fuzz::Part(pData, nSize, 0);
  std::string pattern = fuzz::Part(pData, nSize, 1);
  FUZZ_CHECK(zv::MatchesNamePattern(name, pattern) == fuzz::LikeMatches(name, pattern));
  return 0;
}
