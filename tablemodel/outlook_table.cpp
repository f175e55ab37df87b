// tablemodel/outlook_table.cpp: the Outlook table: folder, fields, selections and the odometer.
#include "tablemodel/outlook_table.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "automation/dispids.h"
#include "language/language.h"
#include "tablemodel/conversions.h"
#include "tablemodel/memo_file.h"
#include "tablemodel/outlook_record.h"
#include "tablemodel/user_values.h"

namespace tablemodel {

namespace dispid = automation::dispid;

namespace {

// The multi-valued fields whose selection in value form sets an expand flag: several ids carry
// the same text ("Categories"), so selecting it in any table sets every Categories flag.
struct CExpandName {
  ExpandFlag m_nFlag;
  std::uint16_t m_nStringId;
};
constexpr CExpandName kExpandNames[] = {
    {kExpandContactCategories, 2732},     {kExpandContactChildren, 2440},
    {kExpandAppointmentCategories, 2733}, {kExpandTaskCategories, 2734},
    {kExpandTaskCompanies, 2735},         {kExpandTaskContacts, 2738},
    {kExpandJournalCategories, 2736},     {kExpandMailCategories, 2783},
};
static_assert(std::size(kExpandNames) == kExpandFlagCount, "one name per expand flag");

}  // namespace

// ---------------------------------------------------------------------------------------------
// COutlookTable: folder, fields, selections
// ---------------------------------------------------------------------------------------------

COutlookTable::COutlookTable(const CTableDefinition& definition) noexcept
    : m_definition(definition) {}

COutlookTable::~COutlookTable() {
  ForgetCurrentItem();
  m_pCurrentItem.reset();
  m_items.ReleaseDispatch();
}

bool COutlookTable::OpenFolder(const automation::DispatchDriver& nameSpace,
                               const std::string& entryId, const std::string& storeId,
                               const std::string& name) {
  SetName(name);
  ForgetCurrentItem();
  m_pCurrentItem.reset();
  m_nCurrentItem = 0;
  m_items.ReleaseDispatch();
  automation::DispatchDriver session = nameSpace;  // shares the NameSpace object
  automation::DispatchDriver folder = session.CallObjectMethod(
      dispid::kGetFolderFromID, {automation::StringArg(entryId), automation::StringArg(storeId)});
  if (!folder) return false;
  m_items = folder.GetObject(dispid::kItems);
  return static_cast<bool>(m_items);
}

void COutlookTable::ForgetUserProperties() noexcept {
  m_bUserPropertiesKept = false;
  m_bUserPropertiesAnswered = false;
  m_userProperties.ReleaseDispatch();
}

void COutlookTable::ForgetCurrentItem() noexcept {
  ForgetUserProperties();
  m_recurrence = CKeptRecurrence();
  for (std::size_t nLevel = 0; nLevel < kMaxListLevels; ++nLevel) {
    m_aElements[nLevel].clear();
    m_abElementsRead[nLevel] = false;
  }
}

bool COutlookTable::IsCurrentItem(const automation::DispatchDriver& item) const noexcept {
  return m_pCurrentItem != nullptr && item.GetDispatch() &&
         item.GetDispatch().Get() == m_pCurrentItem->GetDispatch().Get();
}

bool COutlookTable::IsUserPropertiesKeptFor(const automation::DispatchDriver& item) const noexcept {
  return m_bUserPropertiesKept && IsCurrentItem(item);
}

automation::DispatchDriver* COutlookTable::FetchUserProperties(
    automation::DispatchDriver& item, automation::DispatchDriver& fetched) {
  const bool bCurrent = IsCurrentItem(item);
  if (bCurrent && m_bUserPropertiesKept)
    return m_bUserPropertiesAnswered ? &m_userProperties : nullptr;
  bool bFound = false;
  try {
    bFound = item.GetObject(dispid::kUserProperties, fetched);
  } catch (const automation::AutomationError& error) {
    fetched.ReleaseDispatch();
    // An item of a kind without user properties (a note) has none: the empty driver counts 0.
    if (automation::IsMissingMember(error)) {
      bFound = true;
    } else if (!m_definition.m_bGuardUserProperties) {
      throw;
    }  // else the guard: a failing fetch is "no collection"
  }
  if (!bCurrent) return bFound ? &fetched : nullptr;
  // An error that propagates is not kept: the next fetch asks again.
  // The object alone: the kept driver's Item argument list serves every item's collection.
  m_userProperties.AttachDispatch(fetched.DetachDispatch());
  m_bUserPropertiesKept = true;
  m_bUserPropertiesAnswered = bFound;
  return bFound ? &m_userProperties : nullptr;
}

bool COutlookTable::HasUserProperties(automation::DispatchDriver& item) {
  // The current item's answer is kept: asking again costs no call.
  if (IsUserPropertiesKeptFor(item)) return m_bUserPropertiesAnswered;
  automation::DispatchDriver fetched;
  return FetchUserProperties(item, fetched) != nullptr;
}

const std::vector<std::string>& COutlookTable::CurrentElements(std::uint8_t nLevel) {
  assert(nLevel < m_definition.m_nLists && "a list level of the definition");
  if (!m_abElementsRead[nLevel]) {
    // A list's messages show once a query set-up, whichever field or record reads it.
    CMessageScope scope(m_shownMessages, &m_definition.m_pLists[nLevel]);
    // A read that fails is not kept: the next record asks again.
    m_aElements[nLevel] =
        m_pCurrentItem != nullptr
            ? ReadElementListIfAny(*m_pCurrentItem, m_definition.m_pLists[nLevel].m_nDispId)
            : std::vector<std::string>();
    m_abElementsRead[nLevel] = true;
  }
  return m_aElements[nLevel];
}

std::unique_ptr<CSQLFieldValue[]> COutlookTable::TakeValueArray(std::uint16_t nCount) {
  if (m_pSpareValues != nullptr && m_nSpareValues == nCount) return std::move(m_pSpareValues);
  return std::unique_ptr<CSQLFieldValue[]>(new CSQLFieldValue[nCount]);
}

void COutlookTable::KeepValueArray(std::unique_ptr<CSQLFieldValue[]> pValues,
                                   std::uint16_t nCount) noexcept {
  for (std::uint16_t k = 0; k < nCount; ++k) pValues[k].Reset();
  m_pSpareValues = std::move(pValues);
  m_nSpareValues = nCount;
}

bool COutlookTable::CollectUserFields(std::vector<CQXFieldInfo>& infos) {
  if (!m_items) return true;
  const std::string& strSuffix = UserSuffix();
  // One driver each for the item, its collection and the property, used again for every item.
  automation::DispatchDriver item, fetched, prop;
  std::string strName;
  for (std::int32_t i = 1; i <= m_items.GetCount(); ++i) {
    try {
      if (!m_items.GetItem(i, item)) return false;
    } catch (const automation::AutomationError&) {
      continue;  // an item its store cannot open adds no field; the read skips it
    }
    automation::DispatchDriver* pProps = FetchUserProperties(item, fetched);
    if (pProps == nullptr) {
      if (m_definition.m_bGuardUserProperties) continue;  // this item contributes no field
      return false;
    }
    for (std::int32_t j = 1; j <= pProps->GetCount(); ++j) {
      if (!pProps->GetItem(j, prop)) return false;
      if (m_definition.m_pAcceptsUserProperty != nullptr &&
          !m_definition.m_pAcceptsUserProperty(prop))
        continue;
      std::int32_t nUserType = prop.GetLong(dispid::kType);
      prop.GetString(dispid::kName, strName);
      if (IsUserFieldKnown(strName, nUserType, infos, strSuffix)) continue;
      for (CQXFieldInfo& info : UserFieldInfos(strName, nUserType, strSuffix))
        infos.push_back(std::move(info));
    }
  }
  return true;
}

bool COutlookTable::CreateFields(std::uint16_t nCount) {
  m_bValueStepsMade = false;
  return InstallFields<COutlookField>(nCount);
}

const std::vector<CValueStep>& COutlookTable::ValueSteps(bool& bAnyField) {
  if (!m_bValueStepsMade) MakeValueSteps();
  bAnyField = m_bStepsHaveField;
  return m_valueSteps;
}

// Out of line: made once a query set-up, it stays out of the code every record runs through.
__attribute__((noinline)) void COutlookTable::MakeValueSteps() {
  const CFieldSelection& values = GetValueSelection();
  m_valueSteps.clear();
  m_bStepsHaveField = false;
  for (std::uint16_t k = 0; k < values.m_nCount; ++k) {
    auto* pField = static_cast<COutlookField*>(GetField(values.m_pFieldIndexes[k]));
    const CFieldRow* pRow =
        pField != nullptr && pField->m_nStringId != 0 ? FindRow(pField->m_nStringId) : nullptr;
    // Only the item's own properties by a plain conversion go straight into the record; a
    // list element, the recurrence pattern and a user property keep their own reading.
    if (pRow != nullptr) {
      switch (pRow->m_nKind) {
        case ConversionKind::kText:
        case ConversionKind::kMemo:
        case ConversionKind::kInteger:
        case ConversionKind::kBoolean:
        case ConversionKind::kReadFlag:
        case ConversionKind::kDate:
        case ConversionKind::kTimeOfDay:
        case ConversionKind::kEnumeration:
          if (pRow->m_nSource != ValueSource::kItem) pRow = nullptr;
          break;
        case ConversionKind::kNone:
        case ConversionKind::kElement:
          pRow = nullptr;
          break;
      }
    }
    m_valueSteps.push_back({pField, pRow, values.m_pOffsets[k]});
    if (pField != nullptr) m_bStepsHaveField = true;
  }
  m_bValueStepsMade = true;
}

void COutlookTable::FillBuiltInFields() {
  for (std::uint16_t r = 0; r < m_definition.m_nRows && r < CountFields(); ++r) {
    const CFieldRow& row = m_definition.m_pRows[r];
    auto* pField = static_cast<COutlookField*>(GetField(r));
    pField->m_strName = language::LoadEngineStringChecked(row.m_nStringId);
    pField->m_nType = row.m_nType;
    pField->m_nKeyType = row.m_nKeyType;
    pField->m_nLength = row.m_nLength;
    pField->m_nKeySize = row.m_nKeySize;
    pField->m_nStringId = row.m_nStringId;
  }
}

void COutlookTable::FillUserFields(const std::vector<CQXFieldInfo>& infos) {
  for (std::size_t i = 0; i < infos.size() && m_definition.m_nRows + i < CountFields(); ++i) {
    const CQXFieldInfo& info = infos[i];
    auto* pField =
        static_cast<COutlookField*>(GetField(static_cast<std::uint16_t>(m_definition.m_nRows + i)));
    pField->m_strName = info.m_strName;
    pField->m_nType = info.m_nType;
    pField->m_nLength = info.m_nLength;
    pField->m_nKeyType = info.m_nKeyType;
    pField->m_nKeySize = info.m_nKeySize;
    pField->m_nStringId = 0;
  }
}

void COutlookTable::ForgetEngineTexts() noexcept {
  m_bUserSuffixKept = false;
  m_strUserSuffix.clear();
  m_enumTexts.clear();
}

const std::string& COutlookTable::UserSuffix() {
  if (!m_bUserSuffixKept) {
    m_strUserSuffix = UserDefinedSuffix();
    m_bUserSuffixKept = true;
  }
  return m_strUserSuffix;
}

const std::string& COutlookTable::EnumTextOf(EnumerationId nEnumeration, std::int32_t nValue) {
  const auto key = std::make_pair(nEnumeration, nValue);
  auto it = m_enumTexts.find(key);
  if (it == m_enumTexts.end()) it = m_enumTexts.emplace(key, EnumText(nEnumeration, nValue)).first;
  return it->second;
}

bool COutlookTable::BuildFields() {
  m_bValueStepsMade = false;
  ForgetEngineTexts();
  m_shownMessages.Clear();
  std::vector<CQXFieldInfo> infos;
  if (!CollectUserFields(infos)) return false;
  std::size_t nTotal = m_definition.m_nRows + infos.size();
  // The engine counts fields in 16 bits; a list it cannot count cannot be described.
  if (nTotal > std::numeric_limits<std::uint16_t>::max()) return false;
  if (!CreateFields(static_cast<std::uint16_t>(nTotal))) return false;
  FillBuiltInFields();
  FillUserFields(infos);
  // Names that compare equal (they differ only in case) keep their relative order, so the list
  // is the same on every open of the same folder. The comparison can fail (out of memory), and a
  // sort cut short may hold a field twice: the fields take the order only once it is complete.
  std::vector<const char*> names;
  names.reserve(CountFields());
  for (std::uint16_t i = 0; i < CountFields(); ++i) names.push_back(GetField(i)->m_strName.c_str());
  const std::vector<std::size_t> order = platform::OrderTextsIgnoringCase(
      names, language::CurrentCodePage(), language::CurrentLanguageCode().c_str());
  std::vector<CSQLField*> sorted;
  sorted.reserve(order.size());
  for (std::size_t i : order) sorted.push_back(GetField(static_cast<std::uint16_t>(i)));
  ReorderFields(sorted);
  return true;
}

bool COutlookTable::SelectFields(const zv::DataFileInfo* pInfo,
                                 std::unique_ptr<MemoFile>* ppMemoFile) {
  m_bValueStepsMade = false;
  ForgetEngineTexts();
  m_shownMessages.Clear();
  const zv::FieldDescription* pFields = pInfo->pFields;
  std::uint16_t nDescriptions = pInfo->nFields;
  // The names are loaded once per query set-up, at its first field, not once per field.
  std::string aExpandTexts[std::size(kExpandNames)];
  bool bExpandTextsLoaded = false;
  for (std::uint16_t i = 0; i < nDescriptions && pFields != nullptr; ++i) {
    if (pFields[i].bInFlat == 0 || pFields[i].pszName == nullptr) continue;
    if (!bExpandTextsLoaded) {
      for (std::size_t k = 0; k < std::size(kExpandNames); ++k)
        aExpandTexts[k] = language::LoadEngineStringChecked(kExpandNames[k].m_nStringId);
      bExpandTextsLoaded = true;
    }
    for (std::size_t k = 0; k < std::size(kExpandNames); ++k) {
      const std::string& strText = aExpandTexts[k];
      if (!strText.empty() && strText == pFields[i].pszName)
        m_abExpand[kExpandNames[k].m_nFlag] = 1;
    }
  }
  return StoreSelections(pInfo, ppMemoFile);
}

const CFieldRow* COutlookTable::FindRow(std::uint16_t nStringId) const {
  if (m_rowIndex.empty() && m_definition.m_nRows != 0) {
    m_rowIndex.reserve(m_definition.m_nRows);
    for (std::uint16_t r = 0; r < m_definition.m_nRows; ++r)
      m_rowIndex.emplace_back(m_definition.m_pRows[r].m_nStringId, &m_definition.m_pRows[r]);
    std::sort(m_rowIndex.begin(), m_rowIndex.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  auto it = std::lower_bound(m_rowIndex.begin(), m_rowIndex.end(), nStringId,
                             [](const auto& entry, std::uint16_t n) { return entry.first < n; });
  return it != m_rowIndex.end() && it->first == nStringId ? it->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// COutlookTable: the odometer
// ---------------------------------------------------------------------------------------------

std::unique_ptr<CSQLRecord> COutlookTable::NextRecord() {
  if (!m_items || m_items.GetCount() < m_nNextItem) return nullptr;
  // The records of one item's elements all read the item fetched for its first: fetching it
  // (and its lists) again for each would make an item of n elements cost n times n.
  const bool bSameItem = m_pCurrentItem != nullptr && m_nCurrentItem == m_nNextItem &&
                         std::any_of(std::begin(m_anCounters), std::end(m_anCounters),
                                     [](std::int32_t n) { return n != 0; });
  if (!bSameItem) {
    ForgetCurrentItem();
    m_nCurrentItem = 0;
    // The current item's driver is used again for the next item; its object is released first.
    if (m_pCurrentItem == nullptr) m_pCurrentItem = std::make_unique<automation::DispatchDriver>();
    bool bHad = false;
    try {
      bHad = m_items.GetItem(m_nNextItem, *m_pCurrentItem);
    } catch (const automation::AutomationError&) {
      // The store cannot open this item: one record for it that the reader skips and counts.
      m_pCurrentItem.reset();
      std::unique_ptr<COutlookRecord> pRecord(
          new COutlookRecord(*this, static_cast<std::uint32_t>(m_nNextItem), nullptr));
      std::fill(std::begin(m_anCounters), std::end(m_anCounters), 0);
      ++m_nNextItem;
      return pRecord;
    }
    if (!bHad) {
      m_pCurrentItem.reset();
      return nullptr;
    }
    m_nCurrentItem = m_nNextItem;
  }

  std::unique_ptr<COutlookRecord> pRecord(
      new COutlookRecord(*this, static_cast<std::uint32_t>(m_nNextItem), m_pCurrentItem.get()));

  // The list properties form an odometer: the record takes the counters of the expanded
  // levels, then the fastest expanded level (the last) advances, carrying into slower ones.
  bool bAnyExpanded = false;
  for (std::uint8_t level = 0; level < m_definition.m_nLists; ++level) {
    if (!IsExpanded(m_definition.m_pLists[level].m_nFlag)) continue;
    pRecord->m_anElements[level] = m_anCounters[level];
    bAnyExpanded = true;
  }
  if (bAnyExpanded) {
    for (std::uint8_t level = m_definition.m_nLists; level-- > 0;) {
      if (!IsExpanded(m_definition.m_pLists[level].m_nFlag)) continue;
      const std::size_t nElements = CurrentElements(level).size();
      if (static_cast<std::size_t>(m_anCounters[level]) + 1 < nElements) {
        ++m_anCounters[level];
        return pRecord;
      }
      m_anCounters[level] = 0;
    }
  }
  // Every expanded level has wrapped (or none is expanded): the next record is the next item's.
  std::fill(std::begin(m_anCounters), std::end(m_anCounters), 0);
  ++m_nNextItem;
  return pRecord;
}

bool COutlookTable::Rewind() {
  m_nNextItem = 1;
  std::fill(std::begin(m_anCounters), std::end(m_anCounters), 0);
  return true;
}

}  // namespace tablemodel
