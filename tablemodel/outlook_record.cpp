// tablemodel/outlook_record.cpp: reading an Outlook record's values, from the item or its
// recurrence pattern, and matching its keys.
#include "tablemodel/outlook_record.h"

#include <cstring>
#include <memory>
#include <vector>

#include "automation/dispids.h"
#include "automation/item_dispids.h"
#include "tablemodel/conversions.h"
#include "tablemodel/outlook_table.h"
#include "tablemodel/user_values.h"

namespace tablemodel {

namespace {

// The answer `kept` holds, read with `read` when it holds none yet.
template <typename T, typename Read>
T& Once(std::optional<T>& kept, const Read& read) {
  if (!kept) kept.emplace(read());
  return *kept;
}

// Whether the value form shows a pattern row's value, from what `kept` holds of `pattern`.
bool ShowsValue(const CRecurrenceCondition& condition, CKeptRecurrence& kept,
                automation::DispatchDriver& pattern) {
  if (condition.m_nTypeMask != kAnyRecurrenceType) {
    const std::int32_t nType = Once(
        kept.m_nType, [&] { return pattern.GetLong(automation::dispid::kPatternRecurrenceType); });
    if (nType < 0 || nType > 7 || (condition.m_nTypeMask & (1u << nType)) == 0) return false;
  }
  if (condition.m_bUnlessNoEndDate && Once(kept.m_bNoEndDate, [&] {
        return pattern.GetBool(automation::dispid::kPatternNoEndDate) == 1;
      }))
    return false;
  return true;
}

}  // namespace

COutlookRecord::COutlookRecord(COutlookTable& table, std::uint32_t nItem,
                               automation::DispatchDriver* pItem) noexcept
    : m_table(table), m_pItem(pItem), m_nItem(nItem) {}

const CTableDefinition& COutlookRecord::GetDefinition() const noexcept {
  return m_table.GetDefinition();
}

template <bool bKeyForm>
CSQLFieldValue* COutlookRecord::Fetch(const CFieldSelection& selection) {
  DeleteValues();
  // Held here until every value is read, so an automation error frees what was fetched.
  std::unique_ptr<CSQLFieldValue[]> pValues = m_table.TakeValueArray(selection.m_nCount);
  // One scope for the record, its source moved on to each field in turn.
  CMessageScope scope(m_table.m_shownMessages, nullptr);
  for (std::uint16_t k = 0; k < selection.m_nCount; ++k) {
    auto* pField = static_cast<COutlookField*>(m_table.GetField(selection.m_pFieldIndexes[k]));
    if (pField == nullptr) continue;  // an index past the field list selects nothing
    scope.m_pSource = pField;
    if constexpr (bKeyForm) {
      GetKeyValue(*pField, pValues[k]);
    } else {
      GetValue(*pField, pValues[k]);
      // A value without its field marks the whole record unreadable.
      if (pValues[k].m_pField == nullptr) return nullptr;
    }
  }
  SetValues(pValues.release());
  m_nValues = selection.m_nCount;
  return GetValues();
}

void COutlookRecord::DeleteValues() noexcept {
  CSQLFieldValue* pValues = TakeValues();
  if (pValues != nullptr)
    m_table.KeepValueArray(std::unique_ptr<CSQLFieldValue[]>(pValues), m_nValues);
}

CSQLFieldValue* COutlookRecord::FetchValues() {
  if (!IsReadable()) return nullptr;
  return Fetch<false>(m_table.GetValueSelection());
}

CSQLFieldValue* COutlookRecord::FetchKeyValues() { return Fetch<true>(m_table.GetKeySelection()); }

const CFieldRow* COutlookRecord::RowOf(const COutlookField& field) const {
  if (field.m_pRow == nullptr || field.m_nRowOf != field.m_nStringId) {
    field.m_pRow = m_table.FindRow(field.m_nStringId);
    field.m_nRowOf = field.m_nStringId;
  }
  return field.m_pRow;
}

void COutlookRecord::GetValue(COutlookField& field, CSQLFieldValue& value) {
  value.m_pField = &field;
  value.m_bNull = 0;
  if (GetDefinition().m_bValuesNeedUserProperties &&
      (m_pItem == nullptr || !m_table.HasUserProperties(*m_pItem))) {
    value.m_pField = nullptr;
    return;
  }
  if (field.m_nStringId == 0) return ConvertUserValue(*this, field, value);
  if (const CFieldRow* pRow = RowOf(field)) ReadBuiltIn(*pRow, value, false);
}

void COutlookRecord::GetKeyValue(COutlookField& field, CSQLFieldValue& value) {
  value.m_pField = &field;
  if (field.m_nStringId == 0) return ConvertUserKeyValue(*this, field, value);
  if (const CFieldRow* pRow = RowOf(field)) ReadBuiltIn(*pRow, value, true);
}

void COutlookRecord::ReadBuiltIn(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm) {
  if (m_pItem == nullptr) return;
  try {
    if (row.m_nSource == ValueSource::kRecurrencePattern) {
      ReadFromPattern(row, value, bKeyForm);
    } else {
      ReadProperty(*m_pItem, row, value, bKeyForm);
    }
  } catch (const automation::AutomationError& error) {
    if (!automation::IsMissingMember(error)) throw;
    SetMissingMember(row, value, bKeyForm);
  }
}

void COutlookRecord::SetMissingMember(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm) {
  // An item of another kind than the folder's (a meeting request among mail) lacks the member:
  // the field is null, its text empty and its number 0 in either form.
  const std::uint16_t nType = bKeyForm ? row.m_nKeyType : row.m_nType;
  if (nType == zv::kTypeText || nType == zv::kTypeMemo) {
    value.SetText(std::string());
  } else {
    value.SetInteger(0);
  }
  value.m_bNull = 1;
}

bool COutlookRecord::DeliverValues(const CFieldSelection& values, void* pFlat,
                                   std::uint16_t* pNulls, MemoFile* pMemoFile) {
  if (&values != &m_table.GetValueSelection())
    return CSQLRecord::DeliverValues(values, pFlat, pNulls, pMemoFile);
  if (!IsReadable()) return false;
  bool bAnyField = false;
  const std::vector<CValueStep>& steps = m_table.ValueSteps(bAnyField);
  // Asked before the first value, as the first value's reading asks it; its answer is kept for
  // the item, so no value asks again.
  if (bAnyField && GetDefinition().m_bValuesNeedUserProperties &&
      !m_table.HasUserProperties(*m_pItem))
    return false;
  CMessageScope scope(m_table.m_shownMessages, nullptr);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const CValueStep& step = steps[k];
    void* pDest = static_cast<char*>(pFlat) + step.m_nOffset;
    if (step.m_pField == nullptr) {
      pNulls[k] = 1;
      continue;
    }
    if (step.m_pRow != nullptr && DeliverBuiltIn(step, pDest, pMemoFile, &pNulls[k])) continue;
    scope.m_pSource = step.m_pField;
    if (!DeliverOwnValue(*step.m_pField, pDest, pMemoFile, &pNulls[k])) return false;
  }
  return true;
}

