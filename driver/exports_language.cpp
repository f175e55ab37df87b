// driver/exports_language.cpp: initialisation, language, database name and bitmap exports.
#include "driver/exports.h"

#include "abi/allocator.h"
#include "driver/capture.h"
#include "driver/data_file.h"
#include "driver/module_state.h"
#include "language/language.h"
#include "platform/platform.h"

using zv::NotRead;
using zv::Result;

namespace {

// The database name is string 2000; the engine receives the base name of the bitmaps
// "OUTLOOKS", "OUTLOOKU" and "OUTLOOKX".
constexpr std::uint16_t kDatabaseNameId = 2000;
constexpr const char* kBitmapBaseName = "OUTLOOK";

// Activates the resource cache and selects the module of the current language code.
void SetUpResources() {
  language::InitResourceCache(platform::GetOwnModule());
  language::SetCurrentResourceModule(
      language::GetResourceModule(language::CurrentLanguageCode().c_str()));
}

}  // namespace

// =============================================================================================
// Initialisation and language
// =============================================================================================

ZV_API Result SQLInitPhysicalDatabase(NotRead) {
  return zv::GuardExport([]() -> Result {
    SetUpResources();
    zv::SetLoadedByInit(true);
    // An id without text gives an empty name; only a failed allocation fails the call, and the
    // selected module stays selected.
    std::u16string name;
    if (!language::LoadResourceString(kDatabaseNameId, name)) name.clear();
    if (!zv::PrepareDatabaseName(language::ToAnsiText(name))) {
      zv::MarkInitialisationFailed();
      return zv::kResultFailed;
    }
    return zv::kResultOk;
  });
}

ZV_API Result SQLTermPhysicalDatabase(NotRead) {
  return zv::GuardExport([]() -> Result {
    if (zv::IsLoadedByInit()) language::UnloadResourceModules();
    zv::FreeDatabaseName();
    return zv::kResultOk;
  });
}

ZV_API Result SetPLangCode(const char* pszCode) {
  return zv::GuardExport([pszCode]() -> Result {
    // A code longer than 5 characters is ignored without an error.
    language::SetLanguageCodeIfValid(pszCode);
    return zv::kResultOk;
  });
}

ZV_API Result SQLFetchDatabasebitmap(void** ppModule, char** ppszName, NotRead) {
  return zv::GuardExport([ppModule, ppszName]() -> Result {
    if (ppModule == nullptr || ppszName == nullptr) return zv::kResultBadArgument;
    if (language::CurrentResourceModule() == nullptr) {
      SetUpResources();
      zv::SetLoadedByInit(false);
    }
    *ppModule = language::CurrentResourceModule();
    *ppszName = zv::EngineCopyText(kBitmapBaseName);
    // Without the name the engine has nothing to look up: say so rather than answer success.
    return *ppszName != nullptr ? zv::kResultOk : zv::kResultFailed;
  });
}

ZV_API Result SQLFreeDatabasebitmap(char** ppszName, NotRead) {
  if (ppszName == nullptr) return zv::kResultBadArgument;
  return zv::GuardExport([ppszName]() -> Result {
    if (!zv::IsLoadedByInit()) language::UnloadResourceModules();
    zv::EngineFree(*ppszName);
    *ppszName = nullptr;
    return zv::kResultOk;
  });
}

ZV_API Result SQLFetchDatabaseNameVer17(char** ppszNames, NotRead, std::uint16_t* pnCount, NotRead,
                                        NotRead) {
  return zv::GuardExport([ppszNames, pnCount]() -> Result {
    if (ppszNames == nullptr || pnCount == nullptr) return zv::kResultBadArgument;
    *pnCount = 0;
    // Before a successful initialisation there is no name to hand out.
    std::string name;
    if (!zv::GetDatabaseName(name)) return zv::kResultFailed;
    ppszNames[0] = zv::EngineCopyText(name);
    if (ppszNames[0] == nullptr) return zv::kResultFailed;
    *pnCount = 1;
    return zv::kResultOk;
  });
}

ZV_API Result SQLFreeDatabaseNameVer17(char** ppszNames, std::uint16_t nCount, NotRead) {
  return zv::GuardExport([ppszNames, nCount]() -> Result {
    if (ppszNames == nullptr) return zv::kResultBadArgument;
    for (std::uint16_t i = 0; i < nCount; ++i) {
      zv::EngineFree(ppszNames[i]);
      ppszNames[i] = nullptr;
    }
    return zv::kResultOk;
  });
}
