// tests/fuzz/fuzz_target.h: what every fuzz target defines, for libFuzzer and for the replayer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// One input; answers 0. A finding aborts (a sanitizer report, or FUZZ_CHECK below).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize);
// Once before the first input (optional; libFuzzer and the replayer both call it).
extern "C" int LLVMFuzzerInitialize(int* pnArgs, char*** pppszArgs);

namespace fuzz {

// A property every input must keep; a broken one is a finding like a crash.
[[noreturn]] void Fail(const char* pszCondition, const char* pszFile, int nLine);
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__))

// Splits an input into parts at NUL bytes (at most `nParts`; the last part takes the rest).
std::string Part(const std::uint8_t* pData, std::size_t nSize, std::size_t nIndex);

// What LIKE means, written the slow and obvious way: `%` any run, `_` one byte, other bytes equal
// without regard to ASCII case, the whole name consumed.
bool LikeMatches(const std::string& name, const std::string& pattern);

}  // namespace fuzz
