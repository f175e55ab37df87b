// abi/language_module.cpp: the language code a process starts with, the key rule of language
// modules and their loading.
#include "abi/language_module.h"

#include <iterator>

#include "platform/ascii.h"

namespace zv {
namespace {

// A key is at most this many characters of the code.
constexpr std::size_t kMaxKeyLength = 7;

// The table names' string ids, by DefaultItemType from 0: mail, appointment, contact, task,
// journal.
constexpr std::uint16_t kTableNameIds[] = {2005, 2001, 2002, 2004, 2003};

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

std::uint16_t TableNameIdOfItemType(std::int32_t nItemType) noexcept {
  if (nItemType < 0 || static_cast<std::size_t>(nItemType) >= std::size(kTableNameIds)) return 0;
  return kTableNameIds[nItemType];
}

std::string LanguageCodeOfProfile() {
  std::string code = platform::GetProfileString("intl", "sLanguage", "");
  if (code.size() > kMaxLanguageCodeLength) code.resize(kMaxLanguageCodeLength);
  return code;
}

std::string KeyOfLanguageCode(const char* pszCode) {
  std::string key;
  for (std::size_t i = 0; pszCode != nullptr && pszCode[i] != '\0' && i < kMaxKeyLength; ++i) {
    key += platform::ascii::ToLower(pszCode[i]);
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

bool IsUsableLanguageKey(const std::string& key) noexcept {
  if (key.empty()) return false;
  for (char c : key) {
    if (!IsKeyCharacter(c)) return false;
  }
  return true;
}

std::vector<std::string> FileNamesOfLanguageKey(const std::string& key) {
  if (!IsUsableLanguageKey(key)) return {};
  const std::string name = kLanguageModulePrefix + key;
  return {name + LanguageModuleSuffix(), name.substr(0, name.size() - 1) + LanguageModuleSuffix()};
}

platform::ModuleHandle LoadLanguageModule(const std::string& strDirectory, const std::string& key) {
  for (const std::string& name : FileNamesOfLanguageKey(key)) {
    platform::ModuleHandle module = platform::LoadModule(strDirectory + name);
    if (module == nullptr) continue;
    auto version =
        reinterpret_cast<VersionFunction>(platform::GetModuleFunction(module, kVersionSymbol));
    if (version != nullptr && version() == kResourceModuleVersion) return module;
    platform::FreeModule(module);
  }
  return nullptr;
}

}  // namespace zv
