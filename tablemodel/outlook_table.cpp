// tablemodel/outlook_table.cpp: the Outlook table and record base shared by every item table.
#include "tablemodel/outlook_table.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>

#include "automation/dispids.h"
#include "tablemodel/memo_file.h"
#include "language/language.h"
#include "tablemodel/conversions.h"
#include "tablemodel/user_values.h"

namespace dispid = automation::dispid;

int CompareTextNoCase(const char* pszLeft, const char* pszRight) {
  return platform::CompareTextIgnoringCase(pszLeft, pszRight, language::CurrentCodePage(),
                                           language::CurrentLanguageCode().c_str());
}

namespace {

// The multi-valued fields whose selection in value form sets an expand flag: several ids carry
// the same text ("Categories"), so selecting it in any table sets every Categories flag.
struct CExpandName {
  ExpandFlag nFlag;
  std::uint16_t nStringId;
};
constexpr CExpandName kExpandNames[] = {
    {kExpandContactCategories, 2732},     {kExpandContactChildren, 2440},
    {kExpandAppointmentCategories, 2733}, {kExpandTaskCategories, 2734},
    {kExpandTaskCompanies, 2735},         {kExpandTaskContacts, 2738},
    {kExpandJournalCategories, 2736},     {kExpandMailCategories, 2783},
};
static_assert(std::size(kExpandNames) == kExpandFlagCount, "one name per expand flag");

// The element list of `nDispId` on `item`; an item of a kind without the member has none.
std::vector<std::string> ReadElementsOf(automation::DispatchDriver& item,
                                        automation::DispId nDispId) {
  try {
    return ReadElementList(item, nDispId);
  } catch (const automation::AutomationError& error) {
    if (!automation::IsMissingMember(error)) throw;
    return {};
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// COutlookTable: folder, fields, selections
// ---------------------------------------------------------------------------------------------

COutlookTable::COutlookTable(const CTableDefinition& definition) noexcept
    : m_definition(definition) {}

COutlookTable::~COutlookTable() {
  ForgetCurrentItem();
  m_pCurrentItem.reset();
  m_pItems.reset();
}

bool COutlookTable::OpenFolder(const automation::DispatchDriver& nameSpace,
                               const std::string& entryId, const std::string& storeId,
                               const std::string& name) {
  m_strName = name;
  ForgetCurrentItem();
  m_pCurrentItem.reset();
  m_nCurrentItem = 0;
  m_pItems.reset();
  automation::DispatchDriver session = nameSpace;  // shares the NameSpace object
  std::unique_ptr<automation::DispatchDriver> pFolder = session.CallObjectMethod(
      dispid::kGetFolderFromID, {automation::StringArg(entryId), automation::StringArg(storeId)});
  if (pFolder == nullptr) return false;
  m_pItems = pFolder->GetObject(dispid::kItems);
  return m_pItems != nullptr;
}

void COutlookTable::ForgetUserProperties() noexcept {
  m_bUserPropertiesKept = false;
  m_bUserPropertiesAnswered = false;
  m_userProperties.ReleaseDispatch();
}

void COutlookTable::ForgetCurrentItem() noexcept {
  ForgetUserProperties();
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

automation::DispatchDriver* COutlookTable::FetchUserProperties(automation::DispatchDriver& item,
                                                               automation::DispatchDriver& fetched) {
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
    } else if (!m_definition.bGuardUserProperties) {
      throw;
    }  // else the guard: a failing fetch is "no collection"
  }
  if (!bCurrent) return bFound ? &fetched : nullptr;
  // An error that propagates is not kept: the next fetch asks again.
  m_userProperties = std::move(fetched);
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
  assert(nLevel < m_definition.nLists && "a list level of the definition");
  if (!m_abElementsRead[nLevel]) {
    // A list's messages show once a query set-up, whichever field or record reads it.
    CMessageScope scope(m_shownMessages, &m_definition.pLists[nLevel]);
    // A read that fails is not kept: the next record asks again.
    m_aElements[nLevel] = m_pCurrentItem != nullptr
                              ? ReadElementsOf(*m_pCurrentItem, m_definition.pLists[nLevel].nDispId)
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

bool COutlookTable::AcceptsUserProperty(automation::DispatchDriver&) { return true; }

bool COutlookTable::CollectUserFields(std::vector<CQXFieldInfo>& infos) {
  if (m_pItems == nullptr) return true;
  const std::string& strSuffix = UserSuffix();
  // One driver each for the item, its collection and the property, used again for every item.
  automation::DispatchDriver item, fetched, prop;
  std::string strName;
  for (std::int32_t i = 1; i <= m_pItems->GetCount(); ++i) {
    try {
      if (!m_pItems->GetItem(i, item)) return false;
    } catch (const automation::AutomationError&) {
      continue;  // an item its store cannot open adds no field; the read skips it
    }
    automation::DispatchDriver* pProps = FetchUserProperties(item, fetched);
    if (pProps == nullptr) {
      if (m_definition.bGuardUserProperties) continue;  // this item contributes no field
      return false;
    }
    for (std::int32_t j = 1; j <= pProps->GetCount(); ++j) {
      if (!pProps->GetItem(j, prop)) return false;
      if (!AcceptsUserProperty(prop)) continue;
      std::int32_t nUserType = prop.GetLong(dispid::kType);
      prop.GetString(dispid::kName, strName);
      if (IsUserFieldKnown(strName, nUserType, infos, strSuffix)) continue;
      for (CQXFieldInfo& info : UserFieldInfos(strName, nUserType, strSuffix))
        infos.push_back(std::move(info));
    }
  }
  return true;
}

bool COutlookTable::IsUserFieldKnown(const std::string& strName, std::int32_t nUserType,
                                     const std::vector<CQXFieldInfo>& infos) {
  return IsUserFieldKnown(strName, nUserType, infos, UserDefinedSuffix());
}

bool COutlookTable::IsUserFieldKnown(const std::string& strName, std::int32_t nUserType,
                                     const std::vector<CQXFieldInfo>& infos,
                                     const std::string& strSuffix) {
  // Known when a field made so far has one of the names the property would give.
  for (const CQXFieldInfo& info : infos)
    if (IsUserFieldOf(info.m_strName, strName, nUserType, strSuffix)) return true;
  return false;
}

std::int32_t COutlookTable::UserTypeToType(std::int32_t t) noexcept {
  return FindUserType(t).nType;
}
std::int32_t COutlookTable::UserTypeToLength(std::int32_t t) noexcept {
  return FindUserType(t).nLength;
}
std::int32_t COutlookTable::UserTypeToKeyType(std::int32_t t) noexcept {
  return FindUserType(t).nKeyType;
}
std::int32_t COutlookTable::UserTypeToKeySize(std::int32_t t) noexcept {
  return FindUserType(t).nKeySize;
}

void COutlookTable::FillBuiltInFields() {
  for (std::uint16_t r = 0; r < m_definition.nRows && r < m_nFields; ++r) {
    const CFieldRow& row = m_definition.pRows[r];
    auto* pField = static_cast<COutlookField*>(m_ppFields[r]);
    pField->m_strName = language::LoadEngineStringChecked(row.nStringId);
    pField->m_nType = row.nType;
    pField->m_nKeyType = row.nKeyType;
    pField->m_nLength = row.nLength;
    pField->m_nKeySize = row.nKeySize;
    pField->m_nStringId = row.nStringId;
  }
}

void COutlookTable::FillUserFields(const std::vector<CQXFieldInfo>& infos) {
  for (std::size_t i = 0; i < infos.size() && m_definition.nRows + i < m_nFields; ++i) {
    const CQXFieldInfo& info = infos[i];
    auto* pField = static_cast<COutlookField*>(m_ppFields[m_definition.nRows + i]);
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
  ForgetEngineTexts();
  m_shownMessages.Clear();
  std::vector<CQXFieldInfo> infos;
  if (!CollectUserFields(infos)) return false;
  std::size_t nTotal = m_definition.nRows + infos.size();
  // The engine counts fields in 16 bits; a list it cannot count cannot be described.
  if (nTotal > std::numeric_limits<std::uint16_t>::max()) return false;
  if (!CreateFields(static_cast<std::uint16_t>(nTotal))) return false;
  FillBuiltInFields();
  FillUserFields(infos);
  // Names that compare equal (they differ only in case) keep their relative order, so the list
  // is the same on every open of the same folder. The comparison can fail (out of memory), and a
  // sort cut short may hold a field twice: the fields take the order only once it is complete.
  const unsigned nCodePage = language::CurrentCodePage();
  const std::string strLanguage = language::CurrentLanguageCode();
  std::vector<CSQLField*> sorted(m_ppFields, m_ppFields + m_nFields);
  std::stable_sort(sorted.begin(), sorted.end(), [&](const CSQLField* a, const CSQLField* b) {
    return platform::CompareTextIgnoringCase(a->m_strName.c_str(), b->m_strName.c_str(), nCodePage,
                                             strLanguage.c_str()) < 0;
  });
  std::copy(sorted.begin(), sorted.end(), m_ppFields);
  return true;
}

bool COutlookTable::SelectFields(const zv::DataFileInfo* pInfo,
                                 std::unique_ptr<zv::MemoFile>* ppMemoFile) {
  ForgetEngineTexts();
  m_shownMessages.Clear();
  const zv::FieldDescription* pFields = pInfo->pFields;
  std::uint16_t nDescriptions = pInfo->nFields;
  for (std::uint16_t i = 0; i < nDescriptions && pFields != nullptr; ++i) {
    if (pFields[i].bInFlat == 0 || pFields[i].pszName == nullptr) continue;
    for (const CExpandName& expand : kExpandNames) {
      std::string strText = language::LoadEngineStringChecked(expand.nStringId);
      if (!strText.empty() && strText == pFields[i].pszName) m_abExpand[expand.nFlag] = 1;
    }
  }
  return StoreSelections(pInfo, ppMemoFile);
}

const CFieldRow* COutlookTable::FindRow(std::uint16_t nStringId) const {
  if (m_rowIndex.empty() && m_definition.nRows != 0) {
    m_rowIndex.reserve(m_definition.nRows);
    for (std::uint16_t r = 0; r < m_definition.nRows; ++r)
      m_rowIndex.emplace_back(m_definition.pRows[r].nStringId, &m_definition.pRows[r]);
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
  if (m_pItems == nullptr || m_pItems->GetCount() < m_nNextItem) return nullptr;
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
      bHad = m_pItems->GetItem(m_nNextItem, *m_pCurrentItem);
    } catch (const automation::AutomationError&) {
      // The store cannot open this item: one record for it that the reader skips and counts.
      m_pCurrentItem.reset();
      std::unique_ptr<COutlookRecord> pRecord = MakeRecord();
      pRecord->m_pTable = this;
      pRecord->m_nItem = static_cast<std::uint32_t>(m_nNextItem);
      pRecord->m_bUnreadable = true;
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

  std::unique_ptr<COutlookRecord> pRecord = MakeRecord();
  pRecord->m_pTable = this;
  pRecord->m_pItem = m_pCurrentItem.get();
  pRecord->m_nItem = static_cast<std::uint32_t>(m_nNextItem);

  // The list properties form an odometer: the record takes the counters of the expanded
  // levels, then the fastest expanded level (the last) advances, carrying into slower ones.
  bool bAnyExpanded = false;
  for (std::uint8_t level = 0; level < m_definition.nLists; ++level) {
    if (!IsExpanded(m_definition.pLists[level].nFlag)) continue;
    pRecord->m_anElements[level] = m_anCounters[level];
    bAnyExpanded = true;
  }
  if (bAnyExpanded) {
    for (std::uint8_t level = m_definition.nLists; level-- > 0;) {
      if (!IsExpanded(m_definition.pLists[level].nFlag)) continue;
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

std::int32_t COutlookTable::RecurringRecordCount() {
  return m_pItems != nullptr ? m_pItems->GetCount() : 0;
}

// ---------------------------------------------------------------------------------------------
// COutlookRecord
// ---------------------------------------------------------------------------------------------

template <bool bKeyForm>
CSQLFieldValue* COutlookRecord::Fetch(const CFieldSelection& selection) {
  DeleteValues();
  // Held here until every value is read, so an automation error frees what was fetched.
  std::unique_ptr<CSQLFieldValue[]> pValues = m_pTable->TakeValueArray(selection.m_nCount);
  for (std::uint16_t k = 0; k < selection.m_nCount; ++k) {
    auto* pField = static_cast<COutlookField*>(m_pTable->GetField(selection.m_pFieldIndexes[k]));
    if (pField == nullptr) continue;  // an index past the field list selects nothing
    CMessageScope scope(m_pTable->m_shownMessages, pField);
    if constexpr (bKeyForm) {
      // A key value that cannot be converted still goes to the engine as it stands.
      GetKeyValue(*pField, pValues[k]);
    } else {
      GetValue(*pField, pValues[k]);
      // A value without its field marks the whole record unreadable.
      if (pValues[k].m_pField == nullptr) return nullptr;
    }
  }
  m_pValues = pValues.release();
  m_nValues = selection.m_nCount;
  return m_pValues;
}

void COutlookRecord::DeleteValues() noexcept {
  if (m_pValues == nullptr || m_pTable == nullptr) return CSQLRecord::DeleteValues();
  m_pTable->KeepValueArray(std::unique_ptr<CSQLFieldValue[]>(m_pValues), m_nValues);
  m_pValues = nullptr;
}

CSQLFieldValue* COutlookRecord::FetchValues() {
  if (m_bUnreadable) return nullptr;
  return Fetch<false>(m_pTable->m_valueSelection);
}

CSQLFieldValue* COutlookRecord::FetchKeyValues() { return Fetch<true>(m_pTable->m_keySelection); }

const CFieldRow* COutlookRecord::RowOf(const COutlookField& field) const {
  if (field.m_pRow == nullptr || field.m_nRowOf != field.m_nStringId) {
    field.m_pRow = m_pTable->FindRow(field.m_nStringId);
    field.m_nRowOf = field.m_nStringId;
  }
  return field.m_pRow;
}

bool COutlookRecord::GetValue(COutlookField& field, CSQLFieldValue& value) {
  value.m_pField = &field;
  value.m_bNull = 0;
  if (field.m_nStringId == 0) return ConvertUserFieldValue(field, value);
  if (const CFieldRow* pRow = RowOf(field)) ReadBuiltIn(*pRow, value, false);
  return true;
}

bool COutlookRecord::GetKeyValue(COutlookField& field, CSQLFieldValue& value) {
  value.m_pField = &field;
  if (field.m_nStringId == 0) return ConvertUserKeyValue(*this, field, value);
  if (const CFieldRow* pRow = RowOf(field)) ReadBuiltIn(*pRow, value, true);
  return true;
}

bool COutlookRecord::ConvertUserFieldValue(COutlookField& field, CSQLFieldValue& value) {
  return ConvertUserValue(*this, field, value);
}

void COutlookRecord::ReadCustomValue(const CFieldRow&, CSQLFieldValue&, bool) {}

void COutlookRecord::ReadBuiltIn(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm) {
  if (m_pItem == nullptr) return;
  try {
    ReadProperty(row, value, bKeyForm);
  } catch (const automation::AutomationError& error) {
    if (!automation::IsMissingMember(error)) throw;
    // An item of another kind than the folder's (a meeting request among mail) lacks the
    // member: the field is null, its text empty and its number 0 in either form.
    const std::uint16_t nType = bKeyForm ? row.nKeyType : row.nType;
    if (nType == zv::kTypeText || nType == zv::kTypeMemo) {
      value.SetText(std::string());
    } else {
      value.SetInteger(0);
    }
    value.m_bNull = 1;
  }
}

void COutlookRecord::ReadProperty(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm) {
  automation::DispatchDriver& item = *m_pItem;
  switch (row.nKind) {
    case ConversionKind::kNone:
      // No property feeds the field: both forms are null, so the engine never takes whatever
      // its buffer held for a value.
      value.SetNullText();
      value.m_bNull = 1;
      return;
    case ConversionKind::kText:
    case ConversionKind::kMemo:
      // Into the value's own storage, whose buffer the last record's text left behind.
      item.GetString(row.nDispId, value.TextStorage());
      value.UseTextStorage();
      return;
    case ConversionKind::kInteger:
      value.SetInteger(item.GetLong(row.nDispId));
      return;
    case ConversionKind::kBoolean:
      value.SetByte(item.GetBool(row.nDispId) == 1 ? 1 : 0);
      return;
    case ConversionKind::kReadFlag:
      value.SetByte(item.GetBool(row.nDispId) == 1 ? 0 : 1);
      return;
    case ConversionKind::kDate: {
      double dDate = item.GetDate(row.nDispId);
      value.SetInteger(bKeyForm ? PackDate(dDate) : DateDayNumber(dDate));
      return;
    }
    case ConversionKind::kTimeOfDay: {
      double dDate = item.GetDate(row.nDispId);
      if (bKeyForm) {
        value.SetInteger(PackTime(dDate));
      } else {
        value.SetText(FormatTime(dDate));
      }
      return;
    }
    case ConversionKind::kEnumeration: {
      std::int32_t n = item.GetLong(row.nDispId);
      if (bKeyForm) {
        value.SetInteger(n);
      } else {
        value.SetText(m_pTable->EnumTextOf(row.nEnumeration, n));
      }
      return;
    }
    case ConversionKind::kElement: {
      const std::int32_t nIndex =
          row.nListLevel < kMaxListLevels ? m_anElements[row.nListLevel] : 0;
      // The table's current item keeps its lists for all the records of its elements.
      const CTableDefinition& definition = m_pTable->GetDefinition();
      const bool bKept = m_pTable->m_pCurrentItem.get() == m_pItem &&
                         row.nListLevel < definition.nLists &&
                         definition.pLists[row.nListLevel].nDispId == row.nDispId;
      std::vector<std::string> read;
      if (!bKept) read = ReadElementsOf(item, row.nDispId);
      const std::vector<std::string>& elements =
          bKept ? m_pTable->CurrentElements(row.nListLevel) : read;
      if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= elements.size()) {
        // No element (an empty list).
        value.SetText(std::string());
        value.m_bNull = 1;
      } else {
        value.SetText(elements[static_cast<std::size_t>(nIndex)]);
      }
      return;
    }
    case ConversionKind::kCustom:
      ReadCustomValue(row, value, bKeyForm);
      return;
  }
}

bool COutlookRecord::FindUserProperty(const std::string& strFieldName,
                                      automation::DispatchDriver& property, bool& bFound,
                                      std::int32_t* pnUserType) {
  bFound = false;
  if (m_pItem == nullptr) return true;
  const std::string& strSuffix = m_pTable->UserSuffix();
  automation::DispatchDriver fetched, prop;
  automation::DispatchDriver* pProps = m_pTable->FetchUserProperties(*m_pItem, fetched);
  if (pProps == nullptr) return m_pTable->GetDefinition().bGuardUserProperties;
  std::string strName;
  for (std::int32_t j = 1; j <= pProps->GetCount(); ++j) {
    if (!pProps->GetItem(j, prop)) continue;
    std::int32_t nUserType = prop.GetLong(automation::dispid::kType);
    prop.GetString(automation::dispid::kName, strName);
    if (!IsUserFieldOf(strFieldName, strName, nUserType, strSuffix)) continue;
    property = std::move(prop);
    bFound = true;
    if (pnUserType != nullptr) *pnUserType = nUserType;
    return true;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// COutlookRecord: key lookups
// ---------------------------------------------------------------------------------------------

bool COutlookRecord::MatchesKey(std::uint16_t, CSQLField* pField, const void* pKey,
                                const std::uint16_t* pbKeyIsNull) {
  if (m_bUnreadable) return false;
  if (pbKeyIsNull != nullptr && *pbKeyIsNull != 0) return false;
  if (pField == nullptr || pKey == nullptr) return false;
  CSQLFieldValue value;
  {
    CMessageScope scope(m_pTable->m_shownMessages, pField);
    GetKeyValue(*static_cast<COutlookField*>(pField), value);
  }
  // The key sits in the engine's buffer at any offset: read it bytewise.
  const auto* pbKey = static_cast<const unsigned char*>(pKey);
  switch (pField->m_nKeyType) {
    case 1:
      return value.m_value.nByte == pbKey[0];
    case 3: {
      std::uint16_t n = 0;
      std::memcpy(&n, pbKey, sizeof n);
      return value.m_value.nWord == n;
    }
    case 4:
    case 5: {
      std::int32_t n = 0;
      std::memcpy(&n, pbKey, sizeof n);
      return value.m_value.nInteger == n;
    }
    case 6: {
      double d = 0.0;
      std::memcpy(&d, pbKey, sizeof d);
      return value.m_value.dDouble == d;  // a NaN never matches
    }
    case zv::kTypeText: {
      const char* pszKey = static_cast<const char*>(pKey);
      if (value.m_nKind != CSQLFieldValue::kKindBuffer &&
          value.m_nKind != CSQLFieldValue::kKindString)
        return value.m_value.abRaw[0] == pbKey[0];
      const char* pszText = value.GetText();
      if (pszText == nullptr) return false;
      // The engine's key holds the text as the key buffer does: tabs expanded and cut to the
      // field's length, so the record's text is compared in that form.
      std::string text = ExpandTabs(pszText);
      std::size_t nMax = pField->m_nLength > 0 ? pField->m_nLength - 1u : 0u;
      if (text.size() > nMax) text.resize(nMax);
      if (value.m_nKind == CSQLFieldValue::kKindBuffer)
        return CompareTextNoCase(text.c_str(), pszKey) == 0;
      return std::strcmp(text.c_str(), pszKey) == 0;
    }
    default:
      return false;
  }
}
