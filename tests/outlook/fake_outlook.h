// tests/outlook/fake_outlook.h: a small in-test Outlook object model (Application, NameSpace,
// Folders, folders) built from a folder tree, logging the calls that matter to the tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/dispids.h"
#include "tests/automation/fake_dispatch.h"

namespace testsupport {

// One node of the tree a test describes. The model reads it only while it is being built, so later
// changes to a node have no effect.
struct FakeFolder {
  std::string strName;
  std::string strEntryId;  // empty: the folder reports an empty EntryID
  std::string strStoreId;
  std::int32_t nItemType = 0;
  std::vector<FakeFolder> children;
  bool bNoObject = false;  // Item(i) of its collection gives no object
};

// What the model saw and how it is to behave; shared by every object of one model.
struct FakeOutlookState {
  // Events in order: "Name <folder>", "Logon", "GetDefaultFolder", "Logoff", "GetNamespace", ...
  std::vector<std::string> events;
  // The arguments of the last Logon call (the password among them).
  std::vector<automation::Variant> logonArgs;
  // The switches are read at each call, so a test may set them after building the model and change
  // them between calls.
  bool bLogonFails = false;
  bool bInboxFails = false;
  // Gives an empty value where bInboxFails throws; with both set, the throw wins.
  bool bNoInbox = false;
  bool bLogoffFails = false;
  bool bNoNamespace = false;
  int nLogoffs = 0;

  // Compares whole events. GetDefaultFolder is logged with its argument, so a count needs the full
  // text, such as "GetDefaultFolder 6".
  long Count(const std::string& event) const {
    long n = 0;
    for (const std::string& e : events) n += e == event ? 1 : 0;
    return n;
  }
};

// The handlers hold shared pointers to the state and the id map, never the model itself, so the
// objects they belong to can still be called after the model is destroyed.
class CFakeOutlook {
 public:
  explicit CFakeOutlook(const std::vector<FakeFolder>& stores)
      : m_pState(std::make_shared<FakeOutlookState>()) {
    using automation::InvokeKind;
    using automation::Variant;
    namespace dispid = automation::dispid;
    m_nameSpace = CFakeDispatch::Make();
    m_application = CFakeDispatch::Make();
    auto state = m_pState;

    // Building the tree also fills m_byEntryId, which the GetFolderFromID handler searches.
    automation::DispatchPtr topFolders = MakeFolders(stores);
    CFakeDispatch& ns = CFakeDispatch::Of(m_nameSpace);
    ns.OnGet(dispid::kFolders, Variant::Object(topFolders));
    ns.On(dispid::kLogon, InvokeKind::Method, [state](const std::vector<Variant>& args) {
      // Event and arguments are recorded before the failure, so a refused logon can be examined as
      // well.
      state->events.push_back("Logon");
      state->logonArgs = args;
      if (state->bLogonFails) throw automation::AutomationError(automation::kE_Fail, "no logon");
      return Variant();
    });
    ns.On(dispid::kLogoff, InvokeKind::Method, [state](const std::vector<Variant>&) {
      state->events.push_back("Logoff");
      // Counts attempts: a logoff that then throws is included.
      ++state->nLogoffs;
      if (state->bLogoffFails) throw automation::AutomationError(automation::kE_Fail, "no logoff");
      return Variant();
    });
    // A separate object outside the folder tree that answers only Name. Reading that name logs no
    // event, so NamesRead does not list it.
    automation::DispatchPtr inbox = CFakeDispatch::Make();
    CFakeDispatch::Of(inbox).OnGet(dispid::kName, Variant::Bstr(u"Inbox"));
    ns.On(dispid::kGetDefaultFolder, InvokeKind::Method,
          [state, inbox](const std::vector<Variant>& args) {
            // The event carries the requested folder number, or -1 when the call does not have
            // exactly one VT_I4 argument.
            state->events.push_back(
                "GetDefaultFolder " +
                std::to_string(args.size() == 1 && args[0].Type() == automation::VT_I4
                                   ? args[0].GetI4()
                                   : -1));
            if (state->bInboxFails) {
              throw automation::AutomationError(automation::kE_Fail, "no inbox");
            }
            return state->bNoInbox ? Variant() : Variant::Object(inbox);
          });
    // Copies the shared pointer, not the map, so the handler and the model see the same entries.
    auto byEntryId = m_byEntryId;
    ns.On(dispid::kGetFolderFromID, InvokeKind::Method,
          [state, byEntryId](const std::vector<Variant>& args) {
            state->events.push_back("GetFolderFromID");
            if (args.size() != 2 || args[0].Type() != automation::VT_BSTR ||
                args[1].Type() != automation::VT_BSTR) {
              throw automation::AutomationError(automation::kDispE_TypeMismatch, "bad arguments");
            }
            // Only the entry id selects the folder; the store id must be a string, but its value
            // is not compared.
            auto it = byEntryId->find(args[0].GetBstr());
            if (it == byEntryId->end()) {
              throw automation::AutomationError(automation::kE_Fail, "no such folder");
            }
            return Variant::Object(it->second);
          });

    // Captured by the handler below, which keeps the namespace alive as long as the application.
    automation::DispatchPtr nameSpace = m_nameSpace;
    CFakeDispatch::Of(m_application)
        .On(dispid::kGetNamespace, InvokeKind::Method,
            [state, nameSpace](const std::vector<Variant>& args) {
              // The type is tested before GetBstr, so an argument that is no string is logged as
              // "?" and not read as one.
              bool bMapi = args.size() == 1 && args[0].Type() == automation::VT_BSTR &&
                           args[0].GetBstr() == u"MAPI";
              state->events.push_back(bMapi ? "GetNamespace MAPI" : "GetNamespace ?");
              // The namespace is given for any argument; a test that cares about "MAPI" must check
              // the event.
              return state->bNoNamespace ? Variant() : Variant::Object(nameSpace);
            });
  }

