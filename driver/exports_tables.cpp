// driver/exports_tables.cpp: table names, opening, closing and describing a table.
#include "driver/exports.h"

#include "abi/allocator.h"
#include "driver/capture.h"
#include "driver/connection.h"
#include "driver/data_file.h"
#include "driver/table_names.h"
#include "itemtables/table_factory.h"
#include "language/language.h"
#include "outlook/session.h"
#include "platform/platform.h"

using itemtables::MakeTableForTypeName;
using tablemodel::COutlookTable;
using tablemodel::CSQLTable;
using zv::NotRead;
using zv::Result;

// =============================================================================================
// Tables
// =============================================================================================

ZV_API Result SQLFetchTableNameListVer19(NotRead, const zv::LogonRecord* pLogon, char** ppszNames,
                                         std::uint16_t* pbReturned, NotRead, std::int32_t* pnCount,
                                         const zv::TableNameRequest* pRequest, char*) {
  // Offers at most one table name, the one derived from the logon record's location, since one
  // connection stands for one folder.
  if (pLogon == nullptr || ppszNames == nullptr || pbReturned == nullptr || pnCount == nullptr ||
      pRequest == nullptr)
    return zv::kResultBadArgument;
  platform::CScopedWaitCursor cursor;
  *pnCount = 0;
  return zv::GuardExport([&] {
    // A request that wants no names, like a name that misses the pattern below, is a success with
    // count 0. An empty pattern lets the name through.
    if (pRequest->bWanted == 0) return zv::kResultOk;
    std::string name = zv::TableNameOfLocation(pLogon->szLocation, sizeof pLogon->szLocation);
    // Read within the pattern's field, as the logon record's texts are: a pattern that fills it
    // without a NUL ends at the field's end.
    std::string pattern = zv::FieldText(pRequest->szPattern, sizeof pRequest->szPattern);
    if (!pattern.empty() && !zv::MatchesNamePattern(name, pattern)) return zv::kResultOk;
    // The copy comes from the engine's allocator because it outlives this call;
    // SQLFreeTableNameList gives it back. The count becomes 1 only once the copy exists.
    ppszNames[0] = zv::EngineCopyText(name);
    if (ppszNames[0] == nullptr) return zv::kResultFailed;
    *pbReturned = 1;
    *pnCount = 1;
    return zv::kResultOk;
  });
}

ZV_API Result SQLFreeTableNameList(char** ppszNames, std::int32_t nCount, NotRead) {
  if (ppszNames == nullptr) return zv::kResultBadArgument;
  // Frees the texts but not the array itself. Each freed entry is set to null, so a second call on
  // the same array skips it, and a count of 0 or less frees nothing.
  for (std::int32_t i = 0; i < nCount; ++i) {
    if (ppszNames[i] == nullptr) continue;
    zv::EngineFree(ppszNames[i]);
    ppszNames[i] = nullptr;
  }
  return zv::kResultOk;
}

