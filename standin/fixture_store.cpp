// standin/fixture_store.cpp: fixture stores: reading, checking and serving the JSON store files.
#include "standin/fixture_store.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "automation/dispatch.h"
#include "standin/fixture_file.h"
#include "standin/text.h"

namespace standin {
namespace {

using automation::AutomationError;
using automation::Variant;
using nlohmann::json;

std::atomic<long> g_nItemsMade{0};

// Folder nesting and nested variant arrays are walked recursively; these bounds keep a hostile
// or broken file from exhausting the stack. Outlook itself refuses folders nested much deeper.
constexpr std::size_t kMaxJsonDepth = 256;
constexpr std::size_t kMaxFolderDepth = 100;
constexpr std::size_t kMaxArrayDepth = 16;

// =============================================================================================
// Places in the document and the errors that name them
// =============================================================================================

// A fault in a store file: where (a JSON pointer, or a line and column) and what.
struct CFixtureError {
  std::string m_strPlace;
  std::string m_strWhat;
};

// The JSON pointer of the value being read, kept as the walk descends.
class CPath {
 public:
  void Push(std::string strSegment) { m_segments.push_back(std::move(strSegment)); }
  void Push(std::size_t nIndex) { m_segments.push_back(std::to_string(nIndex)); }
  void Pop() { m_segments.pop_back(); }
  std::size_t Depth() const { return m_segments.size(); }

  std::string ToString() const {
    if (m_segments.empty()) return "the top level";
    std::string strPointer;
    for (const std::string& segment : m_segments) {
      strPointer += '/';
      // JSON pointer escapes: "~" as "~0", "/" as "~1".
      for (char c : segment) {
        if (c == '~') {
          strPointer += "~0";
        } else if (c == '/') {
          strPointer += "~1";
        } else {
          strPointer += c;
        }
      }
    }
    return strPointer;
  }

  [[noreturn]] void Fail(const std::string& strWhat) const {
    throw CFixtureError{ToString(), strWhat};
  }

 private:
  std::vector<std::string> m_segments;
};

// Pushes one segment for the lifetime of the object.
class CScopedSegment {
 public:
  template <typename T>
  CScopedSegment(CPath& path, T segment) : m_path(path) {
    m_path.Push(std::move(segment));
  }
  ~CScopedSegment() { m_path.Pop(); }
  CScopedSegment(const CScopedSegment&) = delete;
  CScopedSegment& operator=(const CScopedSegment&) = delete;

 private:
  CPath& m_path;
};

bool IsComment(const std::string& strKey) { return !strKey.empty() && strKey[0] == '#'; }

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

const char* JsonTypeName(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_float:
      return "a fractional number";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    default:
      return "a value of another kind";
  }
}

// =============================================================================================
// Dates
// =============================================================================================

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's days_from_civil).
long DaysFromCivil(long nYear, unsigned nMonth, unsigned nDay) {
  nYear -= nMonth <= 2 ? 1 : 0;
  const long nEra = (nYear >= 0 ? nYear : nYear - 399) / 400;
  const auto nYearOfEra = static_cast<unsigned>(nYear - nEra * 400);
  const unsigned nDayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
  const unsigned nDayOfEra = nYearOfEra * 365 + nYearOfEra / 4 - nYearOfEra / 100 + nDayOfYear;
  return nEra * 146097 + static_cast<long>(nDayOfEra) - 719468;
}

bool IsLeapYear(int nYear) { return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0; }

int DaysInMonth(int nYear, int nMonth) {
  static const int anDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return nMonth == 2 && IsLeapYear(nYear) ? 29 : anDays[nMonth - 1];
}

// Reads "YYYY-MM-DDThh:mm:ss" exactly; false for any other text or an impossible date.
bool ParseDateText(const std::string& text, double& dOleDate) {
  static const char kShape[] = "dddd-dd-ddTdd:dd:dd";
  if (text.size() != sizeof(kShape) - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool bDigit = text[i] >= '0' && text[i] <= '9';
    if (kShape[i] == 'd' ? !bDigit : text[i] != kShape[i]) return false;
  }
  auto number = [&text](std::size_t nAt, std::size_t nLength) {
    return std::stoi(text.substr(nAt, nLength));
  };
  const int nYear = number(0, 4), nMonth = number(5, 2), nDay = number(8, 2);
  const int nHour = number(11, 2), nMinute = number(14, 2), nSecond = number(17, 2);
  if (nYear < 1 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > DaysInMonth(nYear, nMonth) ||
      nHour > 23 || nMinute > 59 || nSecond > 59) {
    return false;
  }
  dOleDate = MakeOleDate(nYear, nMonth, nDay, nHour, nMinute, nSecond);
  return true;
}

// =============================================================================================
// Values
// =============================================================================================

std::int64_t ReadInteger(const json& value, std::int64_t nMin, std::int64_t nMax,
                         const char* pszWhat, CPath& path) {
  if (!value.is_number_integer()) {
    path.Fail(std::string(pszWhat) + " must be an integer, not " + JsonTypeName(value));
  }
  if (value.is_number_unsigned()) {
    const auto nUnsigned = value.get<std::uint64_t>();
    if (nUnsigned > static_cast<std::uint64_t>(nMax)) {
      path.Fail(std::string(pszWhat) + " " + std::to_string(nUnsigned) + " is out of range");
    }
    return static_cast<std::int64_t>(nUnsigned);
  }
  const auto nSigned = value.get<std::int64_t>();
  if (nSigned < nMin || nSigned > nMax) {
    path.Fail(std::string(pszWhat) + " " + std::to_string(nSigned) + " is out of range");
  }
  return nSigned;
}

double ReadNumber(const json& value, const char* pszWhat, CPath& path) {
  if (!value.is_number()) {
    path.Fail(std::string(pszWhat) + " must be a number, not " + JsonTypeName(value));
  }
  return value.get<double>();
}

// What a value is read for: to be served, or only to be checked (its text then stays unconverted:
// an item checked is read again when it is served).
enum class ValueUse { Make, Check };

// A text value, converted only when it is served.
Variant TextValue(const json& value, ValueUse nUse) {
  return nUse == ValueUse::Make ? Variant::Bstr(Utf8ToUtf16(value.get<std::string>())) : Variant();
}

Variant ReadStringList(const json& value, CPath& path, ValueUse nUse) {
  automation::SafeArray list;
  list.m_nElementType = automation::VT_BSTR;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) {
      CScopedSegment segment(path, i);
      path.Fail(std::string("a list holds strings only, not ") + JsonTypeName(value[i]) +
                " (use {\"vt\": \"VT_ARRAY|VT_VARIANT\", \"value\": [...]} for other elements)");
    }
    list.m_elements.push_back(TextValue(value[i], nUse));
  }
  return Variant::Array(std::move(list));
}

Variant ReadValue(const json& value, CPath& path, std::size_t nArrayDepth, ValueUse nUse);

// An object in the module that answers nothing: the object a VT_UNKNOWN value holds.
class CUnknownObject final : public automation::Dispatch {
 public:
  void AddRef() noexcept override { m_nRefs.fetch_add(1); }
  void Release() noexcept override {
    if (m_nRefs.fetch_sub(1) == 1) delete this;
  }
  Variant Invoke(automation::DispId nDispId, automation::InvokeKind,
                 const std::vector<Variant>&) override {
    throw AutomationError(automation::kDispE_MemberNotFound,
                          "Stand-in: an unknown object has no member " + std::to_string(nDispId));
  }

 private:
  std::atomic<long> m_nRefs{1};
};

