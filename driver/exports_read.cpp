// driver/exports_read.cpp: the query set-up, reading records and key lookups.
#include <cstring>

#include "driver/capture.h"
#include "driver/data_file.h"
#include "driver/exports.h"
#include "driver/reader.h"
#include "platform/platform.h"

using zv::NotRead;
using zv::Result;

// Prepares a query over the engine's data files, then reads records one after another or finds
// them by key. The read and lookup calls each work on one CDataFile and pass four caller buffers
// on as CRecordBuffers, for the flat record, the key and their null flags. Arguments are checked
// and output flags cleared first. The work then runs inside GuardExport or CaptureExceptions, so
// that a failure reaches the engine as a result code.
ZV_API Result SQLBuildAndExecSQLQueryVer110(NotRead, NotRead, CDataFile** ppFiles,
                                            zv::DataFileInfo** ppInfos, NotRead,
                                            zv::IndexInfo** ppIndexInfos, std::uint16_t nFiles,
                                            NotRead, NotRead, NotRead, NotRead, NotRead,
                                            std::uint16_t bDoNothing, void* pBlock36,
                                            void* pBlock34, NotRead) {
  platform::CScopedWaitCursor cursor;
  // Answers before the arrays are checked, so a call with this flag may pass null arrays, and both
  // blocks keep their content.
  if (bDoNothing != 0) return zv::kResultOk;
  // With nFiles 0 null arrays are accepted. ppIndexInfos is not checked here but handed on as it
  // came.
  if (nFiles != 0 && (ppFiles == nullptr || ppInfos == nullptr)) return zv::kResultBadArgument;
  Result r = zv::GuardExport([&] { return zv::SetUpQuery(ppFiles, ppInfos, ppIndexInfos, nFiles); });
  // Both blocks are cleared whatever SetUpQuery answered; r keeps its result until then.
  if (pBlock36 != nullptr) std::memset(pBlock36, 0, zv::kQueryBlock36Size);
  if (pBlock34 != nullptr) std::memset(pBlock34, 0, zv::kQueryBlock34Size);
  return r;
}

ZV_API Result SQLReadNextRecurringRecord(NotRead, CDataFile* pDataFile, void* pFlat,
                                         std::uint16_t* pFlatNulls, void* pKey,
                                         std::uint16_t* pKeyNulls, std::uint16_t* pbRead,
                                         std::uint32_t* pnSkipped, char* pszError) {
  // Both outputs are written on the next lines, so they are checked before anything else.
  if (pbRead == nullptr || pnSkipped == nullptr) return zv::kResultBadArgument;
  *pbRead = 0;
  *pnSkipped = 0;
  zv::CRecordBuffers buffers{pFlat, pFlatNulls, pKey, pKeyNulls};
  // Without a data file, or without the buffers its selection is written to, there is nothing
  // to read into: no end of the data either.
  if (pDataFile == nullptr || !zv::BuffersFit(*pDataFile, buffers)) return zv::kResultBadArgument;
  // The flags are the engine's own variables: after an error they keep what was set so far.
  return zv::CaptureExceptions(
      pszError, [&] { return zv::ReadNextRecord(*pDataFile, buffers, *pbRead, *pnSkipped); });
}

ZV_API Result SQLReadFlatRecord(NotRead, CDataFile* pDataFile, void* pFlat,
                                std::uint16_t* pFlatNulls, void* pKey, std::uint16_t* pKeyNulls,
                                std::uint16_t* pbRead, char* pszError) {
  std::uint32_t nSkipped = 0;  // counted and dropped: this call has no place for it
  // The local counter meets the other call's demand for a non-null pnSkipped. A null pbRead or
  // unfit buffers are refused there, with the same result codes.
  return SQLReadNextRecurringRecord(0, pDataFile, pFlat, pFlatNulls, pKey, pKeyNulls, pbRead,
                                    &nSkipped, pszError);
}

ZV_API Result SQLLookupMatchingRecurringRecord(NotRead, CDataFile* pDataFile,
                                               const void* pKeyValue,
                                               const std::uint16_t* pbKeyNull, NotRead,
                                               std::uint16_t bRestart, void* pFlat,
                                               std::uint16_t* pFlatNulls, void* pKey,
                                               std::uint16_t* pKeyNulls, std::uint16_t* pbFound,
                                               char* pszError) {
  if (pbFound == nullptr) return zv::kResultBadArgument;
  *pbFound = 0;
  zv::CRecordBuffers buffers{pFlat, pFlatNulls, pKey, pKeyNulls};
  // A null key is never compared, so it needs no value.
  const bool bNullKey = pbKeyNull != nullptr && *pbKeyNull != 0;
  // With *pbKeyNull at 1 a null pKeyValue passes. With pbKeyNull null, or pointing to 0, the value
  // is required.
  if (pDataFile == nullptr || (pKeyValue == nullptr && !bNullKey) ||
      !zv::BuffersFit(*pDataFile, buffers))
    return zv::kResultBadArgument;
  return zv::CaptureExceptions(pszError, [&] {
    // pbFound goes in by reference, so it stays 0 unless the lookup sets it. Any nonzero bRestart
    // counts as true.
    return zv::LookupMatchingRecord(*pDataFile, pKeyValue, pbKeyNull, bRestart != 0, buffers,
                                    *pbFound);
  });
}

ZV_API Result SQLNRecurringRecordsToRead(CDataFile* pDataFile, std::int32_t* pnCount, NotRead) {
  if (pnCount == nullptr) return zv::kResultBadArgument;
  // A missing data file or table counts as 0 records with an OK result, not as an error.
  return zv::GuardExport([&] {
    *pnCount = (pDataFile != nullptr && pDataFile->m_pTable != nullptr)
                   ? pDataFile->m_pTable->RecurringRecordCount()
                   : 0;
    return zv::kResultOk;
  });
}
