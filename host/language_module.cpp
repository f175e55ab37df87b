// host/language_module.cpp: the driver's language on the engine's side, from the language module
// or a copy of the driver's own string table.
#include "host/language_module.h"

#include "abi/language_code_pages.h"
#include "abi/language_module.h"

namespace host {
namespace detail {
// The driver's own table (generated from resources/strings.txt into the command).
int OwnResourceString(unsigned nId, const char16_t** ppText, unsigned* pnLength);
}  // namespace detail

CLanguageModule::CLanguageModule(const std::string& strDirectory, const std::string& strCode)
    : m_strCode(strCode.empty() || strCode.size() > zv::kMaxLanguageCodeLength
                    ? zv::LanguageCodeOfProfile()
                    : strCode),
      m_module(zv::LoadLanguageModule(strDirectory, zv::KeyOfLanguageCode(m_strCode.c_str()))) {}

CLanguageModule::~CLanguageModule() {
  if (m_module != nullptr) platform::FreeModule(m_module);
}

unsigned CLanguageModule::CodePage() const { return zv::CodePageOfLanguage(m_strCode.c_str()); }

std::string CLanguageModule::EngineString(std::uint16_t nId) const {
  std::u16string text;
  if (m_module != nullptr) {
    if (!zv::ReadLanguageModuleString(m_module, nId, text)) return {};
  } else {
    const char16_t* pszText = nullptr;
    unsigned nLength = 0;
    if (detail::OwnResourceString(nId, &pszText, &nLength) == 0 || pszText == nullptr) return {};
    text.assign(pszText, nLength);
  }
  std::string out;
  if (!platform::ConvertFromUtf16(CodePage(), text, out)) return {};
  return out;
}

}  // namespace host