// {"vt": NAME, "value": ...}: a value of one exact VARIANT type.
Variant ReadTypedValue(const json& value, CPath& path, std::size_t nArrayDepth, ValueUse nUse) {
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() != "vt" && it.key() != "value") {
      CScopedSegment segment(path, it.key());
      path.Fail("a typed value has only \"vt\" and \"value\"");
    }
  }
  const json& vt = value["vt"];
  if (!vt.is_string()) {
    CScopedSegment segment(path, "vt");
    path.Fail(std::string("\"vt\" must be a string, not ") + JsonTypeName(vt));
  }
  const std::string strType = vt.get<std::string>();
  const auto found = value.find("value");
  const bool bHasValue = found != value.end() && !found->is_null();
  auto need = [&](void) -> const json& {
    if (!bHasValue) path.Fail(strType + " needs a \"value\"");
    return *found;
  };
  auto refuseValue = [&]() {
    if (bHasValue) path.Fail(strType + " takes no \"value\"");
  };

  if (strType == "VT_EMPTY") {
    refuseValue();
    return Variant();
  }
  if (strType == "VT_NULL") {
    refuseValue();
    return Variant::Null();
  }
  if (strType == "VT_UNKNOWN") {
    refuseValue();
    return Variant::Unknown(automation::DispatchPtr::Adopt(new CUnknownObject()));
  }
  CScopedSegment segment(path, "value");
  if (strType == "VT_I2") {
    return Variant::I2(
        static_cast<std::int16_t>(ReadInteger(need(), -32768, 32767, "a VT_I2", path)));
  }
  if (strType == "VT_I4") {
    return Variant::I4(static_cast<std::int32_t>(
        ReadInteger(need(), std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), "a VT_I4", path)));
  }
  if (strType == "VT_R4") {
    const double d = ReadNumber(need(), "a VT_R4", path);
    if (std::fabs(d) > FLT_MAX) path.Fail("a VT_R4 " + std::to_string(d) + " is out of range");
    return Variant::R4(static_cast<float>(d));
  }
  if (strType == "VT_R8") return Variant::R8(ReadNumber(need(), "a VT_R8", path));
  if (strType == "VT_CY") {
    // Currency is a count of ten-thousandths; the file gives the amount itself (12.5).
    const double dUnits = std::round(ReadNumber(need(), "a VT_CY", path) * 10000.0);
    if (!(std::fabs(dUnits) < 9.2233720368547748e18)) path.Fail("a VT_CY amount is out of range");
    return Variant::Cy(static_cast<std::int64_t>(dUnits));
  }
  if (strType == "VT_DATE") {
    const json& date = need();
    if (date.is_string()) {
      double dOleDate = 0;
      if (!ParseDateText(date.get<std::string>(), dOleDate)) {
        path.Fail("date " + Quote(date.get<std::string>()) +
                  " is not a valid date of the form YYYY-MM-DDThh:mm:ss");
      }
      return Variant::Date(dOleDate);
    }
    return Variant::Date(ReadNumber(date, "a VT_DATE", path));
  }
  if (strType == "VT_BSTR") {
    const json& text = need();
    if (!text.is_string())
      path.Fail(std::string("a VT_BSTR must be a string, not ") + JsonTypeName(text));
    return TextValue(text, nUse);
  }
  if (strType == "VT_BOOL") {
    const json& flag = need();
    if (flag.is_boolean()) {
      return Variant::Bool(flag.get<bool>() ? automation::kVariantTrue : automation::kVariantFalse);
    }
    // Any other VARIANT_BOOL word, for values such as 1 that Outlook's callers sometimes pass.
    return Variant::Bool(
        static_cast<std::int16_t>(ReadInteger(flag, -32768, 32767, "a VT_BOOL", path)));
  }
  if (strType == "VT_ARRAY|VT_BSTR") {
    const json& list = need();
    if (!list.is_array())
      path.Fail(std::string("an array must be a JSON array, not ") + JsonTypeName(list));
    return ReadStringList(list, path, nUse);
  }
  if (strType == "VT_ARRAY|VT_VARIANT") {
    const json& list = need();
    if (!list.is_array())
      path.Fail(std::string("an array must be a JSON array, not ") + JsonTypeName(list));
    if (nArrayDepth >= kMaxArrayDepth) path.Fail("arrays are nested too deeply");
    automation::SafeArray array;
    array.m_nElementType = automation::VT_VARIANT;
    for (std::size_t i = 0; i < list.size(); ++i) {
      CScopedSegment element(path, i);
      array.m_elements.push_back(ReadValue(list[i], path, nArrayDepth + 1, nUse));
    }
    return Variant::Array(std::move(array));
  }
  path.Pop();  // the fault is in "vt", not in "value"
  path.Push("vt");
  path.Fail("unknown VARIANT type " + Quote(strType) +
            " (VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR, VT_BOOL, "
            "VT_UNKNOWN, VT_ARRAY|VT_BSTR, VT_ARRAY|VT_VARIANT)");
}

// One value in any of the forms a store file gives values in.
Variant ReadValue(const json& value, CPath& path, std::size_t nArrayDepth, ValueUse nUse) {
  switch (value.type()) {
    case json::value_t::string:
      return TextValue(value, nUse);
    case json::value_t::boolean:
      return Variant::Bool(value.get<bool>() ? automation::kVariantTrue
                                             : automation::kVariantFalse);
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return Variant::I4(static_cast<std::int32_t>(
          ReadInteger(value, std::numeric_limits<std::int32_t>::min(),
                      std::numeric_limits<std::int32_t>::max(), "integer", path)));
    case json::value_t::number_float:
      return Variant::R8(value.get<double>());
    case json::value_t::array:
      return ReadStringList(value, path, nUse);
    case json::value_t::object: {
      if (value.contains("vt")) return ReadTypedValue(value, path, nArrayDepth, nUse);
      if (value.size() == 1 && value.contains("date")) {
        const json& date = value["date"];
        CScopedSegment segment(path, "date");
        double dOleDate = 0;
        if (!date.is_string() || !ParseDateText(date.get<std::string>(), dOleDate)) {
          path.Fail((date.is_string() ? "date " + Quote(date.get<std::string>())
                                      : std::string("a date given as ") + JsonTypeName(date)) +
                    " is not a valid date of the form YYYY-MM-DDThh:mm:ss");
        }
        return Variant::Date(dOleDate);
      }
      path.Fail("an object value must be {\"date\": ...} or {\"vt\": ..., \"value\": ...}");
    }
    case json::value_t::null:
      path.Fail("null is not a value (leave the key out, or give {\"vt\": \"VT_EMPTY\"})");
    default:
      path.Fail(std::string("unsupported value: ") + JsonTypeName(value));
  }
}

// The value of a user property whose file gives none: Outlook's empty value of its type.
Variant EmptyUserValue(std::int32_t nType) {
  switch (nType) {
    case 1:   // text
    case 11:  // keywords
      return Variant::Bstr(u"");
    case 7:  // duration (olDuration)
      return Variant::I4(0);
    case 5:  // date and time
      return Variant::Date(kNoDate);
    case 6:  // yes/no
      return Variant::Bool(automation::kVariantFalse);
    case 3:   // number (olNumber)
    case 12:  // percent
      return Variant::R8(0);
    case 14:  // currency
      return Variant::Cy(0);
    default:
      return Variant();
  }
}

// =============================================================================================
// Markers
// =============================================================================================

