// host/text_encoding.cpp: code-page texts to UTF-8 through the platform's UTF-16 conversions.
#include "host/text_encoding.h"

#include "platform/platform.h"

namespace host {
namespace {

bool IsAscii(const std::string& text) noexcept {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

unsigned Effective(unsigned nCodePage) noexcept {
  return nCodePage == 0 ? platform::GetAnsiCodePage() : nCodePage;
}

}  // namespace

std::string ToUtf8(const std::string& text, unsigned nCodePage) {
  // Most texts are ASCII, and a UTF-8 driver needs nothing done: skip the conversion then.
  if (IsAscii(text)) return text;
  nCodePage = Effective(nCodePage);
  std::u16string wide;
  std::string out;
  if (nCodePage != kUtf8CodePage && platform::ConvertToUtf16(nCodePage, text, wide) &&
      platform::ConvertFromUtf16(kUtf8CodePage, wide, out)) {
    return out;
  }
  if (nCodePage == kUtf8CodePage && platform::ConvertToUtf16(kUtf8CodePage, text, wide) &&
      platform::ConvertFromUtf16(kUtf8CodePage, wide, out)) {
    return out;  // the round trip replaces invalid sequences, so the output stays valid UTF-8
  }
  out.clear();
  for (unsigned char c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

bool FromUtf8(const std::string& text, unsigned nCodePage, std::string& out) {
  out.clear();
  nCodePage = Effective(nCodePage);
  if (IsAscii(text) || nCodePage == kUtf8CodePage) {
    out = text;
    return true;
  }
  std::u16string wide;
  if (!platform::ConvertToUtf16(kUtf8CodePage, text, wide)) return false;
  return platform::ConvertFromUtf16(nCodePage, wide, out);
}

std::size_t Utf8Length(const std::string& text) noexcept {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string Utf8Prefix(const std::string& text, std::size_t nChars) {
  std::size_t nSeen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (nSeen == nChars) return text.substr(0, i);
      ++nSeen;
    }
  }
  return text;
}

}  // namespace host
