// standin/secret.h: wiping secrets (passwords) from memory in a way the compiler cannot drop.
#pragma once

#include <cstddef>

namespace standin {

// Overwrites `nSize` bytes at `pData` with zeros (posix/password.cpp, win32/password.cpp).
void WipeSecret(void* pData, std::size_t nSize) noexcept;

}  // namespace standin
