// host/language_module.h: the driver's language as the engine's side reads it: the language
// code, the language module the driver would choose beside the command (abi/language_module.h)
// and the texts the driver would hand out in that language.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace host {

class CLanguageModule {
 public:
  // The language `strCode` as SetPLangCode makes it the driver's, after the driver started with
  // the profile's: a code longer than the engine's 5 characters is ignored and an empty one is
  // the profile's. Its module comes from `strDirectory` (with its trailing separator); without
  // one the driver's own texts answer.
  CLanguageModule(const std::string& strDirectory, const std::string& strCode);
  ~CLanguageModule();
  CLanguageModule(const CLanguageModule&) = delete;
  CLanguageModule& operator=(const CLanguageModule&) = delete;

  // The code page of the driver's texts in this language (0: the system's ANSI code page).
  unsigned CodePage() const;
  // String `nId` in that code page, as the driver hands it to the engine: the module's text, or
  // the driver's own where no module answers; empty when the id has no text there or the text
  // cannot be converted.
  std::string EngineString(std::uint16_t nId) const;

 private:
  std::string m_strCode;
  platform::ModuleHandle m_module = nullptr;
};

}  // namespace host