// A "raise" list: member names, each checked against the members the object has.
std::set<std::string> ReadRaiseList(const json& node, CPath& path,
                                    const std::function<bool(const std::string&)>& isMember,
                                    const std::string& strOwner) {
  std::set<std::string> names;
  const auto found = node.find("raise");
  if (found == node.end()) return names;
  CScopedSegment segment(path, "raise");
  if (!found->is_array())
    path.Fail(std::string("\"raise\" must be an array of member names, not ") +
              JsonTypeName(*found));
  for (std::size_t i = 0; i < found->size(); ++i) {
    CScopedSegment element(path, i);
    const json& name = (*found)[i];
    if (!name.is_string())
      path.Fail(std::string("a member name must be a string, not ") + JsonTypeName(name));
    const std::string strName = name.get<std::string>();
    if (!isMember(strName)) path.Fail(Quote(strName) + " is not a member of " + strOwner);
    names.insert(strName);
  }
  return names;
}

bool IsFolderMember(const std::string& strName) {
  static const char* const apszMembers[] = {"Name",    "EntryID", "StoreID", "DefaultItemType",
                                            "Folders", "Items"};
  for (const char* pszMember : apszMembers) {
    if (strName == pszMember) return true;
  }
  return false;
}

bool IsUserPropertyMember(const std::string& strName) {
  return strName == "Name" || strName == "Type" || strName == "Value";
}

// =============================================================================================
// Items
// =============================================================================================

ItemKind KindOfItemNode(const json& item, ItemKind nFolderKind) {
  const auto found = item.find("MessageClass");
  if (found != item.end() && found->is_string())
    return KindOfMessageClass(found->get<std::string>());
  return nFolderKind;
}

// Checks one user property of an item; `names` collects the names seen on the item.
void CheckUserProperty(const json& property, CPath& path, std::set<std::string>& names) {
  if (!property.is_object())
    path.Fail(std::string("a user property must be an object, not ") + JsonTypeName(property));
  for (auto it = property.begin(); it != property.end(); ++it) {
    const std::string& strKey = it.key();
    if (!IsComment(strKey) && !IsUserPropertyMember(strKey) && strKey != "raise") {
      CScopedSegment segment(path, strKey);
      path.Fail("a user property has \"Name\", \"Type\", \"Value\" and \"raise\" only");
    }
  }
  const auto name = property.find("Name");
  if (name == property.end() || !name->is_string() || name->get<std::string>().empty()) {
    path.Fail("a user property needs a \"Name\" that is a non-empty string");
  }
  std::string strLower;
  for (char c : name->get<std::string>())
    strLower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!names.insert(strLower).second) {
    path.Fail("the user property " + Quote(name->get<std::string>()) + " is on this item twice");
  }
  const auto type = property.find("Type");
  if (type == property.end()) path.Fail("a user property needs a \"Type\" (an integer)");
  {
    CScopedSegment segment(path, "Type");
    ReadInteger(*type, std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max(), "\"Type\"", path);
  }
  const auto value = property.find("Value");
  if (value != property.end()) {
    CScopedSegment segment(path, "Value");
    ReadValue(*value, path, 0, ValueUse::Check);
  }
  ReadRaiseList(property, path, IsUserPropertyMember, "a user property");
}

void CheckPattern(const json& pattern, CPath& path) {
  if (!pattern.is_object())
    path.Fail(std::string("a recurrence pattern must be an object, not ") + JsonTypeName(pattern));
  for (auto it = pattern.begin(); it != pattern.end(); ++it) {
    const std::string& strKey = it.key();
    if (IsComment(strKey) || strKey == "raise") continue;
    CScopedSegment segment(path, strKey);
    if (FindMemberByName(ItemKind::Pattern, strKey) == nullptr) {
      path.Fail(Quote(strKey) + " is not a property of a recurrence pattern");
    }
    ReadValue(it.value(), path, 0, ValueUse::Check);
  }
  ReadRaiseList(
      pattern, path,
      [](const std::string& strName) {
        return FindMemberByName(ItemKind::Pattern, strName) != nullptr;
      },
      "a recurrence pattern");
}

void CheckItem(const json& item, ItemKind nFolderKind, CPath& path) {
  if (!item.is_object())
    path.Fail(std::string("an item must be an object, not ") + JsonTypeName(item));
  const auto messageClass = item.find("MessageClass");
  if (messageClass != item.end() && !messageClass->is_string()) {
    CScopedSegment segment(path, "MessageClass");
    path.Fail(std::string("\"MessageClass\" must be a string, not ") + JsonTypeName(*messageClass));
  }
  const ItemKind nKind = KindOfItemNode(item, nFolderKind);
  const std::string strOwner = std::string("a ") + KindName(nKind) + " item";
  for (auto it = item.begin(); it != item.end(); ++it) {
    const std::string& strKey = it.key();
    if (IsComment(strKey) || strKey == "raise") continue;
    CScopedSegment segment(path, strKey);
    if (strKey == "RecurrencePattern") {
      if (FindMemberByName(nKind, "GetRecurrencePattern") == nullptr) {
        path.Fail(strOwner + " has no recurrence pattern");
      }
      CheckPattern(it.value(), path);
      continue;
    }
    const CPropertyDef* pDef = FindMemberByName(nKind, strKey);
    if (pDef == nullptr) {
      path.Fail(Quote(strKey) + (IsKnownMemberName(strKey) ? " is not a property of " + strOwner
                                                           : " is not an Outlook property name"));
    }
    switch (pDef->m_nSource) {
      case MemberSource::Stored:
        ReadValue(it.value(), path, 0, ValueUse::Check);
        break;
      case MemberSource::IsRecurring:
        if (!it.value().is_boolean()) {
          path.Fail(std::string("\"IsRecurring\" must be true or false, not ") +
                    JsonTypeName(it.value()));
        }
        break;
      case MemberSource::UserProperties: {
        if (!it.value().is_array()) {
          path.Fail(std::string("\"UserProperties\" must be an array, not ") +
                    JsonTypeName(it.value()));
        }
        std::set<std::string> names;
        for (std::size_t i = 0; i < it.value().size(); ++i) {
          CScopedSegment element(path, i);
          CheckUserProperty(it.value()[i], path, names);
        }
        break;
      }
      case MemberSource::GetRecurrencePattern:
        path.Fail(
            "\"GetRecurrencePattern\" is a method; give the pattern as \"RecurrencePattern\"");
    }
  }
  // "RecurrencePattern" is not a member: it is the object GetRecurrencePattern answers.
  ReadRaiseList(
      item, path,
      [nKind](const std::string& strName) { return FindMemberByName(nKind, strName) != nullptr; },
      strOwner);
}

// =============================================================================================
// Reading the file
// =============================================================================================

std::int32_t ReadItemType(const json& value, CPath& path) {
  if (value.is_string()) {
    static const char* const apszTypes[] = {"mail", "appointment", "contact",
                                            "task", "journal",     "note"};
    for (std::int32_t n = 0; n < 6; ++n) {
      if (value.get<std::string>() == apszTypes[n]) return n;
    }
    path.Fail("unknown item type " + Quote(value.get<std::string>()) +
              " (mail, appointment, contact, task, journal, note or an integer)");
  }
  return static_cast<std::int32_t>(ReadInteger(value, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max(),
                                               "an item type", path));
}

[[noreturn]] void ThrowChanged(const std::string& strSource, const std::string& strWhat) {
  throw AutomationError(automation::kDispE_Exception, "Stand-in: store file '" + strSource +
                                                          "' changed since it was opened: " +
                                                          strWhat + " no longer reads as it did");
}

