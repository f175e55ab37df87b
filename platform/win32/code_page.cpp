// platform/win32/code_page.cpp: Win32 only. Code-page conversion through WideCharToMultiByte and
// MultiByteToWideChar, each asked for the size first and then run.
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {

constexpr unsigned kUtf8 = 65001;

unsigned Resolve(unsigned nCodePage) { return nCodePage == 0 ? GetAnsiCodePage() : nCodePage; }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A character outside the BMP is one character, which a code page without it writes as one
// default character; WideCharToMultiByte would write one for each half of the pair. Each pair
// becomes U+FFFD (no code page of the table holds it), so both platforms give the same bytes.
std::u16string OnePerCharacter(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out.push_back(u'\ufffd');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The length of `text` without a double-byte character cut off at its end (a lead byte that is
// the last byte), which MultiByteToWideChar would drop without a trace.
std::size_t WholeCharacters(unsigned nCodePage, const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsLeadByte(nCodePage, static_cast<unsigned char>(text[i]))) {
      if (i + 1 >= text.size()) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return i;
}

}  // namespace

unsigned GetAnsiCodePage() noexcept { return ::GetACP(); }

// GetACP reads a value the process keeps from its start, as cheap as a held one: a hold has
// nothing to keep here.
CAnsiCodePageHold::CAnsiCodePageHold() noexcept = default;
CAnsiCodePageHold::~CAnsiCodePageHold() = default;

bool ConvertFromUtf16(unsigned nCodePage, const std::u16string& text, std::string& out) {
  out.clear();
  unsigned nResolved = Resolve(nCodePage);
  if (!::IsValidCodePage(nResolved)) return false;
  if (text.empty()) return true;
  if (detail::ShouldFailOsCall()) return false;
  // No best-fit mapping: a character the code page lacks becomes the default character rather
  // than a look-alike, as on the POSIX side. UTF-8 takes no flags (lone surrogates become U+FFFD).
  DWORD nFlags = nResolved == kUtf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const std::u16string source = nResolved == kUtf8 ? text : OnePerCharacter(text);
  const wchar_t* pText = reinterpret_cast<const wchar_t*>(source.data());
  int nLength = static_cast<int>(source.size());
  int nBytes =
      ::WideCharToMultiByte(nResolved, nFlags, pText, nLength, nullptr, 0, nullptr, nullptr);
  if (nBytes <= 0) return false;
  out.resize(static_cast<std::size_t>(nBytes));
  int nWritten =
      ::WideCharToMultiByte(nResolved, nFlags, pText, nLength, &out[0], nBytes, nullptr, nullptr);
  if (nWritten != nBytes) {
    out.clear();
    return false;
  }
  return true;
}

bool ConvertToUtf16(unsigned nCodePage, const std::string& text, std::u16string& out) {
  out.clear();
  unsigned nResolved = Resolve(nCodePage);
  if (!::IsValidCodePage(nResolved)) return false;
  if (text.empty()) return true;
  if (detail::ShouldFailOsCall()) return false;
  const std::size_t nWhole = nResolved == kUtf8 ? text.size() : WholeCharacters(nResolved, text);
  if (nWhole != 0) {
    int nLength = static_cast<int>(nWhole);
    int nUnits = ::MultiByteToWideChar(nResolved, 0, text.data(), nLength, nullptr, 0);
    if (nUnits <= 0) return false;
    // Straight into `out`, sized once with room for a final replacement character: a copy on the
    // way, or growing, would leave the text (which may be a secret) in memory given back.
    out.reserve(static_cast<std::size_t>(nUnits) + 1);
    out.resize(static_cast<std::size_t>(nUnits));
    int nWritten = ::MultiByteToWideChar(nResolved, 0, text.data(), nLength,
                                         reinterpret_cast<wchar_t*>(&out[0]), nUnits);
    if (nWritten != nUnits) {
      WipeMemory(&out[0], out.size() * sizeof(char16_t));
      out.clear();
      return false;
    }
  }
  // A character cut off at the end reads as one replacement character, as on the POSIX side.
  if (nWhole < text.size()) out.push_back(u'\ufffd');
  return true;
}

}  // namespace platform
