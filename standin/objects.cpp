// standin/objects.cpp: the stand-in's Outlook objects and the session their NameSpaces share.
#include "standin/objects.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <utility>

#include "automation/dispids.h"
#include "automation/outlook_enums.h"
#include "platform/secret.h"
#include "standin/call_meter.h"
#include "standin/error.h"
#include "standin/kept_items.h"
#include "standin/profiles.h"
#include "standin/property_table.h"
#include "standin/text.h"

namespace standin {
namespace {

using automation::DispatchPtr;
using automation::DispId;
using automation::InvokeKind;
using automation::Variant;
namespace dispid = automation::dispid;

using Args = std::vector<Variant>;

// =============================================================================================
// Call checks and errors
// =============================================================================================

std::string Hex(DispId nDispId) {
  // Sixteen characters are enough: "0x", eight digits and the terminator take eleven. The cast
  // prints a negative DISPID as its bit pattern, so -5 becomes 0xFFFFFFFB.
  char szHex[16];
  std::snprintf(szHex, sizeof szHex, "0x%X", static_cast<unsigned>(nDispId));
  return szHex;
}

// An object's name in an error message: a text, or a function that makes it. Objects called for
// every record pass the function, so that the text is made only when a call fails (a text made
// for every call would cost more than the call itself).
const std::string& NameText(const std::string& strName) { return strName; }
// A std::string takes the overload above, because a plain function wins over a template that fits
// equally well. Everything else comes here and must be callable without arguments; a string
// literal would therefore not compile as a name.
template <typename MakeName>
std::string NameText(const MakeName& makeName) {
  return makeName();
}

// This does not return, and callers rely on it: they test a lookup for null, call this, and then
// use the pointer without an else.
template <typename Name>
[[noreturn]] void ThrowNotFound(const Name& name, DispId nDispId) {
  ThrowStandIn(NameText(name) + " has no member " + Hex(nDispId),
               automation::kDispE_MemberNotFound);
}

// No error code is passed, so ThrowStandIn's default applies. That sets an error raised by the
// store apart from a wrong call, which carries a DISP_E code.
template <typename Name>
[[noreturn]] void ThrowRaised(const char* pszKind, const std::string& strMember, const Name& name) {
  ThrowStandIn(std::string(pszKind) + " " + strMember + " of " + NameText(name) +
               " raised by the store");
}

// A property get: called as one, without arguments.
template <typename Name>
void ExpectProperty(InvokeKind nKind, const Args& args, const Name& name, const char* pszMember,
                    DispId nDispId) {
  // The kind of call is checked before the arguments, so a property called as a method with
  // arguments is reported for its kind, not for their number.
  if (nKind != InvokeKind::PropertyGet) {
    ThrowStandIn(std::string(pszMember) + " (" + Hex(nDispId) + ") of " + NameText(name) +
                     " is a property, not a method",
                 automation::kDispE_MemberNotFound);
  }
  if (!args.empty()) {
    ThrowStandIn(
        "property " + std::string(pszMember) + " of " + NameText(name) + " takes no arguments",
        automation::kDispE_BadParamCount);
  }
}

// A method call with between nMin and nMax arguments.
template <typename Name>
void ExpectMethod(InvokeKind nKind, const Args& args, std::size_t nMin, std::size_t nMax,
                  const Name& name, const char* pszMember, DispId nDispId) {
  if (nKind != InvokeKind::Method) {
    ThrowStandIn(std::string(pszMember) + " (" + Hex(nDispId) + ") of " + NameText(name) +
                     " is a method, not a property",
                 automation::kDispE_MemberNotFound);
  }
  // Both bounds are inclusive, and equal bounds ask for an exact number. Bounds of 0 and 4 make
  // the message "takes 0 to 4 arguments, not 5"; bounds of 1 and 1 name the single number.
  if (args.size() < nMin || args.size() > nMax) {
    ThrowStandIn(std::string(pszMember) + " of " + NameText(name) + " takes " +
                     std::to_string(nMin) + (nMin == nMax ? "" : " to " + std::to_string(nMax)) +
                     " arguments, not " + std::to_string(args.size()),
                 automation::kDispE_BadParamCount);
  }
}

[[noreturn]] void ThrowTypeMismatch(const char* pszMember, const char* pszExpected) {
  ThrowStandIn("the argument of " + std::string(pszMember) + " must be " + pszExpected,
               automation::kDispE_TypeMismatch);
}

// An optional text argument (VT_BSTR, or missing/VT_EMPTY for none), as UTF-8.
std::string TextArgument(const Args& args, std::size_t nIndex, const char* pszMember) {
  // A missing argument, VT_EMPTY and an empty string all give the same empty text, so callers
  // cannot tell them apart. Logon reads it as the default profile and FindFolderById as any store.
  if (nIndex >= args.size() || args[nIndex].Type() == automation::VT_EMPTY) return {};
  if (args[nIndex].Type() != automation::VT_BSTR) ThrowTypeMismatch(pszMember, "a string");
  return Utf16ToUtf8(args[nIndex].GetBstr());
}

// TextArgument for a secret, into `secret` (empty for none).
void SecretTextArgument(const Args& args, std::size_t nIndex, const char* pszMember,
                        platform::CSecretString& secret) {
  // Clearing comes first, so that neither an absent argument nor one of the wrong type leaves an
  // earlier secret in the caller's object.
  secret.Clear();
  if (nIndex >= args.size() || args[nIndex].Type() == automation::VT_EMPTY) return;
  if (args[nIndex].Type() != automation::VT_BSTR) ThrowTypeMismatch(pszMember, "a string");
  // The text goes straight into the caller's CSecretString; going through TextArgument instead
  // would leave a copy in an ordinary std::string.
  SecretUtf16ToUtf8(args[nIndex].GetBstr(), secret);
}

// An optional flag argument; Outlook's callers pass VARIANT_TRUE or 1, both true.
void CheckFlagArgument(const Args& args, std::size_t nIndex, const char* pszMember) {
  // Only the type is checked. The value is not read, so a flag that passes has no further effect
  // on the call.
  if (nIndex >= args.size()) return;
  const auto nType = args[nIndex].Type();
  if (nType != automation::VT_EMPTY && nType != automation::VT_BOOL && nType != automation::VT_I2 &&
      nType != automation::VT_I4) {
    ThrowTypeMismatch(pszMember, "a boolean");
  }
}

// A collection index: an integer, counted from 1.
bool IntegerArgument(const Variant& value, std::int32_t& nValue) {
  // False leaves nValue as it was and the decision to the caller: CItems reports a type mismatch,
  // while CFolders and CUserProperties go on to try the argument as a name. The range is the
  // caller's to check as well.
  switch (value.Type()) {
    case automation::VT_I4:
      nValue = value.GetI4();
      return true;
    case automation::VT_I2:
      nValue = value.GetI2();
      return true;
    default:
      return false;
  }
}

// A new object starts with a reference count of one, and that reference is the one handed to
// Adopt. An AddRef here would have no Release to match it, and the object would never be deleted.
template <typename T, typename... A>
DispatchPtr Make(A&&... args) {
  return DispatchPtr::Adopt(new T(std::forward<A>(args)...));
}

// How an item and the objects below it are named in error messages ("item 3 in Inbox"): the
// folder's name, shared by the folder's items, and the item's number, put together only when a
// message is made.
struct CItemName {
  // Ownership is shared because an item object can outlive the Items collection that named it.
  // Text dereferences the pointer, so it must not be null.
  std::shared_ptr<const std::string> pFolder;
  // Counted from 1, as callers count, and not from 0 as the store does.
  std::size_t nNumber = 0;
  std::string Text() const { return "item " + std::to_string(nNumber) + " in " + *pFolder; }
};

// =============================================================================================
// The session
// =============================================================================================

// The logon state shared by an Application and all its NameSpaces.
class CSession {
 public:
  // A logon during a session replaces the stores without a Logoff between. Objects handed out
  // earlier hold shared pointers of their own and keep working on the old stores.
  void Logon(const std::string& strProfile, const platform::CSecretString& password) {
    // Everything is opened first and kept only when all of it opened: a failed logon leaves the
    // session as it was.
    const CProfileSet profiles = CProfileSet::Load();
    const CProfile& profile = profiles.Find(strProfile);
    // The check comes before any store is opened. The message takes the name from the profile that
    // was found, since strProfile may be empty.
    if (!CheckPassword(profile, password.Get())) {
      ThrowStandIn("the password for profile \"" + profile.m_strName + "\" is wrong");
    }
    m_stores = OpenProfileStores(profile, password.Get());
    m_bLoggedOn = true;
  }

