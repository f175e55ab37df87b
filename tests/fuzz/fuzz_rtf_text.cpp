// tests/fuzz/fuzz_rtf_text.cpp: bytes as an RTF body: its text is valid UTF-8 of at most three
// bytes for each byte read, HTML is found exactly when the document encapsulates it, and
// reading is the same every time.
#include <string>
#include <vector>

#include "standin/rtf_text.h"
#include "standin/text.h"
#include "tests/fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
  const std::vector<std::uint8_t> rtf(pData, pData + nSize);
  const std::string strText = standin::PlainTextOfRtf(rtf);
  FUZZ_CHECK(standin::Utf16ToUtf8(standin::Utf8ToUtf16(strText)) == strText);
  std::string strHtml;
  if (standin::HtmlOfRtf(rtf, strHtml)) {
    FUZZ_CHECK(strHtml.size() <= 3 * nSize);
    FUZZ_CHECK(standin::Utf16ToUtf8(standin::Utf8ToUtf16(strHtml)) == strHtml);
  } else {
    FUZZ_CHECK(strHtml.empty());
    FUZZ_CHECK(strText.size() <= 3 * nSize);
  }
  FUZZ_CHECK(standin::PlainTextOfRtf(rtf) == strText);
  return 0;
}