// Opens the folder in steps: make the table from the record's item type, create and link a data
// file, resolve the location, open the folder, build the fields. A failure before the link or in
// BuildFields leaves a null handle. A failure to resolve or open leaves a live handle without a
// table, which the engine still has to close.
ZV_API Result SQLOpenDataFileIfRecognizedVer19(COutlookConnection* pConnection,
                                               const zv::LogonRecord* pLogon,
                                               const char* pszTableName, NotRead, NotRead,
                                               std::uint16_t* pbRecognised, CDataFile** ppDataFile,
                                               char* pszError) {
  // The null connection a failed logon hands back has no session to open a folder in.
  if (pConnection == nullptr || pLogon == nullptr || pbRecognised == nullptr ||
      ppDataFile == nullptr)
    return zv::kResultBadArgument;
  *pbRecognised = 0;
  platform::CScopedWaitCursor cursor;
  // Owns the table until it moves into the data file, so an early exit destroys it.
  std::unique_ptr<COutlookTable> pTable;
  CDataFile* pDataFile = nullptr;

  // Nothing of this call stays behind; the handle is null.
  auto DiscardDataFile = [&]() {
    // Unlinked before it is destroyed, so the connection never holds a pointer to a freed data
    // file.
    if (pDataFile != nullptr) {
      pConnection->UnlinkDataFile(pDataFile);
      zv::DestroyDataFile(pDataFile);
    }
    *ppDataFile = nullptr;
    return zv::kResultFailed;
  };
  // The data file stays with the connection, without a table, until it is closed or logged off.
  auto KeepDataFileWithoutTable = [&]() {
    pTable.reset();
    // The buffer's first byte picks the result: with a text the engine is told to show a message,
    // without one it gets the bad-argument code.
    return (pszError != nullptr && pszError[0] != '\0') ? zv::kResultMessage
                                                        : zv::kResultBadArgument;
  };

  Result r = zv::CaptureExceptions(pszError, [&]() -> Result {
    std::u16string typeName =
        language::FromEngineText(zv::FieldText(pLogon->szItemType, sizeof pLogon->szItemType));
    // The item type stored at logon picks the table class; pszTableName is only passed on to
    // OpenFolder.
    pTable = MakeTableForTypeName(typeName);
    pDataFile = zv::CreateDataFile();
    *ppDataFile = pDataFile;
    if (pTable == nullptr || pDataFile == nullptr) return DiscardDataFile();
    if (!pConnection->LinkDataFile(pDataFile)) return DiscardDataFile();
    // Emptied so that KeepDataFileWithoutTable does not take an old text in the buffer for the
    // reason of this failure.
    if (pszError != nullptr) pszError[0] = '\0';

    std::string entryId, storeId;
    std::string location = zv::FieldText(pLogon->szLocation, sizeof pLogon->szLocation);
    if (!outlook::ResolveFolder(pConnection->NameSpace(), location, entryId, storeId, pszError))
      return KeepDataFileWithoutTable();
    // The folder's own open captures its errors: their text, and the data file stays.
    bool bOpened = false;
    // This inner capture turns an exception from OpenFolder into rOpen, so it takes the same way
    // out as a plain false.
    Result rOpen = zv::CaptureExceptions(pszError, [&] {
      bOpened = pTable->OpenFolder(pConnection->NameSpace(), entryId, storeId,
                                   pszTableName != nullptr ? pszTableName : "");
      return zv::kResultOk;
    });
    if (rOpen != zv::kResultOk || !bOpened) return KeepDataFileWithoutTable();
    if (!pTable->BuildFields()) return DiscardDataFile();
    // From here the data file owns the table. A null m_pTable is how the other exports recognise a
    // data file that did not open.
    pDataFile->m_pTable = std::move(pTable);
    *pbRecognised = 1;
    return zv::kResultOk;
  });
  // An exception anywhere else: its text is in the buffer; the data file, if made, stays.
  if (r == zv::kResultMessage && pDataFile != nullptr && pDataFile->m_pTable == nullptr) {
    // A data file the connection does not hold would have no owner at log-off, so it is destroyed.
    // A failure already handled by KeepDataFileWithoutTable passes here again and gets the same
    // answer, as its text is still in the buffer.
    if (!pConnection->HoldsDataFile(pDataFile)) return DiscardDataFile();
    return KeepDataFileWithoutTable();
  }
  // The exception came before a data file existed, so the engine's variable may still hold an old
  // value.
  if (r == zv::kResultMessage && pDataFile == nullptr) *ppDataFile = nullptr;
  return r;
}

ZV_API Result SQLCloseDataFile(COutlookConnection* pConnection, CDataFile** ppDataFile,
                               char* pszError) {
  if (ppDataFile == nullptr) return zv::kResultBadArgument;
  // Closing sets the handle to null, so closing it again is a success that does nothing.
  if (*ppDataFile == nullptr) return zv::kResultOk;
  return zv::CaptureExceptions(pszError, [&] {
    CDataFile* pDataFile = *ppDataFile;
    // The link goes first, while the pointer is still valid. Without a connection the data file is
    // just destroyed.
    if (pConnection != nullptr) pConnection->UnlinkDataFile(pDataFile);
    zv::DestroyDataFile(pDataFile);
    *ppDataFile = nullptr;
    return zv::kResultOk;
  });
}

ZV_API Result SQLTermDataFileForReading(CDataFile* pDataFile, NotRead) {
  // Memo references handed out so far can no longer be resolved; the table stays open.
  if (pDataFile != nullptr) pDataFile->m_pMemoFile.reset();
  return zv::kResultOk;
}