  // This drops the session's references, not the stores as such: a folder or item the caller still
  // holds keeps what it needs alive. The next GetStores logs on again by itself.
  void Logoff() noexcept {
    m_stores.clear();
    m_bLoggedOn = false;
  }

  // Without an earlier Logon this opens the default profile with an empty password, so Folders and
  // the folder searches work at once, but they can also fail with a logon's error. The reference
  // shows whatever a later Logon or Logoff does to the list, so a caller that keeps the stores
  // needs a copy, as CFolders takes.
  const std::vector<std::shared_ptr<CStore>>& GetStores() {
    if (!m_bLoggedOn) Logon({}, platform::CSecretString());
    return m_stores;
  }

 private:
  // An empty m_stores could not stand for this flag: a logon that opened no store would then be
  // repeated by every GetStores.
  bool m_bLoggedOn = false;
  std::vector<std::shared_ptr<CStore>> m_stores;
};

// =============================================================================================
// Objects
// =============================================================================================

// Every call on every object passes the process's call meter once (the read of the count
// itself excepted), then the object's own answer.
class CObject : public automation::Dispatch {
 public:
  // Relaxed order is enough, because whoever adds a reference already holds one that keeps the
  // object alive.
  void AddRef() noexcept override { m_nRefs.fetch_add(1, std::memory_order_relaxed); }
  void Release() noexcept override {
    // fetch_sub returns the count before the subtraction, so 1 means that the last reference is
    // gone. The acquire-release order makes what other threads wrote before their own Release
    // visible to the destructor.
    if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  // Being final, this cannot be bypassed by a derived class, which overrides Answer instead. The
  // meter comes before any check, so calls that go on to fail pass it too.
  Variant Invoke(DispId nDispId, InvokeKind nKind, const Args& args) final {
    if (nDispId != dispid::kStandInCalls) CCallMeter::Process().Meter();
    return Answer(nDispId, nKind, args);
  }

 protected:
  virtual Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) = 0;

