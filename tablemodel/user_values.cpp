// tablemodel/user_values.cpp: user-defined property types, field names and value conversions.
#include "tablemodel/user_values.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "automation/dispids.h"
#include "language/language.h"
#include "tablemodel/conversions.h"
#include "tablemodel/field_row.h"
#include "tablemodel/field_value.h"
#include "tablemodel/outlook_record.h"

namespace tablemodel {

namespace {

using automation::Variant;

// Outlook numbers its user-property types olNumber = 3 and olDuration = 7. Number fields are
// doubles and duration fields whole minutes; 40 is not an Outlook type but reads as a number
// should it ever appear. Type 5 makes two fields and never uses the shape columns. Integers and
// enumerations are 32-bit numbers; formulas, combinations, smart-from fields and any type not
// listed read as the text of their value.
constexpr CUserTypeRow kUserTypes[] = {
    {usertype::kText, UserConversion::kText, 11, 256, 11, 256},
    {usertype::kNumber, UserConversion::kNumber, 6, 8, 6, 8},
    {usertype::kDateTime, UserConversion::kDateTime, 255, 0, 255, 0},
    {usertype::kYesNo, UserConversion::kYesNo, 8, 2, 1, 1},
    {usertype::kDuration, UserConversion::kDuration, 5, 4, 5, 4},
    {usertype::kKeywords, UserConversion::kKeywords, 11, 256, 11, 256},
    {usertype::kPercent, UserConversion::kPercent, 6, 8, 6, 8},
    {usertype::kCurrency, UserConversion::kCurrency, 7, 8, 5, 4},
    {usertype::kFormula, UserConversion::kValueText, 11, 256, 11, 256},
    {usertype::kCombination, UserConversion::kValueText, 11, 256, 11, 256},
    {usertype::kInteger, UserConversion::kInteger, 5, 4, 5, 4},
    {usertype::kEnumeration, UserConversion::kInteger, 5, 4, 5, 4},
    {usertype::kSmartFrom, UserConversion::kValueText, 11, 256, 11, 256},
    {usertype::kLegacyNumber, UserConversion::kNumber, 6, 8, 6, 8},
};
constexpr CUserTypeRow kOtherUserType = {0, UserConversion::kValueText, 11, 256, 11, 256};

// The suffix every user-defined field name ends in: string 4000, " (User Defined)".
constexpr std::uint16_t kUserDefinedSuffixId = 4000;

// The text of a user text value; a value that holds no string is coerced to one, and one that
// cannot be gives an empty text.
std::string TextOf(const Variant& data) {
  if (data.Type() == automation::VT_BSTR) return AnsiTextOrThrow(data.GetBstr());
  if (data.Type() == automation::VT_EMPTY || data.Type() == automation::VT_NULL) return {};
  try {
    return AnsiTextOrThrow(automation::ChangeType(data, automation::VT_BSTR).GetBstr());
  } catch (const automation::AutomationError&) {
    return {};
  }
}

// The OLE date of a date-and-time value; false when the value holds none.
bool DateOf(const Variant& data, double& dDate) {
  if (data.Type() == automation::VT_DATE) {
    dDate = data.GetDate();
    return true;
  }
  if (data.Type() == automation::VT_EMPTY || data.Type() == automation::VT_NULL) return false;
  try {
    dDate = automation::ChangeType(data, automation::VT_DATE).GetDate();
    return true;
  } catch (const automation::AutomationError&) {
    return false;
  }
}

// The yes/no of a value: a VT_BOOL is true when non-zero; anything else is coerced, and what
// cannot be coerced is false.
bool YesOf(const Variant& data) {
  if (data.Type() == automation::VT_BOOL) return data.GetBool() != 0;
  if (data.Type() == automation::VT_EMPTY || data.Type() == automation::VT_NULL) return false;
  try {
    return automation::ChangeType(data, automation::VT_BOOL).GetBool() != 0;
  } catch (const automation::AutomationError&) {
    return false;
  }
}

// A VT_R4 (widened) or VT_R8 value; false for any other type.
bool RealOf(const Variant& data, double& d) {
  if (data.Type() == automation::VT_R4) {
    d = static_cast<double>(data.GetR4());
    return true;
  }
  if (data.Type() == automation::VT_R8) {
    d = data.GetR8();
    return true;
  }
  return false;
}

}  // namespace

const CUserTypeRow& FindUserType(std::int32_t nUserType) noexcept {
  for (const CUserTypeRow& row : kUserTypes)
    if (row.m_nUserType == nUserType) return row;
  return kOtherUserType;
}

bool CoerceValue(const Variant& data, automation::VarType nType, Variant& out) {
  try {
    out = automation::ChangeType(data, nType);
    return true;
  } catch (const automation::AutomationError&) {
    return false;
  }
}

void SetCurrencyValue(const Variant& data, bool bKeyForm, CSQLFieldValue& value) {
  Variant currency;
  if (!CoerceValue(data, automation::VT_CY, currency)) {
    value.m_bNull = 1;
    return;
  }
  const std::int64_t nTenThousandths = currency.GetCy();
  if (!bKeyForm) {
    value.SetDouble(static_cast<double>(nTenThousandths) / 10000.0);
    return;
  }
  // Whole cents, so that the amount is the key divided by 100.
  std::int64_t nCents = nTenThousandths / 100;
  const std::int64_t nRest = nTenThousandths % 100;
  if (nRest >= 50) ++nCents;
  if (nRest <= -50) --nCents;
  if (nCents > INT32_MAX) nCents = INT32_MAX;
  if (nCents < INT32_MIN) nCents = INT32_MIN;
  value.SetInteger(static_cast<std::int32_t>(nCents));
}

std::vector<CQXFieldInfo> UserFieldInfos(const std::string& strName, std::int32_t nUserType,
                                         const std::string& strSuffix) {
  std::vector<CQXFieldInfo> infos;
  if (nUserType == usertype::kDateTime) {
    infos.emplace_back(strName + " (Date)" + strSuffix, 9, 4, 5, 4);
    infos.emplace_back(strName + " (Time)" + strSuffix, 11, 14, 5, 4);
  } else if (nUserType == usertype::kDuration) {
    infos.emplace_back(strName + " (minutes)" + strSuffix, 5, 4, 5, 4);
  } else {
    const CUserTypeRow& row = FindUserType(nUserType);
    infos.emplace_back(strName + strSuffix, row.m_nType, row.m_nLength, row.m_nKeyType,
                       row.m_nKeySize);
  }
  return infos;
}

namespace {

// Whether `strField` is `strName` + `pszMiddle` + `strSuffix`.
bool IsNamed(const std::string& strField, const std::string& strName, const char* pszMiddle,
             const std::string& strSuffix) {
  const std::size_t nMiddle = std::strlen(pszMiddle);
  return strField.size() == strName.size() + nMiddle + strSuffix.size() &&
         strField.compare(0, strName.size(), strName) == 0 &&
         strField.compare(strName.size(), nMiddle, pszMiddle) == 0 &&
         strField.compare(strName.size() + nMiddle, std::string::npos, strSuffix) == 0;
}

}  // namespace

bool IsUserFieldOf(const std::string& strFieldName, const std::string& strName,
                   std::int32_t nUserType, const std::string& strSuffix) {
  // The names UserFieldInfos gives, compared in place.
  if (nUserType == usertype::kDateTime) {
    return IsNamed(strFieldName, strName, " (Date)", strSuffix) ||
           IsNamed(strFieldName, strName, " (Time)", strSuffix);
  }
  if (nUserType == usertype::kDuration)
    return IsNamed(strFieldName, strName, " (minutes)", strSuffix);
  return IsNamed(strFieldName, strName, "", strSuffix);
}

bool IsUserFieldKnown(const std::string& strName, std::int32_t nUserType,
                      const std::vector<CQXFieldInfo>& infos, const std::string& strSuffix) {
  for (const CQXFieldInfo& info : infos)
    if (IsUserFieldOf(info.m_strName, strName, nUserType, strSuffix)) return true;
  return false;
}

// ---------------------------------------------------------------------------------------------
// One conversion per type
// ---------------------------------------------------------------------------------------------

void ConvertUserVariant(std::int32_t nUserType, const Variant& data, const COutlookField& field,
                        bool bKeyForm, CSQLFieldValue& value) {
  switch (FindUserType(nUserType).m_nConversion) {
    case UserConversion::kText:
      value.SetText(CutText(TextOf(data), kMaxUserText));
      return;

    case UserConversion::kNumber: {
      double d = 0.0;
      if (!RealOf(data, d)) ShowConversionMessage("In case olNumber, no VT matches");
      value.SetDouble(d);
      return;
    }

    case UserConversion::kDuration:
      if (data.Type() == automation::VT_I2) {
        value.SetInteger(data.GetI2());  // sign-extended
      } else if (data.Type() == automation::VT_I4) {
        value.SetInteger(data.GetI4());
      } else {
        ShowConversionMessage("In case olDuration, no VT matches");
        value.SetInteger(0);
      }
      return;

    case UserConversion::kDateTime: {
      // The field's own type says which half of the date this field shows.
      if (field.m_nType != zv::kTypeDayNumber && field.m_nType != zv::kTypeText) {
        ShowConversionMessage(bKeyForm ? "Invalid index date time field"
                                       : "Unknown date time field");
        return;
      }
      double dDate = 0.0;
      if (!DateOf(data, dDate)) {
        value.m_bNull = 1;
        return;
      }
      if (field.m_nType == zv::kTypeDayNumber) {
        value.SetInteger(bKeyForm ? PackDate(dDate) : DayNumberOfOleDate(dDate));
      } else if (bKeyForm) {
        value.SetInteger(PackTime(dDate));
      } else {
        value.SetText(FormatTime(dDate));
      }
      return;
    }

    case UserConversion::kYesNo:
      value.SetByte(YesOf(data) ? 1 : 0);
      return;

    case UserConversion::kKeywords:
      value.SetText(data.Type() == automation::VT_BSTR ? AnsiTextOrThrow(data.GetBstr())
                                                       : JoinKeywords(data));
      return;

    case UserConversion::kPercent: {
      double d = 0.0;
      if (RealOf(data, d)) {
        value.SetDouble(d * 100.0);
      } else {
        ShowConversionMessage("In case olPercent, no VT matches");
        value.SetDouble(0.0);
      }
      return;
    }

    case UserConversion::kCurrency:
      SetCurrencyValue(data, bKeyForm, value);
      return;

    case UserConversion::kInteger: {
      Variant number;
      if (CoerceValue(data, automation::VT_I4, number)) {
        value.SetInteger(number.GetI4());
      } else {
        value.m_bNull = 1;
      }
      return;
    }

    case UserConversion::kValueText: {
      Variant text;
      if (CoerceValue(data, automation::VT_BSTR, text)) {
        value.SetText(CutText(AnsiTextOrThrow(text.GetBstr()), kMaxUserText));
      } else {
        value.m_bNull = 1;
      }
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Value form and key form of a user-defined field
// ---------------------------------------------------------------------------------------------

namespace {

// What the search for a user-defined field's property found.
enum class UserFound : std::uint8_t {
  kNoCollection,  // the item's collection cannot be had
  kNone,          // no property of the field, or one of another shape
  kValue,         // the property's value
};

// Finds `field`'s property of `record`'s item and reads its Value into `data`.
UserFound FindUserValue(COutlookRecord& record, COutlookField& field, std::int32_t& nUserType,
                        Variant& data) {
  automation::DispatchDriver property;
  bool bFound = false;
  if (!record.FindUserProperty(field.m_strName, property, bFound, &nUserType))
    return UserFound::kNoCollection;
  if (!bFound) return UserFound::kNone;
  // Two items can carry properties of one name with different types; the field has the shape
  // of the first type seen. A value of another shape would put the bytes of one kind of value
  // into a field of another, so it reads as null.
  if (nUserType != usertype::kDateTime) {
    const CUserTypeRow& row = FindUserType(nUserType);
    if (row.m_nType != field.m_nType || row.m_nKeyType != field.m_nKeyType) return UserFound::kNone;
  }
  data = property.GetVariant(automation::dispid::kValue);
  return UserFound::kValue;
}

// The value FindUserValue found, converted into `value`: the value form by the table
// definition's own conversion where it has one, the key form always by the shared one.
void ConvertFoundValue(COutlookRecord& record, const COutlookField& field, std::int32_t nUserType,
                       const Variant& data, bool bKeyForm, CSQLFieldValue& value) {
  const CUserValueConversion pConvert = record.GetDefinition().m_pConvertUserValue;
  if (!bKeyForm && pConvert != nullptr) {
    pConvert(nUserType, data, field, value);
  } else {
    ConvertUserVariant(nUserType, data, field, bKeyForm, value);
  }
}

void ConvertUser(COutlookRecord& record, COutlookField& field, CSQLFieldValue& value,
                 bool bKeyForm) {
  std::int32_t nUserType = 0;
  Variant data;
  switch (FindUserValue(record, field, nUserType, data)) {
    case UserFound::kNoCollection:
      return;
    case UserFound::kNone:
      value.m_bNull = 1;
      return;
    case UserFound::kValue:
      break;
  }
  value.m_bNull = 0;
  ConvertFoundValue(record, field, nUserType, data, bKeyForm, value);
}

}  // namespace

void ConvertUserValue(COutlookRecord& record, COutlookField& field, CSQLFieldValue& value) {
  ConvertUser(record, field, value, false);
}

void ConvertUserKeyValue(COutlookRecord& record, COutlookField& field, CSQLFieldValue& value) {
  ConvertUser(record, field, value, true);
}

void DeliverUserValue(COutlookRecord& record, COutlookField& field, CSQLFieldValue& value,
                      void* pDest, MemoFile* pMemoFile, std::uint16_t* pIsNull) {
  std::int32_t nUserType = 0;
  Variant data;
  const UserFound found = FindUserValue(record, field, nUserType, data);
  // A text property into a text field, the most common user field, goes straight into the
  // record; every other one through the value, as CopyTo writes it.
  if (found == UserFound::kValue && field.m_nType == zv::kTypeText &&
      record.GetDefinition().m_pConvertUserValue == nullptr &&
      FindUserType(nUserType).m_nConversion == UserConversion::kText) {
    *pIsNull = 0;
    const std::string text = CutText(TextOf(data), kMaxUserText);
    WriteTextField(text.data(), text.size(), field.m_nLength, pDest, pIsNull);
    return;
  }
  value.Reset();
  value.m_pField = &field;
  if (found == UserFound::kNone) {
    value.m_bNull = 1;
  } else if (found == UserFound::kValue) {
    ConvertFoundValue(record, field, nUserType, data, false, value);
  }
  value.CopyTo(pDest, pMemoFile, pIsNull);
}

std::string UserDefinedSuffix() { return language::LoadEngineStringChecked(kUserDefinedSuffixId); }

}  // namespace tablemodel
