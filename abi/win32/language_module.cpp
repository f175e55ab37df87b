// abi/win32/language_module.cpp: Win32 only. A language module's file suffix, and its strings
// from its STRINGTABLE.
#include "abi/language_module.h"
#include "platform/win32/win32.h"

namespace zv {

const char* LanguageModuleSuffix() noexcept { return ".dll"; }

bool ReadLanguageModuleString(platform::ModuleHandle module, std::uint16_t nId,
                              std::u16string& text) {
  text.clear();
  if (module == nullptr) return false;
  // With a buffer size of 0, LoadStringW hands back a pointer into the resource itself, so a
  // text of any length is read whole.
  const wchar_t* pszText = nullptr;
  int nLength =
      ::LoadStringW(reinterpret_cast<HMODULE>(module), nId, reinterpret_cast<LPWSTR>(&pszText), 0);
  if (nLength <= 0 || pszText == nullptr) return false;
  text.assign(reinterpret_cast<const char16_t*>(pszText), static_cast<std::size_t>(nLength));
  return true;
}

}  // namespace zv
