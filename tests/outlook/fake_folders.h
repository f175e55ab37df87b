// tests/outlook/fake_folders.h: a small Outlook folder model for the dialog tests.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "automation/dispids.h"
#include "automation/outlook_enums.h"

namespace testsupport {

// How often each member was called, by "Owner.Member" ("Inbox.Folders",
// "NameSpace.GetFolderFromID").
using CallLog = std::map<std::string, int>;

// Turns each char into one UTF-16 unit without decoding, so names and ids in the model must be
// plain ASCII to come back unchanged through Narrow, which keeps only the low byte of each unit.
inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Reference counting shared by the fakes of this model. The count is a plain int, so one model
// must stay on one thread.
class CFakeObject : public automation::Dispatch {
 public:
  void AddRef() noexcept override { ++m_nRefs; }
  void Release() noexcept override {
    // The object may be gone after this line, so nothing here may touch a member afterwards.
    if (--m_nRefs == 0) delete this;
  }

 protected:
  ~CFakeObject() override = default;
  // Declared as returning a Variant though it always throws, so that Invoke can write "return
  // Fail(...)" in place of an answer.
  static automation::Variant Fail(const std::string& what) {
    throw automation::AutomationError(automation::kE_Fail, "cannot read " + what);
  }

 private:
  // A new object already carries its creator's reference. The model hands that one to
  // DispatchPtr::Adopt; an AddRef on top of it would leak the object.
  int m_nRefs = 1;
};

class CFakeFolder;

// A Folders collection: Count and Item(i), 1-based.
class CFakeFolders final : public CFakeObject {
 public:
  // The owner's name is the first half of the log keys. The log is held by reference and must
  // outlive the collection.
  CFakeFolders(std::string strOwner, CallLog& log) : m_strOwner(std::move(strOwner)), m_log(log) {}
  std::vector<automation::DispatchPtr> m_items;
  bool m_bItemGivesNothing = false;  // Item answers VT_EMPTY: "no driver can be made"

  automation::Variant Invoke(automation::DispId nDispId, automation::InvokeKind,
                             const std::vector<automation::Variant>& args) override {
    namespace d = automation::dispid;
    // The kind of invocation is ignored; only the member id and, for Item, the arguments decide.
    if (nDispId == d::kCount) {
      ++m_log[m_strOwner + ".Count"];
      return automation::Variant::I4(static_cast<std::int32_t>(m_items.size()));
    }
    // Item with another number or type of arguments falls through to "no such member" and is not
    // logged.
    if (nDispId == d::kItem && args.size() == 1 && args[0].Type() == automation::VT_I4) {
      // Counted before the range check, so a call with a bad index shows in the log too.
      ++m_log[m_strOwner + ".Item"];
      std::int32_t n = args[0].GetI4();
      // With 3 items the indexes 1 to 3 pass, while 0 and 4 throw; index 3 then reads m_items[2].
      if (n < 1 || n > static_cast<std::int32_t>(m_items.size())) {
        throw automation::AutomationError(automation::kDispE_BadIndex, "index out of range");
      }
      // Tested after the range check: a bad index still throws when the collection is set to give
      // nothing.
      if (m_bItemGivesNothing) return automation::Variant();
      return automation::Variant::Object(m_items[static_cast<std::size_t>(n - 1)]);
    }
    throw automation::AutomationError(automation::kDispE_MemberNotFound, "no such member");
  }

 private:
  std::string m_strOwner;
  CallLog& m_log;
};

// A MAPIFolder: Name, EntryID, StoreID, DefaultItemType and Folders; any of them can be made to
// fail by naming it in m_failing.
class CFakeFolder final : public CFakeObject {
 public:
  CFakeFolder(std::string strName, std::string strEntryId, std::string strStoreId,
              std::int32_t nItemType, CallLog& log)
      : m_strName(std::move(strName)),
        m_strEntryId(std::move(strEntryId)),
        m_strStoreId(std::move(strStoreId)),
        m_nItemType(nItemType),
        m_log(log) {
    // The raw pointer gives tests typed access to the collection, and m_folders takes over its
    // first reference. The log keys use the folder's name, not its path, so two folders both named
    // "Inbox" share their counts.
    m_pFolders = new CFakeFolders(m_strName, log);
    m_folders = automation::DispatchPtr::Adopt(m_pFolders);
  }