 private:
  std::atomic<long> m_nRefs{1};
};

// ----- RecurrencePattern ---------------------------------------------------------------------

class CRecurrencePattern final : public CObject {
 public:
  CRecurrencePattern(std::shared_ptr<CStoreItem> pItem, CItemName itemName)
      : m_pItem(std::move(pItem)), m_itemName(std::move(itemName)) {}

  // The checks run in the order that items, folders and user properties share: unknown member,
  // wrong kind of call, error raised by the store, and last the value. A misspelt or misused
  // member is thus reported as such even where the store would raise.
  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override {
    const auto name = [this] { return "the recurrence pattern of " + m_itemName.Text(); };
    const CPropertyDef* pDef = FindMemberByDispId(ItemKind::kPattern, nDispId);
    if (pDef == nullptr) ThrowNotFound(name, nDispId);
    ExpectProperty(nKind, args, name, pDef->m_pszName, nDispId);
    if (m_pItem->PatternRaises(pDef->m_pszName)) ThrowRaised("property", pDef->m_pszName, name);
    Variant value;
    // False means that nothing is stored, as for an appointment that does not recur. The member
    // then reads as its empty value and not as an error.
    if (m_pItem->GetPatternProperty(*pDef, value)) return value;
    return EmptyValueOf(*pDef);
  }

 private:
  // Shared with the item object, so the pattern can still be read after the caller has released
  // the item.
  std::shared_ptr<CStoreItem> m_pItem;
  CItemName m_itemName;
};

// ----- UserProperty and UserProperties -------------------------------------------------------

// A property get of an object: its DISPID, Outlook's name for it and how its value is made from
// what the object reads.
template <typename TSource>
struct CMember {
  DispId m_nDispId;
  const char* m_pszName;
  // The source is passed by non-const reference so that a member may move its value out.
  Variant (*m_pGet)(TSource& source);
};

// The member `nDispId` of `members`, or null.
template <typename TSource, std::size_t N>
const CMember<TSource>* FindMember(const CMember<TSource> (&members)[N], DispId nDispId) {
  for (const CMember<TSource>& member : members) {
    if (member.m_nDispId == nDispId) return &member;
  }
  return nullptr;
}

// Value moves out of the data, which works because CUserProperty::Answer fetches new data for
// every call. With data kept between calls, a second read would find the value gone.
const CMember<CUserPropertyData> kUserPropertyMembers[] = {
    {dispid::kName, "Name",
     [](CUserPropertyData& data) { return Variant::Bstr(Utf8ToUtf16(data.m_strName)); }},
    {dispid::kType, "Type", [](CUserPropertyData& data) { return Variant::I4(data.m_nType); }},
    {dispid::kValue, "Value", [](CUserPropertyData& data) { return std::move(data.m_value); }},
};

// Holds the item and a position instead of the data, so each get asks the item again.
// CUserProperties makes these objects, and only with positions below the item's count.
class CUserProperty final : public CObject {
 public:
  CUserProperty(std::shared_ptr<CStoreItem> pItem, std::size_t nIndex, CItemName itemName)
      : m_pItem(std::move(pItem)), m_nIndex(nIndex), m_itemName(std::move(itemName)) {}

  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override {
    const auto name = [this] {
      return "user property " + std::to_string(m_nIndex + 1) + " of " + m_itemName.Text();
    };
    const CMember<CUserPropertyData>* pMember = FindMember(kUserPropertyMembers, nDispId);
    if (pMember == nullptr) ThrowNotFound(name, nDispId);
    ExpectProperty(nKind, args, name, pMember->m_pszName, nDispId);
    // The store is asked whether the member raises before the data is fetched, so a raised error
    // costs no decoding.
    if (m_pItem->UserPropertyRaises(m_nIndex, pMember->m_pszName))
      ThrowRaised("property", pMember->m_pszName, name);
    // Only the value may cost a decoding.
    CUserPropertyData data = nDispId == dispid::kValue ? m_pItem->GetUserProperty(m_nIndex)
                                                       : m_pItem->GetUserPropertyHeader(m_nIndex);
    return pMember->m_pGet(data);
  }