  FakeOutlookState& State() { return *m_pState; }
  const automation::DispatchPtr& Application() const { return m_application; }
  const automation::DispatchPtr& NameSpace() const { return m_nameSpace; }
  // The names whose Name property was read, in order.
  std::vector<std::string> NamesRead() const {
    std::vector<std::string> names;
    for (const std::string& e : m_pState->events) {
      // 5 is the length of "Name " with its space: "Name Inbox" gives "Inbox", and a folder
      // without a name gives an empty string.
      if (e.compare(0, 5, "Name ") == 0) names.push_back(e.substr(5));
    }
    return names;
  }

 private:
  static std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
  }

  // Calls MakeFolder for each node, which calls back here for the children, so a whole subtree
  // exists before its collection does.
  automation::DispatchPtr MakeFolders(const std::vector<FakeFolder>& folders) {
    using automation::InvokeKind;
    using automation::Variant;
    namespace dispid = automation::dispid;
    std::vector<automation::DispatchPtr> objects;
    for (const FakeFolder& folder : folders) {
      // A node without an object keeps its place as a null pointer: Count includes it and the
      // indexes of its neighbours do not shift. Its children are not built.
      objects.push_back(folder.bNoObject ? automation::DispatchPtr() : MakeFolder(folder));
    }
    automation::DispatchPtr collection = CFakeDispatch::Make();
    auto state = m_pState;
    CFakeDispatch& fake = CFakeDispatch::Of(collection);
    const std::int32_t nCount = static_cast<std::int32_t>(objects.size());
    fake.On(dispid::kCount, InvokeKind::PropertyGet,
            [nCount](const std::vector<Variant>&) { return Variant::I4(nCount); });
    // The handler's own copy of the list keeps the folders alive as long as the collection.
    fake.On(dispid::kItem, InvokeKind::Method, [objects](const std::vector<Variant>& args) {
      // The checks run in this order so that args[0] is read only when it exists and GetI4 only on
      // a VT_I4. With 2 folders, 1 and 2 pass.
      if (args.size() != 1 || args[0].Type() != automation::VT_I4 || args[0].GetI4() < 1 ||
          args[0].GetI4() > static_cast<std::int32_t>(objects.size())) {
        throw automation::AutomationError(automation::kDispE_BadIndex, "bad index");
      }
      return Variant::Object(objects[static_cast<std::size_t>(args[0].GetI4() - 1)]);
    });
    return collection;
  }

  automation::DispatchPtr MakeFolder(const FakeFolder& folder) {
    using automation::InvokeKind;
    using automation::Variant;
    namespace dispid = automation::dispid;
    automation::DispatchPtr object = CFakeDispatch::Make();
    CFakeDispatch& fake = CFakeDispatch::Of(object);
    auto state = m_pState;
    // A copy, because the node belongs to the caller and may be gone when the handler runs.
    std::string name = folder.strName;
    fake.On(dispid::kName, InvokeKind::PropertyGet, [state, name](const std::vector<Variant>&) {
      state->events.push_back("Name " + name);
      return Variant::Bstr(Wide(name));
    });
    // Fixed answers: unlike Name, reading these properties leaves no event.
    fake.OnGet(dispid::kEntryID, Variant::Bstr(Wide(folder.strEntryId)));
    fake.OnGet(dispid::kStoreID, Variant::Bstr(Wide(folder.strStoreId)));
    fake.OnGet(dispid::kDefaultItemType, Variant::I4(folder.nItemType));
    fake.OnGet(dispid::kFolders, Variant::Object(MakeFolders(folder.children)));
    // A folder with an empty id cannot be found by id. For a repeated id the last entry made wins;
    // children are built first, so a parent replaces a descendant with the same id.
    if (!folder.strEntryId.empty()) (*m_byEntryId)[Wide(folder.strEntryId)] = object;
    return object;
  }

  std::shared_ptr<FakeOutlookState> m_pState;
  std::shared_ptr<std::map<std::u16string, automation::DispatchPtr>> m_byEntryId =
      std::make_shared<std::map<std::u16string, automation::DispatchPtr>>();
  automation::DispatchPtr m_application;
  automation::DispatchPtr m_nameSpace;
};

}  // namespace testsupport
