// platform/win32/code_page.cpp: Win32 only. Code-page conversion through WideCharToMultiByte and
// MultiByteToWideChar, each asked for the size first and then run.
#include "platform/platform.h"
#include "platform/win32/win32.h"

namespace platform {
namespace {

constexpr unsigned kUtf8 = 65001;

unsigned Resolve(unsigned nCodePage) { return nCodePage == 0 ? GetAnsiCodePage() : nCodePage; }

}  // namespace

unsigned GetAnsiCodePage() noexcept { return ::GetACP(); }

bool ConvertFromUtf16(unsigned nCodePage, const std::u16string& text, std::string& out) {
  out.clear();
  unsigned nResolved = Resolve(nCodePage);
  if (!::IsValidCodePage(nResolved)) return false;
  if (text.empty()) return true;
  if (detail::ShouldFailOsCall()) return false;
  // No best-fit mapping: a character the code page lacks becomes the default character rather
  // than a look-alike, as on the POSIX side. UTF-8 takes no flags (lone surrogates become U+FFFD).
  DWORD nFlags = nResolved == kUtf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const wchar_t* pText = reinterpret_cast<const wchar_t*>(text.data());
  int nLength = static_cast<int>(text.size());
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
  int nLength = static_cast<int>(text.size());
  int nUnits = ::MultiByteToWideChar(nResolved, 0, text.data(), nLength, nullptr, 0);
  if (nUnits <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(nUnits), L'\0');
  int nWritten = ::MultiByteToWideChar(nResolved, 0, text.data(), nLength, &wide[0], nUnits);
  if (nWritten != nUnits) return false;
  out.assign(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
  return true;
}

}  // namespace platform