 private:
  std::shared_ptr<CStoreItem> m_pItem;
  // Counted from 0; the name in messages adds 1 to match the index a caller passes to Item.
  std::size_t m_nIndex;
  CItemName m_itemName;
};

class CUserProperties final : public CObject {
 public:
  CUserProperties(std::shared_ptr<CStoreItem> pItem, CItemName itemName)
      : m_pItem(std::move(pItem)), m_itemName(std::move(itemName)) {}

  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override {
    const auto strObject = [this] { return "the UserProperties of " + m_itemName.Text(); };
    if (nDispId == dispid::kCount) {
      ExpectProperty(nKind, args, strObject, "Count", nDispId);
      return Variant::I4(static_cast<std::int32_t>(m_pItem->GetUserPropertyCount()));
    }
    if (nDispId != dispid::kItem) ThrowNotFound(strObject, nDispId);
    ExpectMethod(nKind, args, 1, 1, strObject, "Item", nDispId);
    const std::size_t nCount = m_pItem->GetUserPropertyCount();
    std::int32_t nIndex = 0;
    // An integer is a position and a string is a name, so a property named "2" is found by the
    // string "2" and not by the number.
    if (IntegerArgument(args[0], nIndex)) {
      // The test for less than 1 must come first: a negative number cast to std::size_t would
      // become a huge one. With three properties, 1 to 3 pass and become positions 0 to 2.
      if (nIndex < 1 || static_cast<std::size_t>(nIndex) > nCount) {
        ThrowStandIn(strObject() + " has no user property " + std::to_string(nIndex) +
                         " (it holds " + std::to_string(nCount) + ")",
                     automation::kDispE_BadIndex);
      }
      return Variant::Object(
          Make<CUserProperty>(m_pItem, static_cast<std::size_t>(nIndex - 1), m_itemName));
    }
    if (args[0].Type() != automation::VT_BSTR) ThrowTypeMismatch("Item", "an index or a name");
    // Outlook finds user properties by name too, ignoring letter case.
    const std::string strName = Utf16ToUtf8(args[0].GetBstr());
    // The search goes in the store's order, so of two names that differ only in letter case the
    // first is found. A name that is not found throws with the default error code, not with
    // kDispE_BadIndex as a wrong position does.
    for (std::size_t i = 0; i < nCount; ++i) {
      if (EqualsNoCase(m_pItem->GetUserProperty(i).m_strName, strName)) {
        return Variant::Object(Make<CUserProperty>(m_pItem, i, m_itemName));
      }
    }
    ThrowStandIn(strObject() + " has no user property named \"" + strName + "\"");
  }

 private:
  std::shared_ptr<CStoreItem> m_pItem;
  CItemName m_itemName;
};

// ----- items ---------------------------------------------------------------------------------

class CItem final : public CObject {
 public:
  CItem(std::shared_ptr<CStoreItem> pItem, CItemName name)
      : m_pItem(std::move(pItem)), m_name(std::move(name)) {}

  // The item's kind selects the members it knows, so a DISPID may be valid for one kind of item
  // and unknown for another. The member's m_nSource then decides how its value is made.
  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override {
    const auto name = [this] { return m_name.Text(); };
    if (nDispId == dispid::kStandInSource || nDispId == dispid::kStandInFault) {
      const bool bSource = nDispId == dispid::kStandInSource;
      ExpectProperty(nKind, args, name, bSource ? "StandInSource" : "StandInFault", nDispId);
      std::string strText = bSource ? m_pItem->GetSource() : m_pItem->GetFault();
      // Only an empty source is replaced, by the item's name in its folder; an empty fault is
      // answered as it is.
      if (bSource && strText.empty()) strText = m_name.Text();
      return Variant::Bstr(Utf8ToUtf16(strText));
    }
    const ItemKind nItemKind = m_pItem->GetKind();
    const CPropertyDef* pDef = FindMemberByDispId(nItemKind, nDispId);
    // The text is made at once here, without a function, because this branch always ends in an
    // error.
    if (pDef == nullptr) ThrowNotFound(m_name.Text() + " (" + KindName(nItemKind) + ")", nDispId);
    // The recurrence pattern is the one member reached by a method call. UserProperties also
    // answers an object but is read as a property.
    const bool bMethod = pDef->m_nSource == MemberSource::kGetRecurrencePattern;
    if (bMethod) {
      ExpectMethod(nKind, args, 0, 0, name, pDef->m_pszName, nDispId);
    } else {
      ExpectProperty(nKind, args, name, pDef->m_pszName, nDispId);
    }
    if (m_pItem->Raises(pDef->m_pszName)) {
      ThrowRaised(bMethod ? "method" : "property", pDef->m_pszName, name);
    }

    // There is no default case, so a compiler can warn when a new MemberSource is not handled. A
    // value without a case leaves the switch and ends in ThrowNotFound.
    switch (pDef->m_nSource) {
      case MemberSource::kStored: {
        Variant value;
        // False means that the item stores no value for this member, which is no error: a message
        // class falls back to the default of the item's kind, any other member to its empty value.
        if (m_pItem->GetProperty(*pDef, value)) return value;
        // Outlook never leaves an item without a class.
        if (nDispId == 0x001A) return Variant::Bstr(Utf8ToUtf16(DefaultMessageClass(nItemKind)));
        return EmptyValueOf(*pDef);
      }
      case MemberSource::kUserProperties:
        return Variant::Object(Make<CUserProperties>(m_pItem, m_name));
      case MemberSource::kIsRecurring: {
        bool bRecurring = false;
        // A stored flag wins, even where it disagrees with the pattern. Only when none is stored
        // does the presence of a pattern decide.
        if (!m_pItem->GetStoredIsRecurring(bRecurring))
          bRecurring = m_pItem->HasRecurrencePattern();
        return Variant::Bool(bRecurring ? automation::kVariantTrue : automation::kVariantFalse);
      }
      case MemberSource::kGetRecurrencePattern:
        // Outlook answers a pattern for every appointment; one that does not recur reads empty.
        return Variant::Object(Make<CRecurrencePattern>(m_pItem, m_name));
    }
    ThrowNotFound(name, nDispId);
  }

