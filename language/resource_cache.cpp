// language/resource_cache.cpp: the current language code, the cache of language resource
// modules, the current resource module and the string-table lookups that go through it.
#include <cstring>
#include <map>
#include <mutex>

#include "language/language.h"
#include "platform/exception.h"
#include "resources/module_abi.h"
#include "resources/resources.h"

namespace language {
namespace {

// The language code buffer holds 5 characters and a NUL.
constexpr std::size_t kMaxCodeLength = 5;
// A cache key is at most this many characters of the code.
constexpr std::size_t kMaxKeyLength = 7;

std::string CodeFromProfile() {
  std::string code = platform::GetProfileString("intl", "sLanguage", "");
  if (code.size() > kMaxCodeLength) code.resize(kMaxCodeLength);
  return code;
}

// Everything process-wide, behind one lock: lookups, loads and unloads never interleave, so
// concurrent callers load each module once and a lookup never reads a module being freed.
struct LanguageState {
  std::mutex lock;
  std::string strCode = CodeFromProfile();
  bool bActive = false;
  platform::ModuleHandle ownModule = nullptr;
  std::string strPrefix;
  std::map<std::string, platform::ModuleHandle> modules;  // key -> module (or ownModule)
  platform::ModuleHandle currentModule = nullptr;
};

LanguageState& State() {
  static LanguageState s_state;
  return s_state;
}

// The code is read from the profile when the module loads, not at its first use.
[[maybe_unused]] const bool g_bStateAtLoad = (State(), true);

bool IsKeyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

std::string KeyOf(const char* pszCode) {
  std::string key;
  for (std::size_t i = 0; pszCode != nullptr && pszCode[i] != '\0' && i < kMaxKeyLength; ++i) {
    char c = pszCode[i];
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// A module that loaded is kept only when it answers the version of this driver's string ids.
platform::ModuleHandle TryLoad(const std::string& path) {
  platform::ModuleHandle module = platform::LoadModule(path);
  if (module == nullptr) return nullptr;
  auto version = reinterpret_cast<resources::VersionFunction>(
      platform::GetModuleFunction(module, resources::kVersionSymbol));
  if (version == nullptr || version() != resources::kResourceModuleVersion) {
    platform::FreeModule(module);
    return nullptr;
  }
  return module;
}

platform::ModuleHandle LoadForKey(LanguageState& state, const std::string& key) {
  if (key.empty()) return state.ownModule;
  // The key becomes part of a file name: only plain characters may, so no code can name a file
  // outside the driver's directory.
  for (char c : key) {
    if (!IsKeyCharacter(c)) return state.ownModule;
  }
  std::string directory = resources::DirectoryOf(platform::GetOwnModulePath());
  if (directory.empty()) return state.ownModule;
  std::string name = state.strPrefix + key;
  if (platform::ModuleHandle module = TryLoad(directory + name + resources::ModuleFileSuffix())) {
    return module;
  }
  // "deu" falls back to "de": a region-specific code may use the language's module.
  name.pop_back();
  if (platform::ModuleHandle module = TryLoad(directory + name + resources::ModuleFileSuffix())) {
    return module;
  }
  return state.ownModule;
}

platform::ModuleHandle GetResourceModuleLocked(LanguageState& state, const char* pszCode) {
  if (!state.bActive) return nullptr;
  std::string key = KeyOf(pszCode);
  auto found = state.modules.find(key);
  if (found != state.modules.end()) return found->second;
  platform::ModuleHandle module = LoadForKey(state, key);
  state.modules.emplace(key, module);
  return module;
}

platform::ModuleHandle LookupModuleLocked(LanguageState& state) {
  return state.currentModule != nullptr ? state.currentModule : platform::GetOwnModule();
}

}  // namespace

// =============================================================================================
// Language code
// =============================================================================================

std::string CurrentLanguageCode() {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.strCode;
}

bool SetLanguageCode(const char* pszCode) {
  if (pszCode != nullptr && std::strlen(pszCode) > kMaxCodeLength) return false;
  SetLanguageCodeIfValid(pszCode);
  return true;
}

void SetLanguageCodeIfValid(const char* pszCode) {
  std::string code = pszCode != nullptr ? pszCode : "";
  if (code.size() > kMaxCodeLength) return;
  if (code.empty()) code = CodeFromProfile();
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.strCode = code;
  if (state.bActive) state.currentModule = GetResourceModuleLocked(state, code.c_str());
}

// =============================================================================================
// Resource cache
// =============================================================================================

void InitResourceCache(platform::ModuleHandle own, const char* pszPrefix) {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.ownModule = own;
  state.strPrefix = pszPrefix != nullptr ? pszPrefix : "";
  state.bActive = true;
}

bool IsResourceCacheActive() {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.bActive;
}

platform::ModuleHandle GetResourceModule(const char* pszCode) {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return GetResourceModuleLocked(state, pszCode);
}

void UnloadResourceModules() {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (!state.bActive) return;
  state.bActive = false;
  for (const auto& entry : state.modules) {
    if (entry.second != state.ownModule) platform::FreeModule(entry.second);
  }
  state.modules.clear();
  state.ownModule = nullptr;
  // The current module may be one just freed: lookups go back to the driver's own table.
  state.currentModule = nullptr;
}

platform::ModuleHandle CurrentResourceModule() {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.currentModule;
}

void SetCurrentResourceModule(platform::ModuleHandle module) {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  state.currentModule = module;
}

// =============================================================================================
// Lookups
// =============================================================================================

bool LoadResourceString(std::uint16_t nId, std::u16string& text) {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return resources::LoadModuleString(LookupModuleLocked(state), nId, text);
}

std::string LoadEngineString(std::uint16_t nId) {
  std::u16string text;
  if (!LoadResourceString(nId, text)) return {};
  return ToEngineText(text);
}

std::string LoadEngineStringChecked(std::uint16_t nId) {
  std::u16string text;
  if (!LoadResourceString(nId, text)) return {};
  std::string out;
  if (!platform::ConvertFromUtf16(CurrentCodePage(), text, out)) {
    throw CException("String " + std::to_string(nId) +
                     " of the driver cannot be converted to the language's code page.");
  }
  return out;
}

std::string LoadOwnString(std::uint16_t nId) {
  std::u16string text;
  if (!resources::LoadModuleString(platform::GetOwnModule(), nId, text)) return {};
  return ToAnsiText(text);
}

bool LoadResourceBitmap(const std::string& name, std::vector<std::uint8_t>& bytes) {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return resources::LoadModuleImage(LookupModuleLocked(state), resources::ImageKind::kBitmap, name,
                                    bytes);
}

bool LoadResourceIcon(std::uint16_t nId, std::vector<std::uint8_t>& bytes) {
  LanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return resources::LoadModuleImage(LookupModuleLocked(state), resources::ImageKind::kIcon,
                                    "#" + std::to_string(nId), bytes);
}

}  // namespace language
