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
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "automation/dispatch.h"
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

Variant ReadStringList(const json& value, CPath& path) {
  automation::SafeArray list;
  list.m_nElementType = automation::VT_BSTR;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) {
      CScopedSegment segment(path, i);
      path.Fail(std::string("a list holds strings only, not ") + JsonTypeName(value[i]) +
                " (use {\"vt\": \"VT_ARRAY|VT_VARIANT\", \"value\": [...]} for other elements)");
    }
    list.m_elements.push_back(Variant::Bstr(Utf8ToUtf16(value[i].get<std::string>())));
  }
  return Variant::Array(std::move(list));
}

Variant ReadValue(const json& value, CPath& path, std::size_t nArrayDepth);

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
Variant ReadTypedValue(const json& value, CPath& path, std::size_t nArrayDepth) {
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
    return Variant::Bstr(Utf8ToUtf16(text.get<std::string>()));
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
    return ReadStringList(list, path);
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
      array.m_elements.push_back(ReadValue(list[i], path, nArrayDepth + 1));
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
Variant ReadValue(const json& value, CPath& path, std::size_t nArrayDepth) {
  switch (value.type()) {
    case json::value_t::string:
      return Variant::Bstr(Utf8ToUtf16(value.get<std::string>()));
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
      return ReadStringList(value, path);
    case json::value_t::object: {
      if (value.contains("vt")) return ReadTypedValue(value, path, nArrayDepth);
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

struct CFixtureDocument {
  json m_root;
  std::string m_strSource;
  std::string m_strStoreId;
};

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
    ReadValue(*value, path, 0);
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
    ReadValue(it.value(), path, 0);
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
        ReadValue(it.value(), path, 0);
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

// An item of a fixture folder: reads its JSON node when a property is asked for.
class CFixtureItem final : public CStoreItem {
 public:
  CFixtureItem(std::shared_ptr<const CFixtureDocument> pDocument, const json& node, ItemKind nKind)
      : m_pDocument(std::move(pDocument)), m_node(node), m_nKind(nKind) {
    g_nItemsMade.fetch_add(1);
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
    const json& property = UserPropertyList()->at(nIndex);
    CUserPropertyData data;
    data.m_strName = property["Name"].get<std::string>();
    data.m_nType = property["Type"].get<std::int32_t>();
    if (!Find(property, "Value", data.m_value)) data.m_value = EmptyUserValue(data.m_nType);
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
  // The document was checked when the store opened, so reading a value here cannot fail.
  static bool Find(const json& node, const char* pszKey, Variant& value) {
    const auto found = node.find(pszKey);
    if (found == node.end()) return false;
    CPath path;
    value = ReadValue(*found, path, 0);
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

  std::shared_ptr<const CFixtureDocument> m_pDocument;  // keeps m_node alive
  const json& m_node;
  ItemKind m_nKind;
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
                 const json* pItems)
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
  std::size_t GetItemCount() override { return m_pItems == nullptr ? 0 : m_pItems->size(); }

  std::shared_ptr<CStoreItem> GetItem(std::size_t nIndex) override {
    const json& node = m_pItems->at(nIndex);
    return std::make_shared<CFixtureItem>(m_pDocument, node,
                                          KindOfItemNode(node, KindOfItemType(m_nItemType)));
  }

  void AddFolder(std::shared_ptr<CStoreFolder> pFolder) { m_folders.push_back(std::move(pFolder)); }

 private:
  std::shared_ptr<const CFixtureDocument> m_pDocument;
  std::string m_strName;
  std::string m_strEntryId;
  std::int32_t m_nItemType;
  std::set<std::string> m_raise;
  const json* m_pItems;  // the folder's "items" array in the document, or null
  std::vector<std::shared_ptr<CStoreFolder>> m_folders;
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
    m_pRoot = MakeFolder(root, name->get<std::string>(), kItemTypeMail, nullptr, "", path, 0);
  }

 private:
  std::shared_ptr<CFixtureFolder> MakeFolder(const json& node, const std::string& strName,
                                             std::int32_t nItemType, const json* pItems,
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
      CScopedSegment segment(path, "items");
      for (std::size_t i = 0; i < pItems->size(); ++i) {
        CScopedSegment element(path, i);
        CheckItem((*pItems)[i], KindOfItemType(nItemType), path);
      }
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
    const json* pItems = nullptr;
    const auto items = node.find("items");
    if (items != node.end()) {
      if (!items->is_array()) {
        CScopedSegment segment(path, "items");
        path.Fail(std::string("\"items\" must be an array, not ") + JsonTypeName(*items));
      }
      pItems = &*items;
    }
    return MakeFolder(node, name->get<std::string>(), nItemType, pItems, strIndexPath, path,
                      nDepth);
  }

  static std::int32_t ReadItemType(const json& value, CPath& path) {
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

  std::shared_ptr<const CFixtureDocument> m_pDocument;
  std::shared_ptr<CFixtureFolder> m_pRoot;
  std::unordered_map<std::string, std::shared_ptr<CFixtureFolder>> m_byEntryId;
  std::unordered_map<std::string, std::string> m_places;  // entryId -> where it was given
};

// =============================================================================================
// Parsing
// =============================================================================================

// Follows the parse to refuse what the DOM would silently accept (a key given twice, which would
// keep only its last value) and nesting deep enough to endanger the checks' recursion.
class CParseWatcher {
 public:
  bool operator()(int, json::parse_event_t nEvent, json& parsed) {
    switch (nEvent) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (m_frames.size() >= kMaxJsonDepth)
          throw CFixtureError{Place(), "values are nested too deeply"};
        m_frames.push_back({nEvent == json::parse_event_t::object_start, {}, {}, 0});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        m_frames.pop_back();
        CountElement();
        break;
      case json::parse_event_t::key: {
        CFrame& frame = m_frames.back();
        frame.m_strKey = parsed.get<std::string>();
        if (!frame.m_keys.insert(frame.m_strKey).second) {
          throw CFixtureError{Place(), "the key " + Quote(frame.m_strKey) + " is given twice"};
        }
        break;
      }
      case json::parse_event_t::value:
        CountElement();
        break;
    }
    return true;
  }

 private:
  struct CFrame {
    bool m_bObject;
    std::set<std::string> m_keys;
    std::string m_strKey;
    std::size_t m_nIndex;
  };

  void CountElement() {
    if (!m_frames.empty() && !m_frames.back().m_bObject) ++m_frames.back().m_nIndex;
  }

  std::string Place() const {
    CPath path;
    for (const CFrame& frame : m_frames) {
      if (frame.m_bObject) {
        path.Push(frame.m_strKey);
      } else {
        path.Push(frame.m_nIndex);
      }
    }
    return path.ToString();
  }

  std::vector<CFrame> m_frames;
};

std::string LineAndColumn(const std::string& strText, std::size_t nByte) {
  // nlohmann counts the byte after the fault; point at the fault itself.
  const std::size_t nEnd = std::min(nByte == 0 ? 0 : nByte - 1, strText.size());
  std::size_t nLine = 1, nColumn = 1;
  for (std::size_t i = 0; i < nEnd; ++i) {
    if (strText[i] == '\n') {
      ++nLine;
      nColumn = 1;
    } else {
      ++nColumn;
    }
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

// Reads a file in blocks as an input iterator of its bytes; the end iterator is the default one.
class CBlockReader {
 public:
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    Iterator() = default;
    explicit Iterator(std::FILE* pFile) : m_pReader(std::make_shared<CBlockReader>(pFile)) {
      if (!m_pReader->Fill()) m_pReader.reset();
    }
    reference operator*() const { return m_pReader->m_abBlock[m_pReader->m_nAt]; }
    Iterator& operator++() {
      if (++m_pReader->m_nAt == m_pReader->m_nSize && !m_pReader->Fill()) m_pReader.reset();
      return *this;
    }
    // Only comparisons with the end are meaningful, which is all the parser makes.
    bool operator==(const Iterator& other) const { return m_pReader == other.m_pReader; }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    std::shared_ptr<CBlockReader> m_pReader;  // null at the end
  };

  explicit CBlockReader(std::FILE* pFile) : m_pFile(pFile) {}

 private:
  bool Fill() {
    m_nSize = std::fread(m_abBlock, 1, sizeof m_abBlock, m_pFile);
    m_nAt = 0;
    return m_nSize != 0;
  }

  std::FILE* m_pFile;
  char m_abBlock[65536];
  std::size_t m_nSize = 0;
  std::size_t m_nAt = 0;
};

// Parses a store from `parse` (which runs the JSON parser over its input with the watcher) and
// checks it whole; `place` names the line and column of a byte for a syntax error.
std::shared_ptr<CStore> ParseAndBuild(const std::function<json(CParseWatcher)>& parse,
                                      const std::function<std::string(std::size_t)>& place,
                                      const std::string& strSourceName) {
  auto pDocument = std::make_shared<CFixtureDocument>();
  pDocument->m_strSource = strSourceName;
  try {
    pDocument->m_root = parse(CParseWatcher());
  } catch (const json::parse_error& error) {
    ThrowMalformed(strSourceName, {place(error.byte), ParseErrorText(error)});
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
  return ParseAndBuild(
      [&strText](CParseWatcher watcher) { return json::parse(strText, std::move(watcher)); },
      [&strText](std::size_t nByte) { return LineAndColumn(strText, nByte); }, strSourceName);
}

std::shared_ptr<CStore> OpenFixtureStore(const std::string& strPath) {
  auto fail = [&strPath](const char* pszWhat, int nError) {
    throw AutomationError(automation::kDispE_Exception, "Stand-in: store file '" + strPath + "' " +
                                                            pszWhat + ": " + std::strerror(nError));
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pFile(std::fopen(strPath.c_str(), "rb"),
                                                        &std::fclose);
  if (!pFile) fail("cannot be opened", errno);
  // A directory opens but cannot be read.
  struct stat info {};
  if (::fstat(::fileno(pFile.get()), &info) == 0 && S_ISDIR(info.st_mode))
    fail("cannot be read", EISDIR);
  // The parser reads the file itself: a large store is never held twice, as text and as its
  // document. Only a syntax error reads the text again, to name its line and column.
  std::FILE* pStream = pFile.get();
  return ParseAndBuild(
      [pStream, &fail](CParseWatcher watcher) {
        // In blocks through an iterator: the parser's own file input reads a character a call.
        json root = json::parse(CBlockReader::Iterator(pStream), CBlockReader::Iterator(),
                                std::move(watcher));
        if (std::ferror(pStream)) fail("cannot be read", errno);
        return root;
      },
      [pStream, &fail](std::size_t nByte) {
        if (std::ferror(pStream)) fail("cannot be read", errno);
        std::string strText;
        std::rewind(pStream);
        char abBuffer[65536];
        for (std::size_t nRead; (nRead = std::fread(abBuffer, 1, sizeof abBuffer, pStream)) > 0;)
          strText.append(abBuffer, nRead);
        return LineAndColumn(strText, nByte);
      },
      strPath);
}

long CountFixtureItemsMade() noexcept { return g_nItemsMade.load(); }

}  // namespace standin
