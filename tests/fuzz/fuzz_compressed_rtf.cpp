// tests/fuzz/fuzz_compressed_rtf.cpp: bytes as a compressed-RTF stream (PidTagRtfCompressed):
// refused, or decompressed to at most the raw size its header gives and no more than the
// stream can make; the RTF it gives is then read as a body, which must hold as well.
#include <cstring>
#include <string>
#include <vector>

#include "standin/compressed_rtf.h"
#include "standin/mapi_props.h"
#include "standin/rtf_text.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  std::vector<std::uint8_t> rtf;
  if (!standin::DecompressRtf(pData, nSize, rtf)) {
    FUZZ_CHECK(rtf.empty());
    return 0;
  }
  FUZZ_CHECK(nSize >= 16);
  FUZZ_CHECK(rtf.size() <= standin::ReadLe32(pData + 4));
  FUZZ_CHECK(rtf.size() <= (nSize - 16) * 8);
  std::vector<std::uint8_t> again;
  FUZZ_CHECK(standin::DecompressRtf(pData, nSize, again) && again == rtf);
  (void)standin::PlainTextOfRtf(rtf);
  return 0;
}