// Where a store's bytes come from: its file, kept open for the store's life, or its text.
class CStoreSource {
 public:
  virtual ~CStoreSource() = default;
  // Starts the bytes over from the first.
  virtual void Rewind() = 0;
  // The next block of bytes in order; false at the end and when a read fails.
  virtual bool NextBlock(const char*& pBlock, std::size_t& nSize) = 0;
  // Throws when a read of the blocks failed (the end of the bytes was then not their end).
  virtual void ThrowIfReadFailed() = 0;
  // The `nLength` bytes at `nOffset`; false when the source no longer holds what it held when
  // it was opened. Safe to call from several threads.
  [[nodiscard]] virtual bool ReadAt(std::uint64_t nOffset, std::uint32_t nLength,
                                    std::string& strBytes) = 0;
};

class CTextSource final : public CStoreSource {
 public:
  explicit CTextSource(std::string strText) : m_strText(std::move(strText)) {}

  void Rewind() override { m_bGiven = false; }
  bool NextBlock(const char*& pBlock, std::size_t& nSize) override {
    if (m_bGiven) return false;
    m_bGiven = true;
    pBlock = m_strText.data();
    nSize = m_strText.size();
    return nSize != 0;
  }
  void ThrowIfReadFailed() override {}
  bool ReadAt(std::uint64_t nOffset, std::uint32_t nLength, std::string& strBytes) override {
    if (nOffset > m_strText.size() || nLength > m_strText.size() - nOffset) return false;
    strBytes.assign(m_strText, static_cast<std::size_t>(nOffset), nLength);
    return true;
  }

 private:
  const std::string m_strText;
  bool m_bGiven = false;
};

// A store file. Items are read back from it while the store lives, so it stays open, and each
// read first makes sure the file is still the one that was opened: a file rewritten meanwhile
// (even to the same length) would otherwise hand out other items, or bytes cut mid-item.
class CFileSource final : public CStoreSource {
 public:
  explicit CFileSource(const std::string& strPath) : m_strPath(strPath), m_abBlock(65536) {
    m_pFile = OpenFileForReading(strPath);
    if (m_pFile == nullptr) Fail("cannot be opened", errno);
    // Unbuffered: the pass reads in large blocks of its own, and an item read back after a seek
    // must come from the file, never from what a buffer kept of an earlier read.
    std::setvbuf(m_pFile, nullptr, _IONBF, 0);
    if (!StampFile(m_pFile, m_stamp)) Fail("cannot be read", errno);
    // A directory may open but cannot be read.
    if (m_stamp.m_bDirectory) Fail("cannot be read", EISDIR);
  }
  ~CFileSource() override {
    if (m_pFile != nullptr) std::fclose(m_pFile);
  }
  CFileSource(const CFileSource&) = delete;
  CFileSource& operator=(const CFileSource&) = delete;

  void Rewind() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!SeekFile(m_pFile, 0)) m_nReadError = errno;
  }
  bool NextBlock(const char*& pBlock, std::size_t& nSize) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nReadError != 0) return false;
    nSize = std::fread(m_abBlock.data(), 1, m_abBlock.size(), m_pFile);
    if (nSize < m_abBlock.size() && std::ferror(m_pFile)) m_nReadError = errno != 0 ? errno : EIO;
    pBlock = m_abBlock.data();
    return nSize != 0;
  }
  void ThrowIfReadFailed() override {
    if (m_nReadError != 0) Fail("cannot be read", m_nReadError);
  }
  bool ReadAt(std::uint64_t nOffset, std::uint32_t nLength, std::string& strBytes) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    CFileStamp stamp;
    if (!StampFile(m_pFile, stamp) || stamp != m_stamp) return false;
    if (nOffset > stamp.m_nSize || nLength > stamp.m_nSize - nOffset) return false;
    if (!SeekFile(m_pFile, nOffset)) return false;
    strBytes.resize(nLength);
    const bool bRead = std::fread(&strBytes[0], 1, nLength, m_pFile) == nLength;
    std::clearerr(m_pFile);
    return bRead;
  }

 private:
  [[noreturn]] void Fail(const char* pszWhat, int nError) const {
    throw AutomationError(
        automation::kDispE_Exception,
        "Stand-in: store file '" + m_strPath + "' " + pszWhat + ": " + std::strerror(nError));
  }

  std::string m_strPath;
  std::FILE* m_pFile = nullptr;
  CFileStamp m_stamp;  // as opened
  std::vector<char> m_abBlock;
  int m_nReadError = 0;
  std::mutex m_mutex;  // the stream has one position: one read at a time
};

// The bytes of a source in order, as the parser's input. It counts what the parser has taken,
// so the parser's events can tell where in the file they stand.
class CByteCursor {
 public:
  // An input iterator of the bytes; the end iterator is the default one.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Iterator() = default;
    explicit Iterator(CByteCursor* pCursor) : m_pCursor(pCursor) {
      if (!m_pCursor->Next()) m_pCursor = nullptr;
    }
    reference operator*() const { return m_pCursor->m_pBlock[m_pCursor->m_nAt]; }
    Iterator& operator++() {
      if (++m_pCursor->m_nAt == m_pCursor->m_nSize && !m_pCursor->Next()) m_pCursor = nullptr;
      return *this;
    }
    // Only comparisons with the end are meaningful, which is all the parser makes.
    bool operator==(const Iterator& other) const { return m_pCursor == other.m_pCursor; }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    CByteCursor* m_pCursor = nullptr;  // null at the end
  };

  explicit CByteCursor(CStoreSource& source) : m_source(source) {}

  // How many bytes the parser has taken: the parser takes a byte only when its scan needs it,
  // so after the event of a "{" or "}" this is the offset just past that brace.
  std::uint64_t Taken() const { return m_nBlockStart + m_nAt; }

 private:
  bool Next() {
    m_nBlockStart += m_nSize;
    m_nAt = 0;
    m_nSize = 0;
    return m_source.NextBlock(m_pBlock, m_nSize) && m_nSize != 0;
  }

  CStoreSource& m_source;
  const char* m_pBlock = nullptr;
  std::size_t m_nSize = 0;
  std::size_t m_nAt = 0;
  std::uint64_t m_nBlockStart = 0;
};

// Where one item's object lies in its file.
struct CItemRange {
  std::uint64_t m_nOffset;
  std::uint32_t m_nLength;
};

// The items of one folder, as the pass over the file at open found them.
struct CItemList {
  std::vector<CItemRange> m_ranges;
  std::size_t m_nDepth = 0;  // how deep in the file the items stand, for the nesting bound
  ItemKind m_nKind = ItemKind::Mail;
  // The folder's item type came after its items, so they could not be checked on the way: the
  // folder is checked when the store is built, reading its items again.
  bool m_bDeferred = false;
  std::size_t m_nFailed = kNone;  // the first item found faulty on the way
  CFixtureError m_error;          // and its fault
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
};

// The store file without its folders' items, and where to find those.
struct CFixtureDocument {
  json m_root;
  std::string m_strSource;
  std::string m_strStoreId;
  std::shared_ptr<CStoreSource> m_pSource;
  std::deque<CItemList> m_itemLists;
  bool m_bKeepItems = false;  // folders keep every item's document after its first read
  std::unordered_map<const json*, const CItemList*> m_listOf;  // "items" in m_root -> its list

  // Item `nIndex` of `list` parsed from its bytes; false when they no longer parse as one item.
  [[nodiscard]] bool ReadItem(const CItemList& list, std::size_t nIndex, json& item) const;
};

