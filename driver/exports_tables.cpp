// driver/exports_tables.cpp: table names, opening, closing and describing a table.
#include "driver/exports.h"

#include "driver/allocator.h"
#include "driver/capture.h"
#include "driver/data_file.h"

using zv::NotRead;
using zv::Result;

// =============================================================================================
// Tables
// =============================================================================================

ZV_API Result SQLFetchTableNameListVer19(NotRead, const zv::LogonRecord*, char**, std::uint16_t*,
                                         NotRead, std::int32_t*, const zv::TableNameRequest*,
                                         char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLFreeTableNameList(char** ppszNames, std::int32_t nCount, NotRead) {
  for (std::int32_t i = 0; i < nCount; ++i) {
    if (ppszNames[i] == nullptr) continue;
    zv::EngineFree(ppszNames[i]);
    ppszNames[i] = nullptr;
  }
  return zv::kResultOk;
}

ZV_API Result SQLOpenDataFileIfRecognizedVer19(COutlookConnection*, const zv::LogonRecord*,
                                               const char*, NotRead, NotRead, std::uint16_t*,
                                               CDataFile**, char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLCloseDataFile(COutlookConnection*, CDataFile**, char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLTermDataFileForReading(CDataFile* pDataFile, NotRead) {
  // Memo references handed out so far can no longer be resolved; the table stays open.
  if (pDataFile != nullptr) pDataFile->m_pMemoFile.reset();
  return zv::kResultOk;
}

ZV_API Result SQLFetchDataFileInfo(CDataFile*, NotRead, zv::DataFileInfo**, char*) {
  return zv::kResultFailed;
}

ZV_API Result SQLFreeDataFileInfo(zv::DataFileInfo** ppInfo, NotRead) {
  if (ppInfo == nullptr || *ppInfo == nullptr) return zv::kResultOk;
  zv::DataFileInfo* pInfo = *ppInfo;
  CSQLTable::FreeFieldDescriptions(pInfo->pFields, pInfo->nFields);
  zv::EngineFree(pInfo->pszTableName);
  zv::EngineFree(pInfo);
  *ppInfo = nullptr;
  return zv::kResultOk;
}

ZV_API Result SQLFetchDataFileIndexInfo(CDataFile*, NotRead, zv::IndexInfo**, NotRead) {
  return zv::kResultFailed;
}

ZV_API Result SQLFreeDataFileIndexInfo(zv::IndexInfo** ppInfo, NotRead) {
  if (ppInfo == nullptr || *ppInfo == nullptr) return zv::kResultOk;
  CSQLTable::FreeIndexDescriptions((*ppInfo)->pIndexes, (*ppInfo)->nIndexes);
  zv::EngineFree(*ppInfo);
  *ppInfo = nullptr;
  return zv::kResultOk;
}