 private:
  std::shared_ptr<CStoreItem> m_pItem;
  CItemName m_name;
};

class CItems final : public CObject {
 public:
  explicit CItems(std::shared_ptr<CStoreFolder> pFolder)
      : m_pFolder(std::move(pFolder)),
        m_pFolderName(std::make_shared<const std::string>(m_pFolder->GetName())) {}

  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override {
    const auto strObject = [this] { return "the Items of " + *m_pFolderName; };
    if (nDispId == dispid::kCount) {
      ExpectProperty(nKind, args, strObject, "Count", nDispId);
      return Variant::I4(static_cast<std::int32_t>(m_pFolder->GetItemCount()));
    }
    if (nDispId != dispid::kItem) ThrowNotFound(strObject, nDispId);
    ExpectMethod(nKind, args, 1, 1, strObject, "Item", nDispId);
    std::int32_t nIndex = 0;
    // Items are found by position alone; a string, which Folders and UserProperties accept as a
    // name, is a type mismatch here.
    if (!IntegerArgument(args[0], nIndex)) ThrowTypeMismatch("Item", "an index");
    const std::size_t nCount = m_pFolder->GetItemCount();
    if (nIndex < 1 || static_cast<std::size_t>(nIndex) > nCount) {
      ThrowStandIn(strObject() + " has no item " + std::to_string(nIndex) + " (it holds " +
                       std::to_string(nCount) + ")",
                   automation::kDispE_BadIndex);
    }
    const std::size_t nAt = static_cast<std::size_t>(nIndex - 1);
    // Kept items are looked up by the position counted from 0, the same number that GetItem takes.
    std::shared_ptr<CStoreItem> pItem = m_kept.Find(nAt);
    if (pItem == nullptr) {
      // Open comes before Offer, so an item whose Open throws is not kept, and the next request
      // for it tries to open it again.
      pItem = m_pFolder->GetItem(nAt);
      pItem->Open();
      m_kept.Offer(nAt, pItem);
    }
    // The name gets nIndex and not nAt, so that messages count items as the caller does. pItem may
    // be moved because this is its last use.
    return Variant::Object(
        Make<CItem>(std::move(pItem), CItemName{m_pFolderName, static_cast<std::size_t>(nIndex)}));
  }

 private:
  // This must stay declared before m_pFolderName: members are initialised in the order of their
  // declaration, and the name is read through this pointer.
  std::shared_ptr<CStoreFolder> m_pFolder;
  std::shared_ptr<const std::string> m_pFolderName;  // shared by the items' names
  CKeptItems m_kept;  // opened once for the field list and the read that follows
};

// ----- folders -------------------------------------------------------------------------------

class CFolder final : public CObject {
 public:
  explicit CFolder(std::shared_ptr<CStoreFolder> pFolder) : m_pFolder(std::move(pFolder)) {}

  // Defined below kFolderMembers, whose entries make CFolders and CItems objects. CFolders in turn
  // makes CFolder objects, so the class has to be complete before it and the body has to wait.
  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override;