// Builds a JSON value from the parser's events, into the value it is started on.
class CDomBuilder {
 public:
  void Start(json& root) {
    m_pRoot = &root;
    m_stack.clear();
    m_pSlot = nullptr;
  }
  json* Put(json value) {
    if (m_stack.empty()) {
      *m_pRoot = std::move(value);
      return m_pRoot;
    }
    json& top = *m_stack.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    *m_pSlot = std::move(value);
    return m_pSlot;
  }
  // The container's elements come next; a pointer to an element stays valid as its own
  // elements are added (an object's members are nodes of a map, and an array is added to only
  // once the element before is complete).
  void Open(json container) { m_stack.push_back(Put(std::move(container))); }
  void Close() { m_stack.pop_back(); }
  void Key(const std::string& strKey) { m_pSlot = &(*m_stack.back())[strKey]; }
  json* Top() const { return m_stack.empty() ? nullptr : m_stack.back(); }

 private:
  json* m_pRoot = nullptr;
  std::vector<json*> m_stack;
  json* m_pSlot = nullptr;  // the object member whose value comes next
};

// Follows the parser through a store file. It builds the document, refuses what the document
// would silently accept (a key given twice, which would keep only its last value) and nesting
// deep enough to endanger the checks' recursion, and takes every folder's items out of the
// document: it notes where each item lies in the file and checks it as a document of its own,
// which it then drops. So a store of a million items never holds more than one item whole.
class CStoreSax {
 public:
  // With `pDocument`, the bytes are a store file whose item lists go there; without, they are
  // one item read back, standing `nBaseDepth` deep in its file.
  CStoreSax(const CByteCursor* pCursor, json& root, CFixtureDocument* pDocument,
            std::size_t nBaseDepth)
      : m_pCursor(pCursor), m_pDocument(pDocument), m_nBaseDepth(nBaseDepth) {
    m_dom.Start(root);
  }

  bool null() { return Scalar(nullptr); }
  bool boolean(bool bValue) { return Scalar(bValue); }
  bool number_integer(json::number_integer_t nValue) { return Scalar(nValue); }
  bool number_unsigned(json::number_unsigned_t nValue) { return Scalar(nValue); }
  bool number_float(json::number_float_t dValue, const json::string_t&) { return Scalar(dValue); }
  bool string(json::string_t& text) { return Scalar(std::move(text)); }
  bool binary(json::binary_t& bytes) { return Scalar(json::binary(std::move(bytes))); }
  bool start_object(std::size_t) { return Start(true); }
  bool start_array(std::size_t) { return Start(false); }
  bool end_object() { return End(); }
  bool end_array() { return End(); }

  bool key(json::string_t& strKey) {
    m_frames.back().m_strKey = strKey;
    // A key given twice finds its member already there.
    CDomBuilder& dom = InItem() ? m_itemDom : m_dom;
    const std::size_t nMembers = dom.Top()->size();
    dom.Key(strKey);
    if (dom.Top()->size() == nMembers) {
      throw CFixtureError{Place(), "the key " + Quote(strKey) + " is given twice"};
    }
    return true;
  }

  template <typename TException>
  bool parse_error(std::size_t, const std::string&, const TException& error) {
    throw error;
  }

 private:
  // What an object or array is in the store's layout; only the folders' items are taken out.
  enum class Role : unsigned char { Other, Store, Folders, Folder, Items };

  struct CFrame {
    bool m_bObject;
    Role m_nRole;
    std::string m_strKey;
    std::size_t m_nIndex;
  };

  // Directly in a folder's items (the next value is an item), or inside one item.
  bool AtItems() const { return m_nItemsLevel != 0 && m_frames.size() == m_nItemsLevel; }
  bool InItem() const { return m_nItemsLevel != 0 && m_frames.size() > m_nItemsLevel; }

  bool Scalar(json value) {
    if (AtItems()) {
      // Not an object, so not an item: its check says so, whatever the folder's kind.
      m_item = std::move(value);
      EndItem(0, 0);
    } else {
      (InItem() ? m_itemDom : m_dom).Put(std::move(value));
    }
    CountElement();
    return true;
  }

  bool Start(bool bObject) {
    if (m_nBaseDepth + m_frames.size() >= kMaxJsonDepth)
      throw CFixtureError{Place(), "values are nested too deeply"};
    const Role nRole = RoleOfNew(bObject);
    json container = bObject ? json::object() : json::array();
    if (AtItems()) {
      m_nItemStart = m_pCursor->Taken() - 1;
      m_itemDom.Start(m_item);
      m_itemDom.Open(std::move(container));
    } else if (InItem()) {
      m_itemDom.Open(std::move(container));
    } else if (nRole == Role::Items) {
      // The document keeps an empty list: the folder's items are read from the file.
      StartItems(m_dom.Put(std::move(container)));
    } else {
      m_dom.Open(std::move(container));
    }
    m_frames.push_back({bObject, nRole, {}, 0});
    if (nRole == Role::Items) m_nItemsLevel = m_frames.size();
    return true;
  }

  bool End() {
    m_frames.pop_back();
    if (InItem()) {
      m_itemDom.Close();
    } else if (AtItems()) {
      m_itemDom.Close();
      EndItem(m_nItemStart, m_pCursor->Taken());
    } else if (m_nItemsLevel != 0 && m_frames.size() + 1 == m_nItemsLevel) {
      m_pList->m_ranges.shrink_to_fit();
      m_pList = nullptr;
      m_nItemsLevel = 0;
    } else {
      m_dom.Close();
    }
    CountElement();
    return true;
  }

  Role RoleOfNew(bool bObject) const {
    if (m_pDocument == nullptr) return Role::Other;
    if (m_frames.empty()) return bObject ? Role::Store : Role::Other;
    const CFrame& parent = m_frames.back();
    if (bObject) return parent.m_nRole == Role::Folders ? Role::Folder : Role::Other;
    if ((parent.m_nRole == Role::Store || parent.m_nRole == Role::Folder) &&
        parent.m_strKey == "folders") {
      return Role::Folders;
    }
    return parent.m_nRole == Role::Folder && parent.m_strKey == "items" ? Role::Items : Role::Other;
  }

  // A folder's items begin: their kind is known if the folder gave a valid item type before.
  void StartItems(json* pItems) {
    CItemList& list = m_pDocument->m_itemLists.emplace_back();
    list.m_nDepth = m_frames.size() + 1;
    list.m_bDeferred = true;
    const json& folder = *m_dom.Top();
    const auto itemType = folder.find("itemType");
    if (itemType != folder.end()) {
      try {
        CPath scratch;
        list.m_nKind = KindOfItemType(ReadItemType(*itemType, scratch));
        list.m_bDeferred = false;
      } catch (const CFixtureError&) {
        // Refused where the folder is built, before its items are looked at.
      }
    }
    m_pDocument->m_listOf.emplace(pItems, &list);
    m_pList = &list;
    m_itemsPath = PathHere();
  }

  void EndItem(std::uint64_t nStart, std::uint64_t nEnd) {
    CItemList& list = *m_pList;
    if (nEnd - nStart > std::numeric_limits<std::uint32_t>::max())
      throw CFixtureError{Place(), "an item is larger than 4 GiB"};
    list.m_ranges.push_back({nStart, static_cast<std::uint32_t>(nEnd - nStart)});
    if (list.m_nFailed == CItemList::kNone && (!list.m_bDeferred || !m_item.is_object())) {
      const std::size_t nIndex = list.m_ranges.size() - 1;
      try {
        CScopedSegment element(m_itemsPath, nIndex);
        CheckItem(m_item, list.m_nKind, m_itemsPath);
      } catch (const CFixtureError& error) {
        list.m_nFailed = nIndex;
        list.m_error = error;
      } catch (const json::exception& error) {
        // A type the checks did not foresee: named as a fault found building the store is.
        list.m_nFailed = nIndex;
        list.m_error = {CPath().ToString(), error.what()};
      }
    }
    m_item = json();
  }

