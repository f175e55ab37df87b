// standin/mapi_types.cpp: the maps between MAPI's and Outlook's numbering, as tables.
#include "standin/mapi_types.h"

#include "automation/outlook_enums.h"
#include "platform/ascii.h"
#include "standin/property_table.h"

namespace standin {
namespace {

namespace ol = automation::ol;
using automation::Variant;
using UserType = ol::UserPropertyType;

// Find searches a table from its first row, so if a key stood in two rows the earlier one would
// win.
template <class TFrom, class TTo>
struct CMapping {
  TFrom m_from;
  TTo m_to;
};

// The image of `from` in `table`, or null.
template <class TFrom, class TTo, std::size_t N>
const TTo* Find(const CMapping<TFrom, TTo> (&table)[N], TFrom from) noexcept {
  // The pointer returned leads into the table itself, and the tables here have static storage, so
  // it stays valid after the call.
  for (const CMapping<TFrom, TTo>& row : table) {
    if (row.m_from == from) return &row.m_to;
  }
  return nullptr;
}

// A key without a row becomes kUnknownUserType instead of an error, so callers of the TypeOf
// functions must test for that number themselves.
template <class TFrom, std::size_t N>
std::int32_t UserTypeOf(const CMapping<TFrom, UserType> (&table)[N], TFrom from) noexcept {
  const UserType* pType = Find(table, from);
  return pType != nullptr ? ol::NumberOf(*pType) : kUnknownUserType;
}

// The keys 9 to 11 have no row and read as kUnknownUserType, while 7 and 12 both answer
// kCombination.
constexpr CMapping<std::uint32_t, UserType> kInternalTypes[] = {
    {0, UserType::kText},         {1, UserType::kNumber},      {2, UserType::kPercent},
    {3, UserType::kCurrency},     {4, UserType::kYesNo},       {5, UserType::kDateTime},
    {6, UserType::kDuration},     {7, UserType::kCombination}, {8, UserType::kFormula},
    {12, UserType::kCombination}, {13, UserType::kKeywords},   {14, UserType::kInteger},
};

// The flag is joined to the type of the elements. Find compares whole numbers, so a flagged type
// needs a row of its own.
constexpr std::uint32_t kVtVector = 0x1000;

// A VARIANT type says less than an InternalType: VT_R8 answers kNumber and VT_I4 kInteger, and no
// row leads to kPercent or kDuration.
constexpr CMapping<std::uint32_t, UserType> kVarTypes[] = {
    {automation::VT_BSTR, UserType::kText},
    {automation::VT_R8, UserType::kNumber},
    {automation::VT_CY, UserType::kCurrency},
    {automation::VT_BOOL, UserType::kYesNo},
    {automation::VT_DATE, UserType::kDateTime},
    {automation::VT_I4, UserType::kInteger},
    {automation::VT_ARRAY | automation::VT_BSTR, UserType::kKeywords},
    {kVtVector | automation::VT_BSTR, UserType::kKeywords},
};

constexpr CMapping<std::uint16_t, UserType> kMapiTypes[] = {
    {kPtUnicode, UserType::kText},       {kPtString8, UserType::kText},
    {kPtDouble, UserType::kNumber},      {kPtFloat, UserType::kNumber},
    {kPtLong, UserType::kInteger},       {kPtShort, UserType::kInteger},
    {kPtBoolean, UserType::kYesNo},      {kPtSysTime, UserType::kDateTime},
    {kPtCurrency, UserType::kCurrency},  {kPtMvUnicode, UserType::kKeywords},
    {kPtMvString8, UserType::kKeywords},
};

using MakeValue = Variant (*)();

// The rows hold functions rather than finished values, so each call makes a new Variant for its
// caller.
const CMapping<UserType, MakeValue> kEmptyValues[] = {
    {UserType::kText, [] { return Variant::Bstr(u""); }},
    {UserType::kKeywords, [] { return Variant::Bstr(u""); }},
    {UserType::kDuration, [] { return Variant::I4(0); }},
    {UserType::kInteger, [] { return Variant::I4(0); }},
    {UserType::kDateTime, [] { return Variant::Date(kNoDate); }},
    {UserType::kYesNo, [] { return Variant::Bool(automation::kVariantFalse); }},
    {UserType::kNumber, [] { return Variant::R8(0); }},
    {UserType::kPercent, [] { return Variant::R8(0); }},
    {UserType::kCurrency, [] { return Variant::Cy(0); }},
};

// By the high byte of the LID; any other range is the common set's.
constexpr CMapping<std::uint32_t, PropertySet> kLidRanges[] = {
    {0x8000, PropertySet::kAddress},
    {0x8100, PropertySet::kTask},
    {0x8200, PropertySet::kAppointment},
    {0x8700, PropertySet::kLog},
};

constexpr CMapping<const char*, ol::ItemType> kContainerClasses[] = {
    {"IPF.Appointment", ol::ItemType::kAppointment},
    {"IPF.Contact", ol::ItemType::kContact},
    {"IPF.Task", ol::ItemType::kTask},
    {"IPF.Journal", ol::ItemType::kJournal},
    {"IPF.StickyNote", ol::ItemType::kNote},
};

}  // namespace

std::int32_t TypeOfInternalType(std::uint32_t nInternalType) noexcept {
  return UserTypeOf(kInternalTypes, nInternalType);
}

std::int32_t TypeOfVarType(std::uint32_t nVarType) noexcept {
  return UserTypeOf(kVarTypes, nVarType);
}

std::int32_t TypeOfMapiType(std::uint16_t nMapiType) noexcept {
  return UserTypeOf(kMapiTypes, nMapiType);
}

// The cast accepts any number: one that has no row, such as that of kCombination, gives a default
// Variant.
Variant EmptyUserValue(std::int32_t nType) {
  const MakeValue* pMake = Find(kEmptyValues, static_cast<UserType>(nType));
  return pMake != nullptr ? (*pMake)() : Variant();
}

PropertySet SetOfLid(std::uint32_t nLid) noexcept {
  // The mask leaves the range: 0x8205 becomes 0x8200, the appointment set, and 0x8503 becomes
  // 0x8500, which has no row and so falls to the common set.
  const PropertySet* pSet = Find(kLidRanges, nLid & 0xFF00);
  return pSet != nullptr ? *pSet : PropertySet::kCommon;
}

bool ItemTypeOfContainerClass(const std::string& strClass, std::int32_t& nItemType) {
  // nItemType is left unwritten here, so a caller must test the result before using it.
  if (strClass.empty()) return false;
  // Mail is the answer until a row replaces it.
  nItemType = ol::NumberOf(ol::ItemType::kMail);
  for (const auto& row : kContainerClasses) {
    const std::string_view strPrefix = row.m_from;
    // The prefix must end at the end of the class or at a dot: "IPF.Task" and "IPF.Task.Custom"
    // are tasks, "IPF.Tasks" stays mail. The size is compared first, so the index is within the
    // text.
    if (platform::ascii::StartsWithNoCase(strClass, strPrefix) &&
        (strClass.size() == strPrefix.size() || strClass[strPrefix.size()] == '.')) {
      nItemType = ol::NumberOf(row.m_to);
    }
  }
  return true;
}

}  // namespace standin
