// itemtables/contact_values.cpp: the Contact table's user properties: which make fields, and
// their coerced value form.
#include "itemtables/contact_values.h"

#include "automation/dispids.h"
#include "tablemodel/conversions.h"
#include "tablemodel/user_values.h"

namespace itemtables {

using namespace tablemodel;

namespace {

using automation::Variant;

// Data that already has the wanted type is returned as it is, without a call to ChangeType; a
// failing coercion surfaces here as an automation error that the callers let through.
Variant Coerced(const Variant& data, automation::VarType nType) {
  return data.Type() == nType ? data : automation::ChangeType(data, nType);
}

}  // namespace

// Tests only the type tag of the value on the item at hand, so an empty value is accepted;
// ConvertContactUserVariant later reads it as null.
bool AcceptsContactUserProperty(automation::DispatchDriver& property) {
  return property.GetVariant(automation::dispid::kValue).Type() != automation::VT_UNKNOWN;
}

void ConvertContactUserVariant(std::int32_t nUserType, const Variant& data,
                               const COutlookField& field, CSQLFieldValue& value) {
  const UserConversion nConversion = FindUserType(nUserType).m_nConversion;
  // An empty value has nothing to coerce: the field shows no value rather than a made-up 0.
  if (data.Type() == automation::VT_EMPTY || data.Type() == automation::VT_NULL) {
    value.m_bNull = 1;
    return;
  }
  switch (nConversion) {
    case UserConversion::kText:
      // The cut comes after the ANSI conversion, so kMaxUserText limits the converted text, not
      // the original string.
      value.SetText(
          CutText(AnsiTextOrEmpty(Coerced(data, automation::VT_BSTR).GetBstr()), kMaxUserText));
      return;
    case UserConversion::kDuration:
      value.SetInteger(Coerced(data, automation::VT_I4).GetI4());
      return;
    case UserConversion::kNumber:
      value.SetDouble(Coerced(data, automation::VT_R8).GetR8());
      return;
    case UserConversion::kDateTime: {
      if (field.m_nType != zv::kTypeDayNumber && field.m_nType != zv::kTypeText) {
        ShowConversionMessage("Unknown date time field");
        return;
      }
      double dDate = Coerced(data, automation::VT_DATE).GetDate();
      // One OLE date serves both kinds of field: its whole part is the day and its fraction the
      // time, so 2.75 means day 2 at 18:00.
      if (field.m_nType == zv::kTypeDayNumber) {
        value.SetInteger(DayNumberOfOleDate(dDate));
      } else {
        value.SetText(FormatTime(dDate));
      }
      return;
    }
    case UserConversion::kYesNo:
      // Automation's true is -1, not 1, hence the comparison and the mapping to 1 or 0.
      value.SetByte(Coerced(data, automation::VT_BOOL).GetBool() == automation::kVariantTrue ? 1
                                                                                             : 0);
      return;
    case UserConversion::kKeywords:
      // The array test looks at the raw value, because an array of keywords has to be joined and
      // cannot be coerced to a single string.
      if (data.IsArray()) {
        value.SetText(JoinKeywords(data));
      } else {
        value.SetText(AnsiTextOrEmpty(Coerced(data, automation::VT_BSTR).GetBstr()));
      }
      return;
    case UserConversion::kPercent:
      // The stored value is a fraction: 0.25 reads as 25.
      value.SetDouble(Coerced(data, automation::VT_R8).GetR8() * 100.0);
      return;
    case UserConversion::kCurrency:
      SetCurrencyValue(data, false, value);
      return;
    case UserConversion::kInteger:
    case UserConversion::kValueText:
      // The shared conversion: it coerces too, and reads null what cannot be coerced.
      ConvertUserVariant(nUserType, data, field, false, value);
      return;
  }
}

}  // namespace itemtables
