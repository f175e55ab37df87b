// standin/compressed_rtf.cpp: compressed RTF through libpst's LZFu decompressor.
#include "standin/compressed_rtf.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" {
#include <libpst/lzfu.h>
}

#include "standin/mapi_props.h"

namespace standin {
namespace {

constexpr std::uint32_t kCompressed = 0x75465A4C;    // "LZFu"
constexpr std::uint32_t kUncompressed = 0x414C454D;  // "MELA"
constexpr std::size_t kHeader = 16;
// A flag byte and eight two-byte references of at most 17 bytes each: LZFu never makes more
// than eight bytes of one, so a larger raw size is damage.
constexpr std::size_t kMostPerByte = 8;
// No body is larger; a raw size beyond it is damage too.
constexpr std::size_t kMostRaw = 64 * 1024 * 1024;

struct CFree {
  void operator()(char* p) const noexcept { std::free(p); }
};

}  // namespace

bool DecompressRtf(const std::uint8_t* data, std::size_t nSize, std::vector<std::uint8_t>& rtf) {
  rtf.clear();
  if (data == nullptr || nSize < kHeader) return false;
  const std::uint32_t nMagic = ReadLe32(data + 8);
  std::size_t nRaw = ReadLe32(data + 4);
  if (nMagic == kUncompressed) {
    const std::size_t nHave = nSize - kHeader;
    rtf.assign(data + kHeader, data + kHeader + (nRaw < nHave ? nRaw : nHave));
    return true;
  }
  if (nMagic != kCompressed) return false;
  // libpst allocates the raw size it reads from the header, and ends the process when that
  // fails: the size is first cut to what the stream can make.
  const std::size_t nMost = (nSize - kHeader) * kMostPerByte;
  if (nRaw > nMost) nRaw = nMost;
  if (nRaw > kMostRaw) nRaw = kMostRaw;
  if (nRaw == 0) return true;
  std::vector<char> input(data, data + nSize);
  for (int i = 0; i < 4; ++i) input[4 + i] = static_cast<char>(nRaw >> (8 * i));
  std::size_t nOut = 0;
  const std::unique_ptr<char, CFree> out(
      ::pst_lzfu_decompress(input.data(), static_cast<std::uint32_t>(nSize), &nOut));
  if (out == nullptr) return false;
  if (nOut > nRaw) nOut = nRaw;
  rtf.assign(reinterpret_cast<const std::uint8_t*>(out.get()),
             reinterpret_cast<const std::uint8_t*>(out.get()) + nOut);
  return true;
}

}  // namespace standin