  automation::Variant Invoke(automation::DispId nDispId, automation::InvokeKind,
                             const std::vector<automation::Variant>&) override {
    namespace d = automation::dispid;
    // One name serves both the log key and the lookup in m_failing, so a test makes a member fail
    // with the spelling used here, such as "EntryID". An id outside this list is refused without
    // being logged.
    const char* member = nDispId == d::kName              ? "Name"
                         : nDispId == d::kEntryID         ? "EntryID"
                         : nDispId == d::kStoreID         ? "StoreID"
                         : nDispId == d::kDefaultItemType ? "DefaultItemType"
                         : nDispId == d::kFolders         ? "Folders"
                                                          : nullptr;
    if (member == nullptr) {
      throw automation::AutomationError(automation::kDispE_MemberNotFound, "no such member");
    }
    // Logged before the failure is raised, so a test can count the attempts on a failing member.
    ++m_log[m_strName + "." + member];
    if (m_failing.count(member) != 0) return Fail(m_strName + "." + member);
    if (nDispId == d::kName) return automation::Variant::Bstr(Wide(m_strName));
    if (nDispId == d::kEntryID) return automation::Variant::Bstr(Wide(m_strEntryId));
    if (nDispId == d::kStoreID) return automation::Variant::Bstr(Wide(m_strStoreId));
    if (nDispId == d::kDefaultItemType) return automation::Variant::I4(m_nItemType);
    // Folders is the one id left after the tests above. A member added to the list of names needs
    // its own return before this line.
    return automation::Variant::Object(m_folders);
  }

  std::string m_strName, m_strEntryId, m_strStoreId;
  std::int32_t m_nItemType;
  std::set<std::string> m_failing;
  CFakeFolders* m_pFolders;  // owned through m_folders

 private:
  CallLog& m_log;
  automation::DispatchPtr m_folders;
};

// The NameSpace: Folders (the stores' root folders) and GetFolderFromID over every folder made
// by the model.
class CFakeNameSpace final : public CFakeObject {
 public:
  explicit CFakeNameSpace(CallLog& log) : m_log(log) {
    m_pTop = new CFakeFolders("NameSpace", log);
    m_top = automation::DispatchPtr::Adopt(m_pTop);
  }

  automation::Variant Invoke(automation::DispId nDispId, automation::InvokeKind,
                             const std::vector<automation::Variant>& args) override {
    namespace d = automation::dispid;
    if (nDispId == d::kFolders) {
      ++m_log["NameSpace.Folders"];
      if (m_bFoldersFail) return Fail("NameSpace.Folders");
      return automation::Variant::Object(m_top);
    }
    if (nDispId == d::kGetFolderFromID) {
      ++m_log["NameSpace.GetFolderFromID"];
      // The call is already counted when its arguments are checked. Both ids must be strings, the
      // entry id first and the store id second.
      if (args.size() != 2 || args[0].Type() != automation::VT_BSTR ||
          args[1].Type() != automation::VT_BSTR) {
        throw automation::AutomationError(automation::kDispE_TypeMismatch, "bad arguments");
      }
      auto it = m_byEntryId.find(Narrow(args[0].GetBstr()));
      // Both ids must fit: "A/B" is found with "store:A", but with "store:C" it fails just as an
      // unknown entry id does.
      if (it == m_byEntryId.end() || it->second->m_strStoreId != Narrow(args[1].GetBstr())) {
        return Fail("folder by identity");
      }
      // Share, not Adopt: the folder's first reference already belongs to the collection that
      // holds it, and adopting it again would release it once too often.
      return automation::Variant::Object(automation::DispatchPtr::Share(it->second));
    }
    throw automation::AutomationError(automation::kDispE_MemberNotFound, "no such member");
  }

