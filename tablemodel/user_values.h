// tablemodel/user_values.h: user-defined properties: their field shapes, names and conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/variant.h"
#include "tablemodel/sql_field.h"

namespace tablemodel {

class COutlookRecord;
class CSQLFieldValue;
class MemoFile;

// Outlook's user-property types (UserProperty.Type) that the driver converts.
namespace usertype {
constexpr std::int32_t kText = 1;          // olText
constexpr std::int32_t kNumber = 3;        // olNumber: a double
constexpr std::int32_t kDateTime = 5;      // olDateTime: two fields, date and time of day
constexpr std::int32_t kYesNo = 6;         // olYesNo
constexpr std::int32_t kDuration = 7;      // olDuration: whole minutes
constexpr std::int32_t kKeywords = 11;     // olKeywords: an array of strings
constexpr std::int32_t kPercent = 12;      // olPercent: a fraction, shown times 100
constexpr std::int32_t kCurrency = 14;     // olCurrency: VT_CY, the amount times 10 000
constexpr std::int32_t kFormula = 18;      // olFormula: the formula's result
constexpr std::int32_t kCombination = 19;  // olCombination: the combined text
constexpr std::int32_t kInteger = 20;      // olInteger
constexpr std::int32_t kEnumeration = 21;  // olEnumeration: its number
constexpr std::int32_t kSmartFrom = 22;    // olSmartFrom: the sender's text
// Not an Outlook type, but treated as a number wherever it appears.
constexpr std::int32_t kLegacyNumber = 40;
}  // namespace usertype

// A user text holds at most this many bytes (the 256-byte buffer of a text field).
constexpr std::size_t kMaxUserText = 255;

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
  kInteger,    // a 32-bit integer, coerced; null when the value cannot be
  kValueText,  // the value as text, coerced; null when it cannot be
};

// One user-property type: its conversion and the shape of the field it makes.
struct CUserTypeRow {
  std::int32_t m_nUserType;
  UserConversion m_nConversion;
  std::uint16_t m_nType, m_nLength, m_nKeyType, m_nKeySize;  // the field's shape
};
// The row of `nUserType`; a type without a row of its own is a text field of the value as text.
const CUserTypeRow& FindUserType(std::int32_t nUserType) noexcept;

// The value `data` coerced to `nType` by the standard coercion into `out`; false when it cannot
// be (a type mismatch or an overflow).
[[nodiscard]] bool CoerceValue(const automation::Variant& data, automation::VarType nType,
                               automation::Variant& out);
// A currency value into `value`: the value form the amount (a VT_CY holds it times 10 000), the
// key form the amount in whole cents, rounded half away from zero and held to the 32-bit range.
// A value of another type is coerced to a currency first; one that cannot be reads null.
void SetCurrencyValue(const automation::Variant& data, bool bKeyForm, CSQLFieldValue& value);

// The field infos that a user property `strName` of type `nUserType` makes, with `strSuffix`
// (" (User Defined)") at the end of each name: name + " (Date)" and name + " (Time)" for a
// date and time, name + " (minutes)" for a duration, name alone otherwise.
std::vector<CQXFieldInfo> UserFieldInfos(const std::string& strName, std::int32_t nUserType,
                                         const std::string& strSuffix);
// Whether `strFieldName` is one of the names UserFieldInfos(strName, nUserType, strSuffix) gives,
// without making the infos.
bool IsUserFieldOf(const std::string& strFieldName, const std::string& strName,
                   std::int32_t nUserType, const std::string& strSuffix);
// Whether one of `infos` already has a name that UserFieldInfos(strName, nUserType, strSuffix)
// gives (an exact comparison).
bool IsUserFieldKnown(const std::string& strName, std::int32_t nUserType,
                      const std::vector<CQXFieldInfo>& infos, const std::string& strSuffix);

// The value form of user-defined field `field` of `record`: finds the item's property by the
// field's name; a property the item lacks, or one of another shape than the field, gives a null
// value. The table definition's own conversion, if it has one, makes the value form. Texts are
// owned strings. When the item's collection cannot be had the value stays as it is; conversion
// problems are shown in a message box (once per field and query set-up) and reading goes on.
void ConvertUserValue(COutlookRecord& record, COutlookField& field, CSQLFieldValue& value);
// The key form likewise, always by the shared conversion.
void ConvertUserKeyValue(COutlookRecord& record, COutlookField& field, CSQLFieldValue& value);
// The value form of `field` written at `pDest` as ConvertUserValue's value followed by its
// CopyTo writes it (`value` serves as the value where one is needed).
void DeliverUserValue(COutlookRecord& record, COutlookField& field, CSQLFieldValue& value,
                      void* pDest, MemoFile* pMemoFile, std::uint16_t* pIsNull);

// The shared conversion of one user value in either form, given the property's type and value.
void ConvertUserVariant(std::int32_t nUserType, const automation::Variant& data,
                        const COutlookField& field, bool bKeyForm, CSQLFieldValue& value);

// The suffix of every user-defined field name (string 4000, " (User Defined)"), in the current
// language's code page.
std::string UserDefinedSuffix();

}  // namespace tablemodel