 private:
  std::shared_ptr<CStoreFolder> m_pFolder;
};

// A Folders collection: the top-level folders (the stores' roots) or a folder's subfolders.
class CFolders final : public CObject {
 public:
  // Taken by value, so the collection keeps the stores the session had when it was made, even
  // after a Logoff. m_pParent stays null, which is how Count and At recognise this form.
  CFolders(std::vector<std::shared_ptr<CStore>> stores)
      : m_stores(std::move(stores)), m_strObject("the top-level Folders") {}
  // The name is read through m_pParent because pParent has been moved from by then; m_pParent is
  // declared before m_strObject and so is already set.
  CFolders(std::shared_ptr<CStoreFolder> pParent)
      : m_pParent(std::move(pParent)), m_strObject("the Folders of " + m_pParent->GetName()) {}

  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override {
    if (nDispId == dispid::kCount) {
      ExpectProperty(nKind, args, m_strObject, "Count", nDispId);
      return Variant::I4(static_cast<std::int32_t>(Count()));
    }
    if (nDispId != dispid::kItem) ThrowNotFound(m_strObject, nDispId);
    ExpectMethod(nKind, args, 1, 1, m_strObject, "Item", nDispId);
    const std::size_t nCount = Count();
    std::int32_t nIndex = 0;
    if (IntegerArgument(args[0], nIndex)) {
      if (nIndex < 1 || static_cast<std::size_t>(nIndex) > nCount) {
        ThrowStandIn(m_strObject + " has no folder " + std::to_string(nIndex) + " (it holds " +
                         std::to_string(nCount) + ")",
                     automation::kDispE_BadIndex);
      }
      return Variant::Object(Make<CFolder>(At(static_cast<std::size_t>(nIndex - 1))));
    }
    if (args[0].Type() != automation::VT_BSTR) ThrowTypeMismatch("Item", "an index or a name");
    // Outlook finds folders by name too, ignoring letter case.
    const std::string strName = Utf16ToUtf8(args[0].GetBstr());
    // Folders are fetched one by one until a name fits, and the first match wins. In a directory
    // store each fetch lists that folder's directory, so a name far down the order costs more than
    // its index would.
    for (std::size_t i = 0; i < nCount; ++i) {
      std::shared_ptr<CStoreFolder> pFolder = At(i);
      if (EqualsNoCase(pFolder->GetName(), strName)) return Variant::Object(Make<CFolder>(pFolder));
    }
    ThrowStandIn(m_strObject + " hold no folder named \"" + strName + "\"");
  }

 private:
  // The parent decides, not whether m_stores is empty: a session without stores has zero top-level
  // folders.
  std::size_t Count() { return m_pParent ? m_pParent->GetFolderCount() : m_stores.size(); }
  std::shared_ptr<CStoreFolder> At(std::size_t nIndex) {
    // nIndex counts from 0 and must be below Count, which both ways of finding a folder in Answer
    // ensure.
    return m_pParent ? m_pParent->GetFolder(nIndex) : m_stores[nIndex]->GetRootFolder();
  }

