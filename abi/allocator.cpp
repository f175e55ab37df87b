// abi/allocator.cpp: the engine allocator with its fault-injection counter.
#include "abi/allocator.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/fault_counter.h"

namespace zv {
namespace {
platform::CFaultCounter g_allocations;
// Goes up only after malloc has succeeded and down only for a non-null pointer, so failed
// allocations and null frees leave the count unchanged.
std::atomic<long> g_nLive{0};
}  // namespace

void SetEngineAllocFailure(long nth) noexcept { g_allocations.Arm(nth); }

long CountLiveEngineAllocations() noexcept { return g_nLive.load(); }

long CountEngineAllocations() noexcept { return g_allocations.Count(); }

void* EngineAlloc(std::size_t nBytes) noexcept {
  if (g_allocations.ShouldFail()) return nullptr;
  // malloc(0) may return null, which callers would take for a failed allocation; asking for one
  // byte keeps null meaning failure only.
  void* p = std::malloc(nBytes == 0 ? 1 : nBytes);
  if (p != nullptr) ++g_nLive;
  return p;
}

void* EngineAllocZeroed(std::size_t nBytes) noexcept {
  void* p = EngineAlloc(nBytes);
  if (p != nullptr) std::memset(p, 0, nBytes == 0 ? 1 : nBytes);
  return p;
}

void EngineFree(void* p) noexcept {
  if (p == nullptr) return;
  --g_nLive;
  std::free(p);
}

char* EngineCopyText(const char* pszText) noexcept {
  // Null text counts as length 0, so the caller still gets an allocated "" of one byte, and memcpy
  // below never sees the null pointer.
  std::size_t n = pszText != nullptr ? std::strlen(pszText) : 0;
  char* copy = static_cast<char*>(EngineAlloc(n + 1));
  if (copy == nullptr) return nullptr;
  if (n != 0) std::memcpy(copy, pszText, n);
  copy[n] = '\0';
  return copy;
}

char* EngineCopyText(const std::string& text) noexcept {
  char* copy = static_cast<char*>(EngineAlloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  // Copies by size(), so a NUL inside the text is carried over too.
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace zv