ZV_API Result SQLFetchDataFileInfo(CDataFile* pDataFile, NotRead, zv::DataFileInfo** ppInfo,
                                   char* pszError) {
  if (pDataFile == nullptr || ppInfo == nullptr) return zv::kResultBadArgument;
  platform::CScopedWaitCursor cursor;
  *ppInfo = nullptr;
  if (pDataFile->m_pTable == nullptr) return zv::kResultFailed;
  // Declared outside the lambda so that the clean-up below can still reach the array when the
  // lambda fails or throws.
  zv::FieldDescription* pFields = nullptr;
  std::uint16_t nFields = 0;
  Result r = zv::CaptureExceptions(pszError, [&] {
    const CSQLTable& table = *pDataFile->m_pTable;
    if (table.DescribeFields(&pFields, &nFields) != zv::kResultOk) return zv::kResultFailed;
    auto* pInfo = static_cast<zv::DataFileInfo*>(zv::EngineAllocZeroed(sizeof(zv::DataFileInfo)));
    if (pInfo == nullptr) return zv::kResultFailed;
    *ppInfo = pInfo;
    pInfo->nOne = 1;
    pInfo->nFields = nFields;
    pInfo->pFields = pFields;
    pFields = nullptr;  // the record owns them now
    // If this copy fails, the record is already in *ppInfo and owns the fields, so
    // SQLFreeDataFileInfo releases both.
    pInfo->pszTableName = zv::EngineCopyText(table.GetName());
    if (pInfo->pszTableName == nullptr) return zv::kResultFailed;
    return zv::kResultOk;
  });
  if (r != zv::kResultOk) {
    // Frees the array only if the record never took it over; after the hand-over pFields is null
    // and the record's own release does it. No field array is freed twice.
    CSQLTable::FreeFieldDescriptions(pFields, nFields);
    SQLFreeDataFileInfo(ppInfo, 0);
  }
  return r;
}

ZV_API Result SQLFreeDataFileInfo(zv::DataFileInfo** ppInfo, NotRead) {
  if (ppInfo == nullptr) return zv::kResultBadArgument;
  if (*ppInfo == nullptr) return zv::kResultOk;
  zv::DataFileInfo* pInfo = *ppInfo;
  // The array goes before the record, which holds its pointer and count.
  CSQLTable::FreeFieldDescriptions(pInfo->pFields, pInfo->nFields);
  zv::EngineFree(pInfo->pszTableName);
  zv::EngineFree(pInfo);
  *ppInfo = nullptr;
  return zv::kResultOk;
}

ZV_API Result SQLFetchDataFileIndexInfo(CDataFile* pDataFile, NotRead, zv::IndexInfo** ppInfo,
                                        NotRead) {
  if (pDataFile == nullptr || ppInfo == nullptr) return zv::kResultBadArgument;
  platform::CScopedWaitCursor cursor;
  return zv::GuardExport([&] {
    // Zeroed memory gives the count 0 and null array that a failed call leaves behind.
    auto* pInfo = static_cast<zv::IndexInfo*>(zv::EngineAllocZeroed(sizeof(zv::IndexInfo)));
    *ppInfo = pInfo;
    if (pInfo == nullptr) return zv::kResultFailed;
    // The empty record stays in *ppInfo despite the failure, and SQLFreeDataFileIndexInfo releases
    // it.
    if (pDataFile->m_pTable == nullptr) return zv::kResultFailed;
    // On failure the record stays allocated with count 0 and a null array.
    return pDataFile->m_pTable->DescribeIndexes(pInfo);
  });
}

ZV_API Result SQLFreeDataFileIndexInfo(zv::IndexInfo** ppInfo, NotRead) {
  if (ppInfo == nullptr) return zv::kResultBadArgument;
  if (*ppInfo == nullptr) return zv::kResultOk;
  // The index array is freed first, as its pointer and count are read from the record.
  CSQLTable::FreeIndexDescriptions((*ppInfo)->pIndexes, (*ppInfo)->nIndexes);
  zv::EngineFree(*ppInfo);
  *ppInfo = nullptr;
  return zv::kResultOk;
}
