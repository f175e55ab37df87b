// tablemodel/user_values.h: user-defined properties: their field shapes, names and conversions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation/variant.h"
#include "tablemodel/sql_field.h"

class COutlookRecord;
class CSQLFieldValue;

// Outlook's user-property types (UserProperty.Type) that the driver converts.
namespace usertype {
constexpr std::int32_t kText = 1;       // olText
constexpr std::int32_t kNumber = 3;     // olNumber: a double
constexpr std::int32_t kDateTime = 5;   // olDateTime: two fields, date and time of day
constexpr std::int32_t kYesNo = 6;      // olYesNo
constexpr std::int32_t kDuration = 7;   // olDuration: whole minutes
constexpr std::int32_t kKeywords = 11;  // olKeywords: an array of strings
constexpr std::int32_t kPercent = 12;   // olPercent: a fraction, shown times 100
constexpr std::int32_t kCurrency = 14;  // olCurrency
// Not an Outlook type, but treated as a number wherever it appears.
constexpr std::int32_t kLegacyNumber = 40;
}  // namespace usertype

// How the value of a user-property type is converted.
enum class UserConversion : std::uint8_t {
  kText,
  kNumber,
  kDateTime,
  kYesNo,
  kDuration,
  kKeywords,
  kPercent,
  kCurrency,
  kUnknown,  // "Unknown ole data type"
};

// One user-property type: its conversion and the shape of the field it makes.
struct CUserTypeRow {
  std::int32_t nUserType;
  UserConversion nConversion;
  std::uint16_t nType, nLength, nKeyType, nKeySize;
};
// The row of `nUserType`; the kUnknown row (255, 0, 255, 0) for a type not converted.
const CUserTypeRow& FindUserType(std::int32_t nUserType) noexcept;

// The field infos that a user property `strName` of type `nUserType` makes, with `strSuffix`
// (" (User Defined)") at the end of each name: name + " (Date)" and name + " (Time)" for a
// date and time, name + " (minutes)" for a duration, name alone otherwise.
std::vector<CQXFieldInfo> UserFieldInfos(const std::string& strName, std::int32_t nUserType,
                                         const std::string& strSuffix);
// Whether `strFieldName` is one of the names UserFieldInfos(strName, nUserType, strSuffix) gives,
// without making the infos.
bool IsUserFieldOf(const std::string& strFieldName, const std::string& strName,
                   std::int32_t nUserType, const std::string& strSuffix);

// The value form of user-defined field `field` of `record`: finds the item's property by the
// field's name; a property the item lacks gives a null value. Texts are owned strings. False
// when the property cannot be looked for or its type is not converted ("Unknown ole data
// type"); conversion problems are shown in a message box and reading goes on.
[[nodiscard]] bool ConvertUserValue(COutlookRecord& record, COutlookField& field,
                                    CSQLFieldValue& value);
// The key form likewise.
[[nodiscard]] bool ConvertUserKeyValue(COutlookRecord& record, COutlookField& field,
                                       CSQLFieldValue& value);

// The conversion of one user value in either form, given the property's type and value.
[[nodiscard]] bool ConvertUserVariant(std::int32_t nUserType, const automation::Variant& data,
                                      const COutlookField& field, bool bKeyForm,
                                      CSQLFieldValue& value);

// The suffix of every user-defined field name (string 4000, " (User Defined)"), in the current
// language's code page.
std::string UserDefinedSuffix();