  std::vector<std::shared_ptr<CStore>> m_stores;
  std::shared_ptr<CStoreFolder> m_pParent;
  std::string m_strObject;
};

using CFolderSource = std::shared_ptr<CStoreFolder>;

// Folders and Items make a new collection at every get. The items kept by CItems belong to one
// such collection, so a caller that reads many items should hold on to a single Items object and
// not ask the folder for it each time.
const CMember<CFolderSource> kFolderMembers[] = {
    {dispid::kName, "Name",
     [](CFolderSource& pFolder) { return Variant::Bstr(Utf8ToUtf16(pFolder->GetName())); }},
    {dispid::kEntryID, "EntryID",
     [](CFolderSource& pFolder) { return Variant::Bstr(Utf8ToUtf16(pFolder->GetEntryId())); }},
    {dispid::kStoreID, "StoreID",
     [](CFolderSource& pFolder) { return Variant::Bstr(Utf8ToUtf16(pFolder->GetStoreId())); }},
    {dispid::kDefaultItemType, "DefaultItemType",
     [](CFolderSource& pFolder) { return Variant::I4(pFolder->GetDefaultItemType()); }},
    {dispid::kFolders, "Folders",
     [](CFolderSource& pFolder) { return Variant::Object(Make<CFolders>(pFolder)); }},
    {dispid::kItems, "Items",
     [](CFolderSource& pFolder) { return Variant::Object(Make<CItems>(pFolder)); }},
};

Variant CFolder::Answer(DispId nDispId, InvokeKind nKind, const Args& args) {
  const auto strObject = [this] { return "folder " + m_pFolder->GetName(); };
  const CMember<CFolderSource>* pMember = FindMember(kFolderMembers, nDispId);
  if (pMember == nullptr) ThrowNotFound(strObject, nDispId);
  ExpectProperty(nKind, args, strObject, pMember->m_pszName, nDispId);
  if (m_pFolder->Raises(pMember->m_pszName)) ThrowRaised("property", pMember->m_pszName, strObject);
  // The entries receive the folder's own pointer by reference and must copy it, as the collections
  // do; moving from it would leave this object without a folder.
  return pMember->m_pGet(m_pFolder);
}

// ----- NameSpace and Application -------------------------------------------------------------

// Outlook's default folders that a store file can hold: the number GetDefaultFolder takes, the
// folder's usual name and its item type.
struct CDefaultFolder {
  automation::ol::DefaultFolder m_nFolder;
  const char* m_pszName;
  // Needed besides the name: a folder named "Tasks" that holds mail is not taken for the task
  // folder.
  automation::ol::ItemType m_nItemType;
  bool m_bAnyOfType;  // the first folder of the type serves when none has the name
};

// Deleted Items, Outbox, Sent Items and Drafts hold mail like the Inbox, so the first mail folder
// found could be any other one; they are served by name alone. The Inbox and the folders with item
// types of their own accept a substitute.
const CDefaultFolder g_aDefaultFolders[] = {
    {automation::ol::DefaultFolder::kDeletedItems, "Deleted Items", automation::ol::ItemType::kMail,
     false},
    {automation::ol::DefaultFolder::kOutbox, "Outbox", automation::ol::ItemType::kMail, false},
    {automation::ol::DefaultFolder::kSentMail, "Sent Items", automation::ol::ItemType::kMail,
     false},
    {automation::ol::DefaultFolder::kInbox, "Inbox", automation::ol::ItemType::kMail, true},
    {automation::ol::DefaultFolder::kCalendar, "Calendar", automation::ol::ItemType::kAppointment,
     true},
    {automation::ol::DefaultFolder::kContacts, "Contacts", automation::ol::ItemType::kContact,
     true},
    {automation::ol::DefaultFolder::kJournal, "Journal", automation::ol::ItemType::kJournal, true},
    {automation::ol::DefaultFolder::kNotes, "Notes", automation::ol::ItemType::kNote, true},
    {automation::ol::DefaultFolder::kTasks, "Tasks", automation::ol::ItemType::kTask, true},
    {automation::ol::DefaultFolder::kDrafts, "Drafts", automation::ol::ItemType::kMail, false},
};

// Searches depth first: a folder is tested before its subfolders, and its whole subtree before the
// next sibling. With task folders at "Archive/Old" and "Jobs", in that order, "Archive/Old" is the
// answer.
std::shared_ptr<CStoreFolder> FindFirstOfType(const std::shared_ptr<CStoreFolder>& pFolder,
                                              std::int32_t nItemType, std::size_t nDepth) {
  // The folder the search starts from has depth 0 and is not an answer itself, so a store's root
  // is not returned even when its type fits.
  if (nDepth > 0 && pFolder->GetDefaultItemType() == nItemType) return pFolder;
  // Bounds the recursion for folders nested very deeply. The type is tested first, so a folder at
  // depth 101 can still be found, but nothing below it.
  if (nDepth > 100) return nullptr;
  for (std::size_t i = 0; i < pFolder->GetFolderCount(); ++i) {
    if (auto pFound = FindFirstOfType(pFolder->GetFolder(i), nItemType, nDepth + 1)) return pFound;
  }
  return nullptr;
}

class CNameSpace final : public CObject {
 public:
  explicit CNameSpace(std::shared_ptr<CSession> pSession) : m_pSession(std::move(pSession)) {}

  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override {
    static const std::string strObject = "the NameSpace";
    switch (nDispId) {
      case dispid::kLogon: {
        // The four arguments are optional: profile, password and two flags. They are all checked
        // before the session is touched, so a wrong type leaves an existing logon in place.
        ExpectMethod(nKind, args, 0, 4, strObject, "Logon", nDispId);
        const std::string strProfile = TextArgument(args, 0, "Logon");
        platform::CSecretString password;
        SecretTextArgument(args, 1, "Logon", password);
        CheckFlagArgument(args, 2, "Logon");
        CheckFlagArgument(args, 3, "Logon");
        // There is no profile dialog to show: an empty profile name means the default profile.
        m_pSession->Logon(strProfile, password);
        return Variant();
      }
      case dispid::kLogoff:
        ExpectMethod(nKind, args, 0, 0, strObject, "Logoff", nDispId);
        // Without a logon this clears an empty list and succeeds.
        m_pSession->Logoff();
        return Variant();
      case dispid::kGetFolderFromID:
        ExpectMethod(nKind, args, 1, 2, strObject, "GetFolderFromID", nDispId);
        return Variant::Object(Make<CFolder>(FindFolderById(args)));
      case dispid::kGetDefaultFolder: {
        ExpectMethod(nKind, args, 1, 1, strObject, "GetDefaultFolder", nDispId);
        std::int32_t nNumber = 0;
        if (!IntegerArgument(args[0], nNumber)) ThrowTypeMismatch("GetDefaultFolder", "an integer");
        return Variant::Object(Make<CFolder>(FindDefaultFolder(nNumber)));
      }
      case dispid::kFolders:
        ExpectProperty(nKind, args, strObject, "Folders", nDispId);
        return Variant::Object(Make<CFolders>(m_pSession->GetStores()));
      default:
        ThrowNotFound(strObject, nDispId);
    }
  }

