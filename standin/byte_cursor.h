// standin/byte_cursor.h: a bounds-checked little-endian reader over the bytes of a blob or stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

// Reads an item's binary fields in order. A read that needs more bytes than are left takes
// none, answers 0 (or null), moves to the end and marks the cursor short, so that a decoder
// may read a whole structure and ask Short() once after it.
class CByteCursor {
 public:
  CByteCursor(const std::uint8_t* data, std::size_t nSize) noexcept
      : m_pData(data), m_nSize(nSize) {}

  // The next `n` bytes; null when fewer are left.
  const std::uint8_t* Bytes(std::size_t n) noexcept {
    if (!Has(n)) return nullptr;
    const std::uint8_t* p = m_pData + m_nPos;
    m_nPos += n;
    return p;
  }
  std::uint8_t Byte() noexcept {
    const std::uint8_t* p = Bytes(1);
    return p != nullptr ? p[0] : 0;
  }
  std::uint16_t Word() noexcept {
    const std::uint8_t* p = Bytes(2);
    return p != nullptr ? static_cast<std::uint16_t>(p[0] | (p[1] << 8)) : 0;
  }
  std::uint32_t Dword() noexcept {
    const std::uint8_t* p = Bytes(4);
    if (p == nullptr) return 0;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  }
  // Skips `nCount` DWORDs without risking an overflowing multiplication.
  void SkipDwords(std::uint32_t nCount) noexcept {
    if (nCount > (m_nSize - m_nPos) / 4) {
      MarkShort();
      return;
    }
    m_nPos += static_cast<std::size_t>(nCount) * 4;
  }
  // Whether a read ran past the end.
  bool Short() const noexcept { return m_bShort; }

 private:
  bool Has(std::size_t n) noexcept {
    if (m_nSize - m_nPos >= n) return true;
    MarkShort();
    return false;
  }
  void MarkShort() noexcept {
    m_bShort = true;
    m_nPos = m_nSize;
  }

  const std::uint8_t* m_pData;
  std::size_t m_nSize;
  std::size_t m_nPos = 0;
  bool m_bShort = false;
};

}  // namespace standin