  CFakeFolders* m_pTop;  // owned through m_top
  // These pointers own nothing. The folders live through the collections they were added to, so an
  // entry must not outlast its folder's place there.
  std::map<std::string, CFakeFolder*> m_byEntryId;
  bool m_bFoldersFail = false;

 private:
  CallLog& m_log;
  automation::DispatchPtr m_top;
};

// The Application: GetNamespace("MAPI").
class CFakeApplication final : public CFakeObject {
 public:
  explicit CFakeApplication(automation::DispatchPtr nameSpace)
      : m_nameSpace(std::move(nameSpace)) {}
  // Makes GetNamespace throw, rather than answer with an empty value.
  bool m_bNoNamespace = false;

  automation::Variant Invoke(automation::DispId nDispId, automation::InvokeKind,
                             const std::vector<automation::Variant>& args) override {
    // Any other namespace name or argument shape ends in "no such member". The application writes
    // nothing to the log.
    if (nDispId == automation::dispid::kGetNamespace && args.size() == 1 &&
        args[0].Type() == automation::VT_BSTR && Narrow(args[0].GetBstr()) == "MAPI") {
      if (m_bNoNamespace) return Fail("namespace");
      return automation::Variant::Object(m_nameSpace);
    }
    throw automation::AutomationError(automation::kDispE_MemberNotFound, "no such member");
  }

 private:
  automation::DispatchPtr m_nameSpace;
};

// Builds a folder model: stores and folders by path, plus the Application to hand the dialog.
class CFakeOutlook {
 public:
  // The namespace comes first because the application is built with a pointer to it.
  CFakeOutlook() {
    m_pNameSpace = new CFakeNameSpace(m_log);
    m_nameSpace = automation::DispatchPtr::Adopt(m_pNameSpace);
    m_pApplication = new CFakeApplication(m_nameSpace);
    m_application = automation::DispatchPtr::Adopt(m_pApplication);
  }

  // Adds a folder under `pParent` (null: a store's root folder); its entry id is its path.
  CFakeFolder* Add(CFakeFolder* pParent, const std::string& strName,
                   automation::ol::ItemType nItemType) {
    // A root "Mailbox" gets the entry id "Mailbox" and the store id "store:Mailbox"; "Inbox" below
    // it gets "Mailbox/Inbox" and inherits the store id.
    std::string strEntryId = pParent == nullptr ? strName : pParent->m_strEntryId + "/" + strName;
    std::string strStoreId = pParent == nullptr ? "store:" + strName : pParent->m_strStoreId;
    auto* pFolder = new CFakeFolder(strName, strEntryId, strStoreId,
                                    automation::ol::NumberOf(nItemType), m_log);
    CFakeFolders* pInto = pParent == nullptr ? m_pNameSpace->m_pTop : pParent->m_pFolders;
    // The collection becomes the owner, so the returned pointer is for use as a parent or for
    // setting failures and must not be released by the caller.
    pInto->m_items.push_back(automation::DispatchPtr::Adopt(pFolder));
    // Adding the same path twice leaves both folders in the collection, but a lookup by id finds
    // the later one.
    m_pNameSpace->m_byEntryId[strEntryId] = pFolder;
    return pFolder;
  }

  const automation::DispatchPtr& Application() const { return m_application; }
  CFakeNameSpace& NameSpace() { return *m_pNameSpace; }
  CFakeApplication& App() { return *m_pApplication; }
  CallLog& Log() { return m_log; }

 private:
  // Declared first so that it is destroyed last: the objects below keep references to it. A
  // pointer copied from Application() must not be invoked once the model is gone.
  CallLog m_log;
  CFakeNameSpace* m_pNameSpace;
  automation::DispatchPtr m_nameSpace;
  CFakeApplication* m_pApplication;
  automation::DispatchPtr m_application;
};

}  // namespace testsupport
