// driver/reader.cpp: the query set-up and the read loops shared by the three read exports.
#include "driver/reader.h"

#include "driver/capture.h"
#include "platform/exception.h"
#include "tablemodel/conversions.h"

namespace zv {

using tablemodel::CFieldSelection;
using tablemodel::CSQLField;
using tablemodel::CSQLFieldValue;
using tablemodel::CSQLRecord;
using tablemodel::CSQLTable;

namespace {

// A read after a query set-up that failed for a stated cause fails with that cause.
void ThrowIfQueryFailed(const CDataFile& file) {
  if (!file.m_strQueryError.empty()) throw CException(file.m_strQueryError);
}

}  // namespace

Result SetUpQuery(CDataFile** ppFiles, DataFileInfo** ppInfos, IndexInfo** ppIndexInfos,
                  std::uint16_t nFiles) {
  for (std::uint16_t i = 0; i < nFiles; ++i)
    if (ppFiles[i] != nullptr) ppFiles[i]->m_pMemoFile.reset();

  for (std::uint16_t i = 0; i < nFiles; ++i) {
    CDataFile* pFile = ppFiles[i];
    // A data file whose open failed has no table to take a selection.
    if (pFile == nullptr || pFile->m_pTable == nullptr || ppInfos[i] == nullptr)
      return kResultFailed;
    pFile->m_strQueryError.clear();
    try {
      if (!pFile->m_pTable->SelectFields(ppInfos[i], &pFile->m_pMemoFile)) return kResultFailed;
    } catch (const CException& e) {
      // The set-up has no error buffer: the user sees the cause in a message box, and a read
      // that the engine still tries fails with it.
      pFile->m_strQueryError = e.GetMessage().empty() ? kUnexpectedErrorText : e.GetMessage();
      tablemodel::ShowConversionMessage(pFile->m_strQueryError.c_str());
      return kResultFailed;
    }
  }

  for (std::uint16_t i = 0; i < nFiles; ++i) {
    CDataFile* pFile = ppFiles[i];
    const IndexInfo* pIndex = ppIndexInfos != nullptr ? ppIndexInfos[i] : nullptr;
    pFile->m_nKeyField = 0;
    if (pIndex == nullptr || pIndex->pIndexes == nullptr) continue;
    std::uint16_t nIndex = pIndex->bUseAlternate != 0 ? pIndex->nAlternateIndex : pIndex->nIndex;
    // An index number past the descriptions the driver handed out names no field: the lookups
    // then use the first field, as before any choice was made, instead of reading past the array.
    if (nIndex >= pIndex->nIndexes) continue;
    const std::uint16_t* pnField = pIndex->pIndexes[nIndex].pnFieldNumber;
    if (pnField != nullptr) pFile->m_nKeyField = *pnField;
  }
  return kResultOk;
}

bool BuffersFit(const CDataFile& file, const CRecordBuffers& buffers) noexcept {
  if (file.m_pTable == nullptr) return true;  // nothing is read into them
  const CSQLTable& table = *file.m_pTable;
  if (table.GetValueSelection().m_nCount != 0 &&
      (buffers.m_pFlat == nullptr || buffers.m_pFlatNulls == nullptr))
    return false;
  return table.GetKeySelection().m_nCount == 0 ||
         (buffers.m_pKey != nullptr && buffers.m_pKeyNulls != nullptr);
}

Result DeliverRecord(CDataFile& file, CSQLRecord& record, const CRecordBuffers& buffers) {
  if (!record.IsReadable()) return kResultSkipped;
  CSQLTable& table = *file.m_pTable;
  const CFieldSelection& values = table.GetValueSelection();
  if (values.m_nCount != 0 &&
      !record.DeliverValues(values, buffers.m_pFlat, buffers.m_pFlatNulls, file.m_pMemoFile.get()))
    return kResultSkipped;
  const CFieldSelection& keys = table.GetKeySelection();
  if (keys.m_nCount != 0) {
    CSQLFieldValue* pKeys = record.FetchKeyValues();
    if (pKeys != nullptr) {
      for (std::uint16_t i = 0; i < keys.m_nCount; ++i)
        pKeys[i].CopyKeyTo(static_cast<char*>(buffers.m_pKey) + keys.m_pOffsets[i],
                           &buffers.m_pKeyNulls[i]);
      record.DeleteValues();
    }
  }
  return kResultOk;
}

Result ReadNextRecord(CDataFile& file, const CRecordBuffers& buffers, std::uint16_t& bRead,
                      std::uint32_t& nSkipped) {
  bRead = 0;
  nSkipped = 0;
  if (file.m_pTable == nullptr) return kResultOk;
  ThrowIfQueryFailed(file);
  while (bRead == 0) {
    std::unique_ptr<CSQLRecord> pRecord = file.m_pTable->NextRecord();
    if (pRecord == nullptr) break;  // end of the data
    Result r = DeliverRecord(file, *pRecord, buffers);
    if (r == kResultSkipped) {
      ++nSkipped;
    } else {
      bRead = 1;
    }
  }
  return kResultOk;
}

Result LookupMatchingRecord(CDataFile& file, const void* pKeyValue, const std::uint16_t* pbKeyNull,
                            bool bRestart, const CRecordBuffers& buffers, std::uint16_t& bFound) {
  bFound = 0;
  if (file.m_pTable == nullptr) return kResultOk;
  ThrowIfQueryFailed(file);
  CSQLTable& table = *file.m_pTable;
  if (bRestart) table.Rewind();
  auto nKeyField = static_cast<std::uint16_t>(file.m_nKeyField & 0xFFFF);
  CSQLField* pKeyField = table.GetField(nKeyField);
  while (bFound == 0) {
    std::unique_ptr<CSQLRecord> pRecord = table.NextRecord();
    if (pRecord == nullptr) break;
    if (pKeyField == nullptr || !pRecord->MatchesKey(nKeyField, pKeyField, pKeyValue, pbKeyNull))
      continue;
    // An unreadable record is passed over without being counted.
    if (DeliverRecord(file, *pRecord, buffers) == kResultOk) bFound = 1;
  }
  return kResultOk;
}

}  // namespace zv
