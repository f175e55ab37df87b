// standin/text.cpp: UTF-8 and UTF-16 conversion of the stand-in.
#include "standin/text.h"

#include <cstdint>

namespace standin {
namespace {

// Converts text between UTF-8 and UTF-16 one code point at a time, keeping no state between calls.
// Utf8ToUtf16 checks each sequence before AppendUtf16 writes it; the other direction runs through
// AppendUtf8Of, which joins surrogate pairs and hands each code point to AppendUtf8. Both are
// templates over their output, so the plain and the secret conversion share them and differ only
// in where the bytes land. Malformed input does not stop a conversion: U+FFFD takes its place.
constexpr char32_t kReplacement = 0xFFFD;

// `out` is a std::string or a CSecretAppender.
template <class TOut>
void AppendUtf8(TOut& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // U+1F600 leaves 0xF600 here: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200, give
    // 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t nLength = 0;
    char32_t c = 0;
    char32_t nMinimum = 0;
    if (b < 0x80) {
      nLength = 1;
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      nLength = 2;
      c = b & 0x1F;
      nMinimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      nLength = 3;
      c = b & 0x0F;
      nMinimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      nLength = 4;
      c = b & 0x07;
      nMinimum = 0x10000;
    } else {
      out += static_cast<char16_t>(kReplacement);
      ++i;
      continue;
    }
    // Tested before the loop, so a sequence cut off by the end of the text is not read past it.
    bool bValid = i + nLength <= text.size();
    for (std::size_t k = 1; bValid && k < nLength; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) {
        bValid = false;
      } else {
        c = (c << 6) | (t & 0x3F);
      }
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
    if (!bValid || c < nMinimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += static_cast<char16_t>(kReplacement);
      // Skips one byte, not nLength, so a good character after a broken sequence survives: E2 82
      // 41 gives two U+FFFD, then "A".
      ++i;
      continue;
    }
    AppendUtf16(out, c);
    i += nLength;
  }
  return out;
}

namespace {

template <class TOut>
void AppendUtf8Of(const std::u16string& text, TOut& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // The low surrogate is used up with the high one.
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
}

// What AppendUtf8 writes into, for a secret.
class CSecretAppender {
 public:
  explicit CSecretAppender(platform::CSecretString& secret) noexcept : m_secret(secret) {}
  CSecretAppender& operator+=(char c) {
    m_secret.Append(c);
    return *this;
  }

 private:
  platform::CSecretString& m_secret;
};

}  // namespace

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8Of(text, out);
  return out;
}

void SecretUtf16ToUtf8(const std::u16string& text, platform::CSecretString& secret) {
  secret.Clear();
  // A surrogate pair makes four bytes from two units, so it stays within this bound too.
  secret.Reserve(text.size() * 3);  // three bytes a unit at most
  CSecretAppender appender(secret);
  AppendUtf8Of(text, appender);
}

}  // namespace standin