  void CountElement() {
    if (!m_frames.empty() && !m_frames.back().m_bObject) ++m_frames.back().m_nIndex;
  }

  CPath PathHere() const {
    CPath path;
    for (const CFrame& frame : m_frames) {
      if (frame.m_bObject) {
        path.Push(frame.m_strKey);
      } else {
        path.Push(frame.m_nIndex);
      }
    }
    return path;
  }
  std::string Place() const { return PathHere().ToString(); }

  const CByteCursor* m_pCursor;
  CFixtureDocument* m_pDocument;
  std::size_t m_nBaseDepth;
  std::vector<CFrame> m_frames;
  CDomBuilder m_dom;
  // The folder's items being read: their list, the level of their array in m_frames (0 when
  // outside any), the item being read and where it began, and the items' place for messages.
  CItemList* m_pList = nullptr;
  std::size_t m_nItemsLevel = 0;
  json m_item;
  CDomBuilder m_itemDom;
  std::uint64_t m_nItemStart = 0;
  CPath m_itemsPath;
};

bool CFixtureDocument::ReadItem(const CItemList& list, std::size_t nIndex, json& item) const {
  const CItemRange& range = list.m_ranges.at(nIndex);
  std::string strBytes;
  if (!m_pSource->ReadAt(range.m_nOffset, range.m_nLength, strBytes)) return false;
  try {
    CStoreSax sax(nullptr, item, nullptr, list.m_nDepth);
    return json::sax_parse(strBytes.data(), strBytes.data() + strBytes.size(), &sax) &&
           item.is_object();
  } catch (const CFixtureError&) {
    return false;
  } catch (const json::exception&) {
    return false;
  }
}

// An item of a fixture folder: holds its own document, read from the file when it was made, and
// reads a property from it when the property is asked for.
class CFixtureItem final : public CStoreItem {
 public:
  CFixtureItem(std::shared_ptr<const json> pNode, ItemKind nKind,
               std::shared_ptr<const CFixtureDocument> pDocument)
      : m_pNode(std::move(pNode)),
        m_node(*m_pNode),
        m_nKind(nKind),
        m_pDocument(std::move(pDocument)) {
    g_nItemsMade.fetch_add(1);
  }

  // The item's place is its number in its folder, which the caller knows: the file is the rest.
  std::string GetSource() override { return "'" + m_pDocument->m_strSource + "'"; }

  // A fixture makes an item that cannot be opened by having its UserProperties raise, which is
  // how Outlook fails an item it cannot open.
  std::string GetFault() override {
    return Lists(m_node, "UserProperties") ? "its store marks it as one that cannot be opened"
                                           : std::string();
  }

  ItemKind GetKind() const override { return m_nKind; }

  bool Raises(const std::string& strMember) const override { return Lists(m_node, strMember); }

  bool GetProperty(const CPropertyDef& def, Variant& value) override {
    return Find(m_node, def.m_pszName, value);
  }

  std::size_t GetUserPropertyCount() override {
    const json* pList = UserPropertyList();
    return pList == nullptr ? 0 : pList->size();
  }

  CUserPropertyData GetUserProperty(std::size_t nIndex) override {
    CUserPropertyData data = GetUserPropertyHeader(nIndex);
    const json& property = UserPropertyList()->at(nIndex);
    if (!Find(property, "Value", data.m_value)) data.m_value = EmptyUserValue(data.m_nType);
    return data;
  }

  CUserPropertyData GetUserPropertyHeader(std::size_t nIndex) override {
    const json& property = UserPropertyList()->at(nIndex);
    CUserPropertyData data;
    data.m_strName = property["Name"].get<std::string>();
    data.m_nType = property["Type"].get<std::int32_t>();
    return data;
  }

  bool UserPropertyRaises(std::size_t nIndex, const std::string& strMember) override {
    return Lists(UserPropertyList()->at(nIndex), strMember);
  }

  bool HasRecurrencePattern() override { return m_node.contains("RecurrencePattern"); }

  bool GetStoredIsRecurring(bool& bRecurring) override {
    const auto found = m_node.find("IsRecurring");
    if (found == m_node.end()) return false;
    bRecurring = found->get<bool>();
    return true;
  }

  bool GetPatternProperty(const CPropertyDef& def, Variant& value) override {
    const auto pattern = m_node.find("RecurrencePattern");
    return pattern != m_node.end() && Find(*pattern, def.m_pszName, value);
  }

  bool PatternRaises(const std::string& strMember) override {
    const auto pattern = m_node.find("RecurrencePattern");
    return pattern != m_node.end() && Lists(*pattern, strMember);
  }

 private:
  // The item was checked when it was read, so reading a value here cannot fail.
  static bool Find(const json& node, const char* pszKey, Variant& value) {
    const auto found = node.find(pszKey);
    if (found == node.end()) return false;
    CPath path;
    value = ReadValue(*found, path, 0, ValueUse::Make);
    return true;
  }

  static bool Lists(const json& node, const std::string& strMember) {
    const auto raise = node.find("raise");
    if (raise == node.end()) return false;
    for (const json& name : *raise) {
      if (name.get<std::string>() == strMember) return true;
    }
    return false;
  }

  const json* UserPropertyList() const {
    const auto found = m_node.find("UserProperties");
    return found == m_node.end() ? nullptr : &*found;
  }

  std::shared_ptr<const json> m_pNode;  // the item's document, perhaps also kept by its folder
  const json& m_node;
  ItemKind m_nKind;
  std::shared_ptr<const CFixtureDocument> m_pDocument;  // for the file it comes from
};

// =============================================================================================
// Folders and the store
// =============================================================================================

std::string HexOfHash(const std::string& text) {
  // FNV-1a, 64 bits: stable across runs and platforms, so identities repeat for the same file.
  std::uint64_t nHash = 14695981039346656037ull;
  for (unsigned char c : text) {
    nHash ^= c;
    nHash *= 1099511628211ull;
  }
  char szHex[17];
  std::snprintf(szHex, sizeof szHex, "%016llX", static_cast<unsigned long long>(nHash));
  return szHex;
}

class CFixtureFolder final : public CStoreFolder {
 public:
  CFixtureFolder(std::shared_ptr<const CFixtureDocument> pDocument, std::string strName,
                 std::string strEntryId, std::int32_t nItemType, std::set<std::string> raise,
                 const CItemList* pItems)
      : m_pDocument(std::move(pDocument)),
        m_strName(std::move(strName)),
        m_strEntryId(std::move(strEntryId)),
        m_nItemType(nItemType),
        m_raise(std::move(raise)),
        m_pItems(pItems) {}

  bool Raises(const std::string& strMember) const override { return m_raise.count(strMember) != 0; }
  std::string GetName() override { return m_strName; }
  std::string GetEntryId() override { return m_strEntryId; }
  std::string GetStoreId() override { return m_pDocument->m_strStoreId; }
  std::int32_t GetDefaultItemType() override { return m_nItemType; }
  std::size_t GetFolderCount() override { return m_folders.size(); }
  std::shared_ptr<CStoreFolder> GetFolder(std::size_t nIndex) override {
    return m_folders.at(nIndex);
  }
  std::size_t GetItemCount() override {
    return m_pItems == nullptr ? 0 : m_pItems->m_ranges.size();
  }

