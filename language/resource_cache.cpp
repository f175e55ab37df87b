// language/resource_cache.cpp: the current language code, the cache of language resource
// modules, the current resource module and the string-table lookups that go through it.
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "abi/language_code_pages.h"
#include "abi/language_module.h"
#include "language/language.h"
#include "platform/exception.h"
#include "resources/resources.h"

namespace language {
namespace {

// Everything process-wide, behind one lock: lookups, loads and unloads never interleave, so
// concurrent callers load each module once and a lookup never reads a module being freed.
struct CLanguageState {
  // Not recursive: the helpers ending in Locked expect the caller to hold it, and code that holds
  // it must not call a public function here that takes it again.
  std::mutex m_lock;
  // Member order matters: m_nCodePage below is initialised from this string, so it must stay
  // declared after it.
  std::string m_strCode = zv::LanguageCodeOfProfile();
  // The code page of m_strCode, set with it: every text the engine gets is converted in it.
  std::atomic<unsigned> m_nCodePage{zv::CodePageOfLanguage(m_strCode.c_str())};
  // True between InitResourceCache and UnloadResourceModules; while false, no module is loaded or
  // handed out from the cache.
  bool m_bActive = false;
  platform::ModuleHandle m_ownModule = nullptr;
  std::map<std::string, platform::ModuleHandle> m_modules;  // key -> module (or m_ownModule)
  // Null means no language module is selected, and LookupModuleLocked then falls back to the
  // driver's own module.
  platform::ModuleHandle m_currentModule = nullptr;
};

// A function-local static is built on first call, so another static initialiser may come here
// before g_bStateAtLoad has run.
CLanguageState& State() {
  static CLanguageState s_state;
  return s_state;
}

// The code is read from the profile when the module loads, not at its first use.
[[maybe_unused]] const bool g_bStateAtLoad = (State(), true);

// Falls back to m_ownModule for an unusable key, an unknown directory or a failed load, so the
// result is null only if m_ownModule is.
platform::ModuleHandle LoadForKey(CLanguageState& state, const std::string& key) {
  if (!zv::IsUsableLanguageKey(key)) return state.m_ownModule;
  std::string directory = platform::DirectoryPrefixOf(platform::GetOwnModulePath());
  if (directory.empty()) return state.m_ownModule;
  platform::ModuleHandle module = zv::LoadLanguageModule(directory, key);
  return module != nullptr ? module : state.m_ownModule;
}

// Caches by key, not by code, so codes that give the same key share one module. Null while the
// cache is inactive.
platform::ModuleHandle GetResourceModuleLocked(CLanguageState& state, const char* pszCode) {
  if (!state.m_bActive) return nullptr;
  std::string key = zv::KeyOfLanguageCode(pszCode);
  auto found = state.m_modules.find(key);
  if (found != state.m_modules.end()) return found->second;
  platform::ModuleHandle module = LoadForKey(state, key);
  // The fallback is stored as well: a language whose module failed to load is not tried again
  // until UnloadResourceModules clears the map.
  state.m_modules.emplace(key, module);
  return module;
}

platform::ModuleHandle LookupModuleLocked(CLanguageState& state) {
  return state.m_currentModule != nullptr ? state.m_currentModule : platform::GetOwnModule();
}

}  // namespace

// =============================================================================================
// Language code
// =============================================================================================

std::string CurrentLanguageCode() {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  return state.m_strCode;
}

// Takes no lock, which is why the value is atomic; it can be read while another thread holds
// m_lock for a slow load.
unsigned CurrentCodePage() { return State().m_nCodePage.load(std::memory_order_relaxed); }

// Differs from SetLanguageCodeIfValid only in reporting a code that is too long; in that case
// nothing changes. Null and empty are accepted and select the profile's language.
bool SetLanguageCode(const char* pszCode) {
  if (pszCode != nullptr && std::strlen(pszCode) > zv::kMaxLanguageCodeLength) return false;
  SetLanguageCodeIfValid(pszCode);
  return true;
}

void SetLanguageCodeIfValid(const char* pszCode) {
  std::string code = pszCode != nullptr ? pszCode : "";
  if (code.size() > zv::kMaxLanguageCodeLength) return;
  // Comes after the length check, so that limit applies to the caller's code and not to the one
  // read from the profile.
  if (code.empty()) code = zv::LanguageCodeOfProfile();
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  state.m_strCode = code;
  state.m_nCodePage = zv::CodePageOfLanguage(code.c_str());
  // Calls the Locked variant because m_lock is already held; GetResourceModule would lock it
  // twice. While the cache is inactive only the code and its code page change.
  if (state.m_bActive) state.m_currentModule = GetResourceModuleLocked(state, code.c_str());
}

// =============================================================================================
// Resource cache
// =============================================================================================

void InitResourceCache(platform::ModuleHandle own) {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  state.m_ownModule = own;
  state.m_bActive = true;
}

bool IsResourceCacheActive() {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  return state.m_bActive;
}

platform::ModuleHandle GetResourceModule(const char* pszCode) {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  return GetResourceModuleLocked(state, pszCode);
}

void UnloadResourceModules() {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  // Makes a second unload harmless. The language code and code page survive an unload, and
  // InitResourceCache can activate the cache again.
  if (!state.m_bActive) return;
  state.m_bActive = false;
  for (const auto& entry : state.m_modules) {
    // Several keys may hold m_ownModule as their fallback; it was passed in by the caller, not
    // loaded here, so it must not be freed.
    if (entry.second != state.m_ownModule) platform::FreeModule(entry.second);
  }
  state.m_modules.clear();
  state.m_ownModule = nullptr;
  // The current module may be one just freed: lookups go back to the driver's own table.
  state.m_currentModule = nullptr;
}

platform::ModuleHandle CurrentResourceModule() {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  return state.m_currentModule;
}

// The module is not entered in m_modules, so the unload clears this pointer but does not free a
// module that came from elsewhere. Null sends lookups back to the driver's own module.
void SetCurrentResourceModule(platform::ModuleHandle module) {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  state.m_currentModule = module;
}

// =============================================================================================
// Lookups
// =============================================================================================

bool LoadResourceString(std::uint16_t nId, std::u16string& text) {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  // The lock is held through the read, so UnloadResourceModules cannot free the module halfway.
  return resources::LoadModuleString(LookupModuleLocked(state), nId, text);
}

std::string LoadEngineString(std::uint16_t nId) {
  std::u16string text;
  if (!LoadResourceString(nId, text)) return {};
  return ToEngineText(text);
}

// Throws only when the conversion fails; a missing string still gives an empty result, as in
// LoadEngineString.
std::string LoadEngineStringChecked(std::uint16_t nId) {
  std::u16string text;
  if (!LoadResourceString(nId, text)) return {};
  std::string out;
  // LoadResourceString has released the lock by now, so the conversion works on the local copy and
  // holds up no other lookup.
  if (!platform::ConvertFromUtf16(CurrentCodePage(), text, out)) {
    throw CException("String " + std::to_string(nId) +
                     " of the driver cannot be converted to the language's code page.");
  }
  return out;
}

// Ignores the selected language: it reads the driver's own module and touches no shared state, so
// it needs no lock.
std::string LoadOwnString(std::uint16_t nId) {
  std::u16string text;
  if (!resources::LoadModuleString(platform::GetOwnModule(), nId, text)) return {};
  return ToAnsiText(text);
}

bool LoadResourceBitmap(const std::string& name, std::vector<std::uint8_t>& bytes) {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  return resources::LoadModuleImage(LookupModuleLocked(state), resources::ImageKind::kBitmap, name,
                                    bytes);
}

bool LoadResourceIcon(std::uint16_t nId, std::vector<std::uint8_t>& bytes) {
  CLanguageState& state = State();
  std::lock_guard<std::mutex> guard(state.m_lock);
  // Images are looked up by name, so a numeric id is written as "#" and its decimal digits: 12
  // becomes "#12".
  return resources::LoadModuleImage(LookupModuleLocked(state), resources::ImageKind::kIcon,
                                    "#" + std::to_string(nId), bytes);
}

}  // namespace language
