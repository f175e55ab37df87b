// driver/exports_language.cpp: initialisation, language, database name and bitmap exports.
#include "driver/exports.h"

#include "driver/allocator.h"
#include "driver/capture.h"
#include "driver/data_file.h"

using zv::NotRead;
using zv::Result;

// =============================================================================================
// Initialisation and language (built with the language resources)
// =============================================================================================

ZV_API Result SQLInitPhysicalDatabase(NotRead) { return zv::kResultFailed; }

ZV_API Result SQLTermPhysicalDatabase(NotRead) { return zv::kResultFailed; }

ZV_API Result SetPLangCode(const char*) { return zv::kResultFailed; }

ZV_API Result SQLFetchDatabasebitmap(void**, char**, NotRead) { return zv::kResultFailed; }

ZV_API Result SQLFreeDatabasebitmap(char**, NotRead) { return zv::kResultFailed; }

ZV_API Result SQLFetchDatabaseNameVer17(char**, NotRead, std::uint16_t*, NotRead, NotRead) {
  return zv::kResultFailed;
}

ZV_API Result SQLFreeDatabaseNameVer17(char** ppszNames, std::uint16_t nCount, NotRead) {
  for (std::uint16_t i = 0; i < nCount; ++i) {
    zv::EngineFree(ppszNames[i]);
    ppszNames[i] = nullptr;
  }
  return zv::kResultOk;
}