// Out of line: the loop above, which every record runs through, stays small.
__attribute__((noinline)) bool COutlookRecord::DeliverOwnValue(COutlookField& field, void* pDest,
                                                               MemoFile* pMemoFile,
                                                               std::uint16_t* pIsNull) {
  CSQLFieldValue& value = m_table.m_stepValue;
  if (field.m_nStringId == 0) {
    // The gate GetValue keeps for every field (DeliverValues has already passed it, and its
    // answer is kept for the item).
    if (GetDefinition().m_bValuesNeedUserProperties && !m_table.HasUserProperties(*m_pItem))
      return false;
    DeliverUserValue(*this, field, value, pDest, pMemoFile, pIsNull);
    return true;
  }
  value.Reset();
  GetValue(field, value);
  // Only a record without the user properties its values need loses a field, and
  // DeliverValues has turned such a record away before its first field.
  if (value.m_pField == nullptr) return false;
  value.CopyTo(pDest, pMemoFile, pIsNull);
  return true;
}

bool COutlookRecord::DeliverBuiltIn(const CValueStep& step, void* pDest, MemoFile* pMemoFile,
                                    std::uint16_t* pIsNull) {
  const CFieldRow& row = *step.m_pRow;
  const std::uint16_t nType = step.m_pField->m_nType;
  const bool bText = row.m_nKind == ConversionKind::kText || row.m_nKind == ConversionKind::kMemo ||
                     row.m_nKind == ConversionKind::kTimeOfDay ||
                     row.m_nKind == ConversionKind::kEnumeration;
  const std::size_t nBytes = bText ? 0 : FixedValueWidth(nType);
  if (bText ? nType != zv::kTypeText && nType != zv::kTypeMemo : nBytes == 0) return false;
  automation::DispatchDriver& item = *m_pItem;
  *pIsNull = 0;
  try {
    if (bText) {
      std::string& text = m_table.m_strStepText;
      const std::string* pText = &text;
      if (row.m_nKind == ConversionKind::kEnumeration) {
        pText = &m_table.EnumTextOf(row.m_nEnumeration, item.GetLong(row.m_nDispId));
      } else if (row.m_nKind == ConversionKind::kTimeOfDay) {
        text = FormatTime(item.GetDate(row.m_nDispId));
      } else {
        item.GetString(row.m_nDispId, text);
      }
      if (nType == zv::kTypeText) {
        WriteTextField(pText->data(), pText->size(), step.m_pField->m_nLength, pDest, pIsNull);
      } else {
        WriteMemoField(pText->c_str(), pDest, pMemoFile, pIsNull);
      }
      return true;
    }
    CSQLFieldValue::CStorage raw;
    std::memset(&raw, 0, sizeof raw);
    // One call for every kind: a yes/no comes as 1 or 0, a date as itself, a number as itself.
    const bool bYesNo =
        row.m_nKind == ConversionKind::kBoolean || row.m_nKind == ConversionKind::kReadFlag;
    const automation::VarType nAsked = bYesNo                                 ? automation::VT_BOOL
                                       : row.m_nKind == ConversionKind::kDate ? automation::VT_DATE
                                                                              : automation::VT_I4;
    const double dValue = item.GetNumber(row.m_nDispId, nAsked);
    switch (row.m_nKind) {
      case ConversionKind::kBoolean:
        raw.m_nByte = dValue == 1.0 ? 1 : 0;
        break;
      case ConversionKind::kReadFlag:
        raw.m_nByte = dValue == 1.0 ? 0 : 1;
        break;
      case ConversionKind::kDate:
        raw.m_nInteger = DayNumberOfOleDate(dValue);
        break;
      default:
        raw.m_nInteger = static_cast<std::int32_t>(dValue);
        break;
    }
    // Each width its own copy: a copy of a width known only here would be a library call.
    switch (nBytes) {
      case 1:
        std::memcpy(pDest, raw.m_abRaw, 1);
        break;
      case 2:
        std::memcpy(pDest, raw.m_abRaw, 2);
        break;
      case 4:
        std::memcpy(pDest, raw.m_abRaw, 4);
        break;
      case 8:
        std::memcpy(pDest, raw.m_abRaw, 8);
        break;
      default:
        std::memcpy(pDest, raw.m_abRaw, nBytes);
        break;
    }
  } catch (const automation::AutomationError& error) {
    if (!automation::IsMissingMember(error)) throw;
    DeliverMissingMember(step, pDest, pMemoFile, pIsNull);
  }
  return true;
}

