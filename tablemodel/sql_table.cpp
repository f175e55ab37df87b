// tablemodel/sql_table.cpp: field and index descriptions, selections and field-list ownership.
#include "tablemodel/sql_table.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "abi/allocator.h"
#include "platform/exception.h"
#include "tablemodel/memo_file.h"

namespace tablemodel {

// ---------------------------------------------------------------------------------------------
// CFieldSelection
// ---------------------------------------------------------------------------------------------

bool CFieldSelection::Allocate(std::uint16_t nCount) {
  // The old selection goes first, so a failed allocation leaves an empty selection with m_nCount 0
  // and never stale entries.
  Free();
  // Both arrays in one allocation, zero-filled: indexes first, then offsets.
  auto* pBlock = new (std::nothrow) std::uint16_t[2u * nCount + 1u]();
  if (pBlock == nullptr) return false;
  // With nCount 3 the block has 7 words: indexes in words 0 to 2, offsets in words 3 to 5. The
  // extra word keeps the length above zero when nothing is selected.
  m_pFieldIndexes = pBlock;
  m_pOffsets = pBlock + nCount;
  m_nCount = nCount;
  return true;
}

void CFieldSelection::Free() noexcept {
  // m_pOffsets points into the same block, so this one delete[] releases both arrays. Clearing the
  // members makes a second call harmless, as when the destructor follows an explicit Free.
  delete[] m_pFieldIndexes;
  m_pFieldIndexes = nullptr;
  m_pOffsets = nullptr;
  m_nCount = 0;
}

// ---------------------------------------------------------------------------------------------
// CSQLRecord
// ---------------------------------------------------------------------------------------------

CSQLFieldValue* CSQLRecord::TakeValues() noexcept {
  CSQLFieldValue* pValues = m_pValues;
  // The member is cleared before the array is handed over, so a later DeleteValues cannot free
  // what the caller now holds.
  m_pValues = nullptr;
  return pValues;
}

void CSQLRecord::DeleteValues() noexcept { delete[] TakeValues(); }

bool CSQLRecord::DeliverValues(const CFieldSelection& values, void* pFlat, std::uint16_t* pNulls,
                               MemoFile* pMemoFile) {
  // The array still belongs to the record. Entry i of the values, of the offsets and of pNulls all
  // mean the same selected field, not field i of the table.
  CSQLFieldValue* pValues = FetchValues();
  if (pValues == nullptr) return false;
  // A value that cannot be delivered only sets its null flag; the read goes on.
  for (std::uint16_t i = 0; i < values.m_nCount; ++i)
    pValues[i].CopyTo(static_cast<char*>(pFlat) + values.m_pOffsets[i], pMemoFile, &pNulls[i]);
  DeleteValues();
  return true;
}

bool CSQLRecord::MatchesKey(std::uint16_t, CSQLField*, const void*, const std::uint16_t*) {
  return false;
}

// ---------------------------------------------------------------------------------------------
// CSQLTable
// ---------------------------------------------------------------------------------------------

CSQLTable::~CSQLTable() { DeleteFields(); }

void CSQLTable::DeleteFields() noexcept {
  if (m_ppFields != nullptr) {
    // After an InstallFields that ran out of memory, the tail of the list is still null; deleting
    // those entries does nothing.
    for (std::uint16_t i = 0; i < m_nFields; ++i) delete m_ppFields[i];
    delete[] m_ppFields;
  }
  m_ppFields = nullptr;
  m_nFields = 0;
}

void CSQLTable::ReorderFields(const std::vector<CSQLField*>& fields) noexcept {
  // The copy writes fields.size() entries into m_nFields slots, and the assert vanishes under
  // NDEBUG, so callers must keep to the rule. A field left out would leak, and one listed twice
  // would be deleted twice by DeleteFields.
  assert(fields.size() == m_nFields && "every field once");
  std::copy(fields.begin(), fields.end(), m_ppFields);
}

std::uint16_t CSQLTable::CountIndexableFields() const noexcept {
  std::uint16_t n = 0;
  for (std::uint16_t i = 0; i < m_nFields; ++i)
    if (m_ppFields[i]->m_nType != zv::kTypeMemo) ++n;
  return n;
}

zv::Result CSQLTable::DescribeFields(zv::FieldDescription** ppDescriptions,
                                     std::uint16_t* pnCount) const {
  *ppDescriptions = nullptr;
  *pnCount = 0;
  auto* pArray = static_cast<zv::FieldDescription*>(
      zv::EngineAllocZeroed(sizeof(zv::FieldDescription) * m_nFields));
  if (pArray == nullptr) return zv::kResultFailed;
  // The proposed key offsets run on in 16 bits and wrap; the engine passes back its own.
  std::uint16_t nOffset = 0;
  for (std::uint16_t i = 0; i < m_nFields; ++i) {
    // Describe leaves the name pointer alone, so the copy is made here, with the engine's
    // allocator because FreeFieldDescriptions releases it with EngineFree.
    pArray[i].pszName = zv::EngineCopyText(m_ppFields[i]->m_strName);
    if (pArray[i].pszName == nullptr) {
      // Only the entries before i own a name, so i is the count to free.
      FreeFieldDescriptions(pArray, i);
      return zv::kResultFailed;
    }
    m_ppFields[i]->Describe(&pArray[i], nOffset);
    // Key sizes 4, 256 and 8 give the offsets 0, 4 and 260.
    nOffset = static_cast<std::uint16_t>(nOffset + pArray[i].nKeySize);
  }
  *ppDescriptions = pArray;
  *pnCount = m_nFields;
  return zv::kResultOk;
}

void CSQLTable::FreeFieldDescriptions(zv::FieldDescription* pDescriptions,
                                      std::uint16_t nCount) noexcept {
  if (pDescriptions == nullptr) return;
  // The names go before the array, since their pointers are stored in it.
  for (std::uint16_t i = 0; i < nCount; ++i) zv::EngineFree(pDescriptions[i].pszName);
  zv::EngineFree(pDescriptions);
}

zv::Result CSQLTable::DescribeIndexes(zv::IndexInfo* pOut) {
  pOut->nIndexes = 0;
  pOut->pIndexes = nullptr;
  // This count sizes the array, so it must skip exactly the fields that the loop below skips;
  // otherwise k would run past the end.
  std::uint16_t n = CountIndexableFields();
  auto* pArray =
      static_cast<zv::IndexDescription*>(zv::EngineAllocZeroed(sizeof(zv::IndexDescription) * n));
  if (pArray == nullptr) return zv::kResultFailed;
  // k is the slot in the index array and i the field position. For text, memo, number, slots 0 and
  // 1 get the field numbers 0 and 2.
  std::uint16_t k = 0;
  for (std::uint16_t i = 0; i < m_nFields; ++i) {
    if (m_ppFields[i]->m_nType == zv::kTypeMemo) continue;
    zv::IndexDescription& d = pArray[k];
    d.pnFieldNumber = static_cast<std::uint16_t*>(zv::EngineAlloc(sizeof(std::uint16_t)));
    if (d.pnFieldNumber == nullptr) {
      FreeIndexDescriptions(pArray, k);
      return zv::kResultFailed;
    }
    *d.pnFieldNumber = i;  // the position counts memo fields too
    d.nOne2 = 1;
    d.nOne16 = 1;
    d.nOne18 = 1;
    d.nOne28 = 1;
    d.nOne30 = 1;
    ++k;
  }
  // The header is filled only once every index is complete; until then it stays at count 0 and
  // null.
  pOut->nIndexes = n;
  pOut->pIndexes = pArray;
  return zv::kResultOk;
}

void CSQLTable::FreeIndexDescriptions(zv::IndexDescription* pDescriptions,
                                      std::uint16_t nCount) noexcept {
  if (pDescriptions == nullptr) return;
  for (std::uint16_t i = 0; i < nCount; ++i) zv::EngineFree(pDescriptions[i].pnFieldNumber);
  zv::EngineFree(pDescriptions);
}

bool CSQLTable::StoreSelections(const zv::DataFileInfo* pInfo,
                                std::unique_ptr<MemoFile>* ppMemoFile) {
  ppMemoFile->reset();
  // Descriptions past the table's own fields (a record from elsewhere) select nothing.
  std::uint16_t nDescriptions = pInfo->nFields < m_nFields ? pInfo->nFields : m_nFields;
  const zv::FieldDescription* pFields = pInfo->pFields;
  std::uint16_t c1 = 0;
  std::uint16_t c2 = 0;
  // The first pass only counts the marks, so that both selections can be allocated at their exact
  // size before the second pass fills them.
  for (std::uint16_t i = 0; i < nDescriptions; ++i) {
    if (pFields[i].bInFlat != 0) ++c1;
    if (pFields[i].bInKey != 0) ++c2;
  }
  if (!m_valueSelection.Allocate(c1) || !m_keySelection.Allocate(c2)) {
    // When the first Allocate fails, the second is not run and the key selection still holds its
    // previous content, so both are freed here.
    m_valueSelection.Free();
    m_keySelection.Free();
    return false;
  }
  bool bMemo = false;
  std::uint16_t k1 = 0;
  std::uint16_t k2 = 0;
  for (std::uint16_t i = 0; i < nDescriptions; ++i) {
    // The two marks are independent: a field can enter both selections, one or neither. Value
    // marks on fields 0 and 3 give the indexes 0 and 3 in slots 0 and 1.
    if (pFields[i].bInFlat != 0) {
      m_valueSelection.m_pFieldIndexes[k1] = i;
      m_valueSelection.m_pOffsets[k1] = pFields[i].nFlatOffset;
      ++k1;
      // Only a memo read in value form needs the file; one marked for its key form alone does not.
      if (m_ppFields[i]->m_nType == zv::kTypeMemo) bMemo = true;
    }
    if (pFields[i].bInKey != 0) {
      m_keySelection.m_pFieldIndexes[k2] = i;
      m_keySelection.m_pOffsets[k2] = pFields[i].nKeyBufOffset;
      ++k2;
    }
  }
  // A throw here leaves both selections filled and *ppMemoFile null, as it was reset at the start.
  if (bMemo) {
    auto pMemoFile = std::make_unique<MemoFile>();
    // Without the file every memo text of the query would be lost: the set-up fails instead.
    if (!pMemoFile->IsOpen()) throw CException(pMemoFile->GetError());
    *ppMemoFile = std::move(pMemoFile);
  }
  return true;
}

}  // namespace tablemodel