  // Reads the item back from the file and checks it again, as the store checked it when it
  // opened: bytes that no longer read so mean the file was changed under the store.
  std::shared_ptr<CStoreItem> GetItem(std::size_t nIndex) override {
    if (nIndex >= GetItemCount()) throw std::out_of_range("no such item in " + m_strName);
    const ItemKind nFolderKind = KindOfItemType(m_nItemType);
    if (!m_pDocument->m_bKeepItems) {
      auto pNode = std::make_shared<const json>(ReadCheckedItem(nIndex, nFolderKind));
      const ItemKind nKind = KindOfItemNode(*pNode, nFolderKind);
      return std::make_shared<CFixtureItem>(std::move(pNode), nKind, m_pDocument);
    }
    // Kept: read from the file the first time only.
    std::lock_guard<std::mutex> lock(m_keptMutex);
    if (m_kept.empty()) m_kept.resize(GetItemCount());
    if (m_kept[nIndex] == nullptr)
      m_kept[nIndex] = std::make_shared<const json>(ReadCheckedItem(nIndex, nFolderKind));
    const ItemKind nKind = KindOfItemNode(*m_kept[nIndex], nFolderKind);
    return std::make_shared<CFixtureItem>(m_kept[nIndex], nKind, m_pDocument);
  }

  void AddFolder(std::shared_ptr<CStoreFolder> pFolder) { m_folders.push_back(std::move(pFolder)); }

 private:
  // Item `nIndex` read back from the file and checked again.
  json ReadCheckedItem(std::size_t nIndex, ItemKind nFolderKind) {
    json node;
    bool bAsOpened = m_pDocument->ReadItem(*m_pItems, nIndex, node);
    if (bAsOpened) {
      try {
        CPath path;
        CheckItem(node, nFolderKind, path);
      } catch (const CFixtureError&) {
        bAsOpened = false;
      } catch (const json::exception&) {
        bAsOpened = false;
      }
    }
    if (!bAsOpened) {
      ThrowChanged(m_pDocument->m_strSource,
                   "item " + std::to_string(nIndex + 1) + " in " + m_strName);
    }
    return node;
  }

  std::shared_ptr<const CFixtureDocument> m_pDocument;
  std::string m_strName;
  std::string m_strEntryId;
  std::int32_t m_nItemType;
  std::set<std::string> m_raise;
  const CItemList* m_pItems;  // where the folder's items lie in the file, or null
  std::vector<std::shared_ptr<CStoreFolder>> m_folders;
  std::mutex m_keptMutex;                       // guards m_kept
  std::vector<std::shared_ptr<const json>> m_kept;  // items read so far, when they are kept
};

class CFixtureStore final : public CStore {
 public:
  explicit CFixtureStore(std::shared_ptr<const CFixtureDocument> pDocument)
      : m_pDocument(std::move(pDocument)) {}

  std::string GetStoreId() override { return m_pDocument->m_strStoreId; }
  std::shared_ptr<CStoreFolder> GetRootFolder() override { return m_pRoot; }
  std::shared_ptr<CStoreFolder> FindFolder(const std::string& strEntryId) override {
    const auto found = m_byEntryId.find(strEntryId);
    return found == m_byEntryId.end() ? nullptr : found->second;
  }
  std::string GetSourceName() override { return m_pDocument->m_strSource; }

  // Checks the whole document and builds the folder tree.
  void Build(CPath& path) {
    const json& root = m_pDocument->m_root;
    if (!root.is_object())
      path.Fail(std::string("a store file holds one object, not ") + JsonTypeName(root));
    for (auto it = root.begin(); it != root.end(); ++it) {
      static const char* const apszKeys[] = {"store", "storeId", "folders", "entryId", "raise"};
      bool bKnown = IsComment(it.key());
      for (const char* pszKey : apszKeys) bKnown = bKnown || it.key() == pszKey;
      if (!bKnown) {
        CScopedSegment segment(path, it.key());
        path.Fail(
            "a store has \"store\", \"storeId\", \"folders\", \"entryId\" and \"raise\" only");
      }
    }
    const auto name = root.find("store");
    if (name == root.end() || !name->is_string() || name->get<std::string>().empty()) {
      path.Fail("a store needs \"store\", the root folder's name, as a non-empty string");
    }
    m_pRoot =
        MakeFolder(root, name->get<std::string>(),
                   automation::ol::NumberOf(automation::ol::ItemType::kMail), nullptr, "", path, 0);
  }

 private:
  std::shared_ptr<CFixtureFolder> MakeFolder(const json& node, const std::string& strName,
                                             std::int32_t nItemType, const CItemList* pItems,
                                             const std::string& strIndexPath, CPath& path,
                                             std::size_t nDepth) {
    if (nDepth > kMaxFolderDepth) path.Fail("folders are nested too deeply");
    std::string strEntryId;
    const auto entryId = node.find("entryId");
    if (entryId != node.end()) {
      CScopedSegment segment(path, "entryId");
      if (!entryId->is_string() || entryId->get<std::string>().empty()) {
        path.Fail("\"entryId\" must be a non-empty string");
      }
      strEntryId = entryId->get<std::string>();
    } else {
      strEntryId = "00000000" + HexOfHash(m_pDocument->m_strStoreId) + HexOfHash(strIndexPath);
    }
    const auto known = m_places.find(strEntryId);
    if (known != m_places.end()) {
      path.Fail("the entryId " + Quote(strEntryId) + " is also the entryId of " + known->second);
    }
    m_places.emplace(strEntryId, path.ToString());

    auto pFolder = std::make_shared<CFixtureFolder>(
        m_pDocument, strName, strEntryId, nItemType,
        ReadRaiseList(node, path, IsFolderMember, "a folder"), pItems);
    m_byEntryId.emplace(strEntryId, pFolder);

    if (pItems != nullptr) {
      // Checked on the way through the file, unless the folder's item type came after them.
      CScopedSegment segment(path, "items");
      for (std::size_t i = 0; pItems->m_bDeferred && i < pItems->m_ranges.size(); ++i) {
        if (i == pItems->m_nFailed) break;
        CScopedSegment element(path, i);
        json item;
        if (!m_pDocument->ReadItem(*pItems, i, item)) {
          ThrowChanged(m_pDocument->m_strSource,
                       "item " + std::to_string(i + 1) + " in " + strName);
        }
        CheckItem(item, KindOfItemType(nItemType), path);
      }
      if (pItems->m_nFailed != CItemList::kNone) throw pItems->m_error;
    }

    const auto folders = node.find("folders");
    if (folders == node.end()) return pFolder;
    CScopedSegment segment(path, "folders");
    if (!folders->is_array())
      path.Fail(std::string("\"folders\" must be an array, not ") + JsonTypeName(*folders));
    for (std::size_t i = 0; i < folders->size(); ++i) {
      CScopedSegment element(path, i);
      pFolder->AddFolder(
          ReadFolder((*folders)[i], strIndexPath + "/" + std::to_string(i), path, nDepth + 1));
    }
    return pFolder;
  }