// Out of line: only an item of another kind than the folder's comes here.
__attribute__((noinline)) void COutlookRecord::DeliverMissingMember(const CValueStep& step,
                                                                    void* pDest,
                                                                    MemoFile* pMemoFile,
                                                                    std::uint16_t* pIsNull) {
  CSQLFieldValue& value = m_table.m_stepValue;
  value.Reset();
  value.m_pField = step.m_pField;
  SetMissingMember(*step.m_pRow, value, false);
  value.CopyTo(pDest, pMemoFile, pIsNull);
}

void COutlookRecord::ReadFromPattern(const CFieldRow& row, CSQLFieldValue& value, bool bKeyForm) {
  // The table keeps the current item's recurrence for all its records; an item it no longer
  // holds reads its own for this value alone.
  CKeptRecurrence own;
  CKeptRecurrence& kept = m_table.HoldsCurrentItem(m_pItem) ? m_table.m_recurrence : own;
  automation::DispatchDriver& item = *m_pItem;
  // A single item has no pattern to read: its values are null, and their key forms stay 0.
  if (!Once(kept.m_bRecurring, [&] { return item.GetBool(GetDefinition().m_nIsRecurring) == 1; })) {
    if (!bKeyForm) value.m_bNull = 1;
    return;
  }
  automation::DispatchDriver& pattern = Once(kept.m_pattern, [&] {
    return item.CallObjectMethod(automation::dispid::kGetRecurrencePattern);
  });
  if (!pattern || (!bKeyForm && !ShowsValue(row.m_condition, kept, pattern))) {
    if (!bKeyForm) value.m_bNull = 1;
    return;
  }
  ReadProperty(pattern, row, value, bKeyForm);
}

