// standin/compressed_rtf.h: the RTF of a PidTagRtfCompressed value (LZFu or stored uncompressed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace standin {

// The RTF document that the compressed-RTF stream `data` holds, into `rtf`: a 16-byte header
// (compressed size, raw size, "LZFu" or "MELA", CRC) and the LZFu-compressed or stored bytes.
// The document is cut at its raw size, and at what the stream holds when that is less. False
// when `data` is no such stream (too short, or another signature); `rtf` is then empty.
[[nodiscard]] bool DecompressRtf(const std::uint8_t* data, std::size_t nSize,
                                 std::vector<std::uint8_t>& rtf);

}  // namespace standin