  std::shared_ptr<CFixtureFolder> ReadFolder(const json& node, const std::string& strIndexPath,
                                             CPath& path, std::size_t nDepth) {
    if (!node.is_object())
      path.Fail(std::string("a folder must be an object, not ") + JsonTypeName(node));
    for (auto it = node.begin(); it != node.end(); ++it) {
      static const char* const apszKeys[] = {"name",  "itemType", "entryId",
                                             "items", "folders",  "raise"};
      bool bKnown = IsComment(it.key());
      for (const char* pszKey : apszKeys) bKnown = bKnown || it.key() == pszKey;
      if (!bKnown) {
        CScopedSegment segment(path, it.key());
        path.Fail(
            "a folder has \"name\", \"itemType\", \"entryId\", \"items\", \"folders\" and "
            "\"raise\" only");
      }
    }
    const auto name = node.find("name");
    if (name == node.end() || !name->is_string() || name->get<std::string>().empty()) {
      path.Fail("a folder needs a \"name\" that is a non-empty string");
    }
    const auto itemType = node.find("itemType");
    if (itemType == node.end()) path.Fail("a folder needs an \"itemType\"");
    std::int32_t nItemType = 0;
    {
      CScopedSegment segment(path, "itemType");
      nItemType = ReadItemType(*itemType, path);
    }
    const CItemList* pItems = nullptr;
    const auto items = node.find("items");
    if (items != node.end()) {
      if (!items->is_array()) {
        CScopedSegment segment(path, "items");
        path.Fail(std::string("\"items\" must be an array, not ") + JsonTypeName(*items));
      }
      pItems = m_pDocument->m_listOf.at(&*items);
    }
    return MakeFolder(node, name->get<std::string>(), nItemType, pItems, strIndexPath, path,
                      nDepth);
  }

  std::shared_ptr<const CFixtureDocument> m_pDocument;
  std::shared_ptr<CFixtureFolder> m_pRoot;
  std::unordered_map<std::string, std::shared_ptr<CFixtureFolder>> m_byEntryId;
  std::unordered_map<std::string, std::string> m_places;  // entryId -> where it was given
};

// =============================================================================================
// Parsing
// =============================================================================================

// The line and column of byte `nByte` (counted from 1, as the parser counts) of the source.
std::string LineAndColumn(CStoreSource& source, std::size_t nByte) {
  // The parser counts the byte after the fault; point at the fault itself.
  std::size_t nLeft = nByte == 0 ? 0 : nByte - 1;
  std::size_t nLine = 1, nColumn = 1;
  source.Rewind();
  const char* pBlock = nullptr;
  std::size_t nSize = 0;
  while (nLeft > 0 && source.NextBlock(pBlock, nSize)) {
    const std::size_t nCount = std::min(nLeft, nSize);
    for (std::size_t i = 0; i < nCount; ++i) {
      if (pBlock[i] == '\n') {
        ++nLine;
        nColumn = 1;
      } else {
        ++nColumn;
      }
    }
    nLeft -= nCount;
  }
  return "line " + std::to_string(nLine) + ", column " + std::to_string(nColumn);
}

std::string ParseErrorText(const json::parse_error& error) {
  // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..." -> the
  // part after the position, which says what was wrong.
  const std::string strWhat = error.what();
  const std::size_t nColumn = strWhat.find("column ");
  const std::size_t nColon = strWhat.find(": ", nColumn == std::string::npos ? 0 : nColumn);
  return nColon == std::string::npos ? strWhat : strWhat.substr(nColon + 2);
}

[[noreturn]] void ThrowMalformed(const std::string& strSource, const CFixtureError& error) {
  throw AutomationError(automation::kDispE_Exception, "Stand-in: store file '" + strSource +
                                                          "' is malformed at " + error.m_strPlace +
                                                          ": " + error.m_strWhat);
}

}  // namespace

double MakeOleDate(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) noexcept {
  const long nDays =
      DaysFromCivil(nYear, static_cast<unsigned>(nMonth), static_cast<unsigned>(nDay)) -
      DaysFromCivil(1899, 12, 30);
  const double dFraction = (nHour * 3600.0 + nMinute * 60.0 + nSecond) / 86400.0;
  return nDays >= 0 ? static_cast<double>(nDays) + dFraction
                    : static_cast<double>(nDays) - dFraction;
}

namespace {

// Reads a store in one pass over its source, checks it whole and builds it.
std::shared_ptr<CStore> ParseAndBuild(const std::shared_ptr<CStoreSource>& pSource,
                                      const std::string& strSourceName) {
  auto pDocument = std::make_shared<CFixtureDocument>();
  pDocument->m_bKeepItems = FixtureItemsAreKept();
  pDocument->m_strSource = strSourceName;
  pDocument->m_pSource = pSource;
  try {
    // In blocks through an iterator: the parser's own file input reads a character a call.
    CByteCursor cursor(*pSource);
    CStoreSax sax(&cursor, pDocument->m_root, pDocument.get(), 0);
    (void)json::sax_parse(CByteCursor::Iterator(&cursor), CByteCursor::Iterator(), &sax);
    pSource->ThrowIfReadFailed();
  } catch (const json::parse_error& error) {
    pSource->ThrowIfReadFailed();
    ThrowMalformed(strSourceName, {LineAndColumn(*pSource, error.byte), ParseErrorText(error)});
  } catch (const CFixtureError& error) {
    ThrowMalformed(strSourceName, error);
  } catch (const json::exception& error) {
    // A number too large for a double (1e999) is refused while parsing, without a position.
    const std::string strWhat = error.what();
    const std::size_t nEnd = strWhat.find("] ");
    ThrowMalformed(strSourceName,
                   {"a number", nEnd == std::string::npos ? strWhat : strWhat.substr(nEnd + 2)});
  }

  CPath path;
  try {
    const json& root = pDocument->m_root;
    const auto storeId = root.is_object() ? root.find("storeId") : root.end();
    if (root.is_object() && storeId != root.end()) {
      CScopedSegment segment(path, "storeId");
      if (!storeId->is_string() || storeId->get<std::string>().empty()) {
        path.Fail("\"storeId\" must be a non-empty string");
      }
      pDocument->m_strStoreId = storeId->get<std::string>();
    } else {
      pDocument->m_strStoreId = "00000000" + HexOfHash(strSourceName);
    }
    auto pStore = std::make_shared<CFixtureStore>(pDocument);
    pStore->Build(path);
    return pStore;
  } catch (const CFixtureError& error) {
    ThrowMalformed(strSourceName, error);
  } catch (const json::exception& error) {
    // A type the checks did not foresee; still a fault of the file, never a crash.
    ThrowMalformed(strSourceName, {path.ToString(), error.what()});
  }
}

}  // namespace

std::shared_ptr<CStore> ParseFixtureStore(const std::string& strText,
                                          const std::string& strSourceName) {
  return ParseAndBuild(std::make_shared<CTextSource>(strText), strSourceName);
}

// The file is read once at open, in blocks, and only what lies outside the folders' items is
// kept; an item is read back from the file when it is asked for. A syntax error reads the file
// again, to name its line and column.
std::shared_ptr<CStore> OpenFixtureStore(const std::string& strPath) {
  return ParseAndBuild(std::make_shared<CFileSource>(strPath), strPath);
}

long CountFixtureItemsMade() noexcept { return g_nItemsMade.load(); }

bool FixtureItemsAreKept() {
  const char* pszSetting = std::getenv("ZEDOVOVA_FIXTURE_ITEMS");
  const std::string strSetting = pszSetting != nullptr ? pszSetting : "";
  if (strSetting.empty() || strSetting == "read") return false;
  if (strSetting == "keep") return true;
  std::string strShown;
  for (char c : strSetting) strShown += (c >= 0x20 && c < 0x7F) ? c : '?';
  throw AutomationError(automation::kDispE_Exception,
                        "Stand-in: ZEDOVOVA_FIXTURE_ITEMS is \"" + strShown +
                            "\"; it must be \"read\" (items read from the file when asked for) or "
                            "\"keep\" (kept after their first read)");
}

}  // namespace standin