void COutlookRecord::ReadProperty(automation::DispatchDriver& source, const CFieldRow& row,
                                  CSQLFieldValue& value, bool bKeyForm) {
  switch (row.m_nKind) {
    case ConversionKind::kNone:
      // No property feeds the field: both forms are null, so the engine never takes whatever
      // its buffer held for a value.
      value.SetNullText();
      value.m_bNull = 1;
      return;
    case ConversionKind::kText:
    case ConversionKind::kMemo:
      // Into the value's own storage, whose buffer the last record's text left behind.
      source.GetString(row.m_nDispId, value.TextStorage());
      value.UseTextStorage();
      return;
    case ConversionKind::kInteger:
      value.SetInteger(source.GetLong(row.m_nDispId));
      return;
    case ConversionKind::kBoolean:
      value.SetByte(source.GetBool(row.m_nDispId) == 1 ? 1 : 0);
      return;
    case ConversionKind::kReadFlag:
      value.SetByte(source.GetBool(row.m_nDispId) == 1 ? 0 : 1);
      return;
    case ConversionKind::kDate: {
      double dDate = source.GetDate(row.m_nDispId);
      value.SetInteger(bKeyForm ? PackDate(dDate) : DayNumberOfOleDate(dDate));
      return;
    }
    case ConversionKind::kTimeOfDay: {
      double dDate = source.GetDate(row.m_nDispId);
      if (bKeyForm) {
        value.SetInteger(PackTime(dDate));
      } else {
        value.SetText(FormatTime(dDate));
      }
      return;
    }
    case ConversionKind::kEnumeration: {
      std::int32_t n = source.GetLong(row.m_nDispId);
      if (bKeyForm) {
        value.SetInteger(n);
      } else {
        value.SetText(m_table.EnumTextOf(row.m_nEnumeration, n));
      }
      return;
    }
    case ConversionKind::kElement:
      ReadElement(source, row, value);
      return;
  }
}

// Kept apart from ReadProperty: only the tables that expand a list take this path, and the
// others' per-value path stays the smaller for it.
void COutlookRecord::ReadElement(automation::DispatchDriver& source, const CFieldRow& row,
                                 CSQLFieldValue& value) {
  const std::int32_t nIndex =
      row.m_nListLevel < kMaxListLevels ? m_anElements[row.m_nListLevel] : 0;
  // The table's current item keeps its lists for all the records of its elements.
  const CTableDefinition& definition = GetDefinition();
  const bool bKept = m_table.HoldsCurrentItem(&source) && row.m_nListLevel < definition.m_nLists &&
                     definition.m_pLists[row.m_nListLevel].m_nDispId == row.m_nDispId;
  std::vector<std::string> read;
  if (!bKept) read = ReadElementListIfAny(source, row.m_nDispId);
  const std::vector<std::string>& elements =
      bKept ? m_table.CurrentElements(row.m_nListLevel) : read;
  if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= elements.size()) {
    // No element (an empty list).
    value.SetText(std::string());
    value.m_bNull = 1;
  } else {
    value.SetText(elements[static_cast<std::size_t>(nIndex)]);
  }
}

bool COutlookRecord::FindUserProperty(const std::string& strFieldName,
                                      automation::DispatchDriver& property, bool& bFound,
                                      std::int32_t* pnUserType) {
  bFound = false;
  if (m_pItem == nullptr) return true;
  const std::string& strSuffix = m_table.UserSuffix();
  automation::DispatchDriver fetched;
  automation::DispatchDriver* pProps = m_table.FetchUserProperties(*m_pItem, fetched);
  if (pProps == nullptr) return GetDefinition().m_bGuardUserProperties;
  // Each property in turn goes into `property` itself, and its name into a buffer the table
  // keeps: a search per field and record makes no driver or text of its own.
  std::string& strName = m_table.m_strStepName;
  for (std::int32_t j = 1; j <= pProps->GetCount(); ++j) {
    if (!pProps->GetItem(j, property)) continue;
    std::int32_t nUserType = property.GetLong(automation::dispid::kType);
    property.GetString(automation::dispid::kName, strName);
    if (!IsUserFieldOf(strFieldName, strName, nUserType, strSuffix)) continue;
    bFound = true;
    if (pnUserType != nullptr) *pnUserType = nUserType;
    return true;
  }
  property.ReleaseDispatch();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Key lookups
// ---------------------------------------------------------------------------------------------

bool COutlookRecord::MatchesKey(std::uint16_t, CSQLField* pField, const void* pKey,
                                const std::uint16_t* pbKeyIsNull) {
  if (!IsReadable()) return false;
  if (pbKeyIsNull != nullptr && *pbKeyIsNull != 0) return false;
  if (pField == nullptr || pKey == nullptr) return false;
  CSQLFieldValue value;
  {
    CMessageScope scope(m_table.m_shownMessages, pField);
    GetKeyValue(*static_cast<COutlookField*>(pField), value);
  }
  return value.KeyEquals(pKey);
}

}  // namespace tablemodel
