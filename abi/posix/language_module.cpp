// abi/posix/language_module.cpp: POSIX only. A language module's file suffix, and its strings
// through the look-up it exports.
#include "abi/language_module.h"

namespace zv {

const char* LanguageModuleSuffix() noexcept { return ".so"; }

bool ReadLanguageModuleString(platform::ModuleHandle module, std::uint16_t nId,
                              std::u16string& text) {
  text.clear();
  if (module == nullptr) return false;
  auto find = reinterpret_cast<StringFunction>(platform::GetModuleFunction(module, kStringSymbol));
  if (find == nullptr) return false;
  const char16_t* pszText = nullptr;
  unsigned nLength = 0;
  if (find(nId, &pszText, &nLength) == 0 || pszText == nullptr) return false;
  text.assign(pszText, nLength);
  return true;
}

}  // namespace zv
