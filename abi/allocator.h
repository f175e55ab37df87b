// abi/allocator.h: the one allocator for everything the driver hands to the engine.
#pragma once

#include <cstddef>
#include <string>

namespace zv {

// Allocates `nBytes` (at least 1) for the engine. Null when memory runs out or when the test
// hook below makes this allocation fail. Give it back with EngineFree.
void* EngineAlloc(std::size_t nBytes) noexcept;
// Allocates `nBytes` cleared to zero; null as EngineAlloc.
void* EngineAllocZeroed(std::size_t nBytes) noexcept;
// Frees what EngineAlloc returned; null does nothing.
void EngineFree(void* p) noexcept;
// A new NUL-terminated copy of `text` (its length plus one byte), or null.
char* EngineCopyText(const std::string& text) noexcept;
char* EngineCopyText(const char* pszText) noexcept;

// Test hook: the nth engine allocation from now on fails (1 = the next); 0 turns it off.
void SetEngineAllocFailure(long nth) noexcept;
// Number of engine allocations made since the process started (failed ones included).
long CountEngineAllocations() noexcept;
// Number of engine allocations not yet freed (tests check that sessions give everything back).
long CountLiveEngineAllocations() noexcept;

}  // namespace zv