 private:
  std::shared_ptr<CStoreFolder> FindFolderById(const Args& args) {
    if (args[0].Type() != automation::VT_BSTR) ThrowTypeMismatch("GetFolderFromID", "a string");
    const std::string strEntryId = Utf16ToUtf8(args[0].GetBstr());
    const std::string strStoreId = TextArgument(args, 1, "GetFolderFromID");
    // Starts true when no StoreID was given, since no particular store can then be missing. This
    // keeps two failures apart: a store the session does not have, and a folder that the searched
    // stores do not know.
    bool bStoreFound = strStoreId.empty();
    for (const std::shared_ptr<CStore>& pStore : m_pSession->GetStores()) {
      // StoreIDs are compared exactly, including letter case, unlike folder names.
      if (!strStoreId.empty() && pStore->GetStoreId() != strStoreId) continue;
      bStoreFound = true;
      // A null answer lets the search go on to the next store, so without a StoreID the first
      // store that knows the EntryID wins.
      if (auto pFolder = pStore->FindFolder(strEntryId)) return pFolder;
    }
    if (!bStoreFound)
      ThrowStandIn("no store of this session has the StoreID \"" + strStoreId + "\"");
    ThrowStandIn("no folder has the EntryID \"" + strEntryId + "\"" +
                 (strStoreId.empty() ? std::string() : " in the store \"" + strStoreId + "\""));
  }

  std::shared_ptr<CStoreFolder> FindDefaultFolder(std::int32_t nNumber) {
    const CDefaultFolder* pDefault = nullptr;
    for (const CDefaultFolder& folder : g_aDefaultFolders) {
      if (automation::ol::NumberOf(folder.m_nFolder) == nNumber) pDefault = &folder;
    }
    // The number is checked before GetStores, so one that is not served fails without starting a
    // logon.
    if (pDefault == nullptr)
      ThrowStandIn("GetDefaultFolder(" + std::to_string(nNumber) + ") is not served");
    const auto& stores = m_pSession->GetStores();
    if (stores.empty()) ThrowStandIn("the session has no store");
    // Default folders are sought in the session's first store alone, so the order in which the
    // profile's stores are opened matters.
    const std::shared_ptr<CStoreFolder> pRoot = stores.front()->GetRootFolder();
    // The first pass looks at the root's direct subfolders and wants both the type and the usual
    // name. A calendar named "Birthdays" that stands before "Calendar" is therefore passed over.
    for (std::size_t i = 0; i < pRoot->GetFolderCount(); ++i) {
      std::shared_ptr<CStoreFolder> pFolder = pRoot->GetFolder(i);
      if (pFolder->GetDefaultItemType() == automation::ol::NumberOf(pDefault->m_nItemType) &&
          EqualsNoCase(pFolder->GetName(), pDefault->m_pszName)) {
        return pFolder;
      }
    }
    // The second pass ignores names and searches the whole tree. It finds a store's only calendar
    // even when it has another name or lies inside another folder.
    if (pDefault->m_bAnyOfType) {
      if (auto pFolder = FindFirstOfType(pRoot, automation::ol::NumberOf(pDefault->m_nItemType), 0))
        return pFolder;
    }
    ThrowStandIn("the default store " + pRoot->GetName() + " has no " + pDefault->m_pszName +
                 " folder");
  }

  std::shared_ptr<CSession> m_pSession;
};

class CApplication final : public CObject {
 public:
  CApplication() : m_pSession(std::make_shared<CSession>()) {}

  Variant Answer(DispId nDispId, InvokeKind nKind, const Args& args) override {
    static const std::string strObject = "the Application";
    if (nDispId == dispid::kStandInCalls) {
      ExpectProperty(nKind, args, strObject, "StandInCalls", nDispId);
      // A double holds whole numbers exactly up to 2^53, so the count can pass 2147483647, where
      // VT_I4 ends.
      return Variant::R8(CCallMeter::Process().Count());
    }
    if (nDispId != dispid::kGetNamespace) ThrowNotFound(strObject, nDispId);
    ExpectMethod(nKind, args, 1, 1, strObject, "GetNamespace", nDispId);
    if (args[0].Type() != automation::VT_BSTR) ThrowTypeMismatch("GetNamespace", "a string");
    // Letter case is ignored, so "mapi" is accepted too.
    if (!EqualsNoCase(Utf16ToUtf8(args[0].GetBstr()), "MAPI")) {
      ThrowStandIn("GetNamespace knows only the namespace \"MAPI\"");
    }
    // Each call makes a new NameSpace on the same session. Releasing one does not log off, and a
    // logon through one is seen by the others.
    return Variant::Object(Make<CNameSpace>(m_pSession));
  }

 private:
  std::shared_ptr<CSession> m_pSession;
};

}  // namespace

// Each Application has a session of its own, so a logon in one does not affect another, while the
// call meter is shared by the whole process.
DispatchPtr CreateApplication() { return Make<CApplication>(); }

// Wraps a store's folder without any session or logon. pFolder must not be null, because CFolder
// uses it without a test.
DispatchPtr CreateFolderObject(std::shared_ptr<CStoreFolder> pFolder) {
  return Make<CFolder>(std::move(pFolder));
}

}  // namespace standin
