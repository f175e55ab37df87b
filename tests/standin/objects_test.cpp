// tests/standin/objects_test.cpp: the stand-in's objects: navigation, members, values, markers.
#include "standin/objects.h"

#include <gtest/gtest.h>

#include <string>

#include "automation/dispids.h"
#include "automation/item_dispids.h"
#include "standin/fixture_store.h"
#include "standin/kept_items.h"
#include "standin/mapi_item.h"
#include "standin/property_table.h"
#include "tests/standin/standin_test_util.h"

namespace {

using automation::DispatchPtr;
using automation::InvokeKind;
using automation::Variant;
using namespace standintest;
namespace dispid = automation::dispid;

// The tests address this store by position, so the order and number of folders, items and user
// properties matter. Inbox item 1 is a full mail, item 2 has markers that raise, and item 3 is an
// appointment among mail that sets almost nothing. Calendar holds one item with a pattern, one
// without, and one that only claims to recur. Adding or moving an entry shifts the indexes, the
// counts and the "item 2 in Inbox" texts that the tests expect.
constexpr const char* kStore = R"({
  "store": "Mailbox", "storeId": "STORE-1",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "entryId": "E-INBOX", "items": [
      {"Subject": "Hello", "Size": 1234, "UnRead": true, "Categories": ["Red", "Blue"],
       "UserProperties": [
         {"Name": "Budget", "Type": 14, "Value": {"vt": "VT_CY", "value": 12.5}},
         {"Name": "Flagged", "Type": 6},
         {"Name": "Broken", "Type": 1, "Value": "x", "raise": ["Value"]}]},
      {"raise": ["Subject", "UserProperties"]},
      {"MessageClass": "IPM.Appointment", "AllDayEvent": true}
    ], "folders": [{"name": "Archive", "itemType": "mail"}]},
    {"name": "Calendar", "itemType": "appointment", "raise": ["Name"], "items": [
      {"Subject": "Standup", "RecurrencePattern": {"RecurrenceType": 1, "DayOfWeekMask": 2,
                                                   "Interval": 1, "raise": ["Occurrences"]}},
      {"Subject": "Once"},
      {"Subject": "Odd", "IsRecurring": true, "raise": ["GetRecurrencePattern"]}
    ]},
    {"name": "Tasks", "itemType": "task", "items": [
      {"Companies": ["P", "Q"], "RecurrencePattern": {"RecurrenceType": 5}}]},
    {"name": "Notes", "itemType": "note", "items": [{"Subject": "Sticky"}]},
    {"name": "Broken", "itemType": "contact", "raise": ["Items", "DefaultItemType"]}
  ]})";

// Gives each test its own store on disk and a logged-on session, reached through the same calls a
// client of the object model would make. Tests start from `m_ns` and use `Folder` and `Item` to
// get where they need to be.
class StandinObjectsTest : public ::testing::Test {
 protected:
  // The order matters: both files are written and the variable is set before the application is
  // created and logged on, since Logon finds the store through the profile. The profile names
  // store.json without a directory, so the two files are written side by side.
  void SetUp() override {
    const std::string strStore = WriteFile(m_dir.Path(), "store.json", kStore);
    m_strProfiles = WriteFile(m_dir.Path(), "profiles.ini",
                              "[Profiles]\nDefault=Test\n[Profile Test]\nStore1=store.json\n");
    // Kept in a member and not in a local, so that its scope lasts for the whole test. A test that
    // logs on again after Logoff depends on the profile long after SetUp has returned.
    m_pEnv = std::make_unique<ScopedEnv>("ZEDOVOVA_PROFILES", m_strProfiles.c_str());
    m_app = standin::CreateApplication();
    m_ns = CallObject(m_app, dispid::kGetNamespace, {Text("MAPI")});
    Call(m_ns, dispid::kLogon, {Text("Test"), Text(""), Variant::Bool(0), Variant::Bool(1)});
  }

  // Walks from the namespace each time: the first top-level folder is the store's root, and the
  // named folder is looked up among the root's subfolders. The name goes in as text, which a
  // Folders collection accepts beside a number.
  DispatchPtr Folder(const char* pszName) {
    DispatchPtr root = ItemAt(GetObject(m_ns, dispid::kFolders), 1);
    return CallObject(GetObject(root, dispid::kFolders), dispid::kItem, {Text(pszName)});
  }

  // `nIndex` counts from 1, as in the object model. The Items collection is a temporary here, so
  // each call opens the folder anew and the returned item has to stand without its collection.
  DispatchPtr Item(const char* pszFolder, std::int32_t nIndex) {
    return ItemAt(GetObject(Folder(pszFolder), dispid::kItems), nIndex);
  }

  // Members are destroyed in reverse order, so the namespace and the application are released
  // first, then the environment variable's scope ends, and the directory with the store file goes
  // last.
  testsupport::TempDir m_dir;
  std::string m_strProfiles;
  std::unique_ptr<ScopedEnv> m_pEnv;
  DispatchPtr m_app;
  DispatchPtr m_ns;
};

TEST_F(StandinObjectsTest, NavigationReachesStoresFoldersAndItems) {
  DispatchPtr top = GetObject(m_ns, dispid::kFolders);
  // The top level holds one root folder for each store, and the profile lists one store. The root
  // takes its name from the fixture's "store" and its StoreID from "storeId".
  EXPECT_EQ(Get(top, dispid::kCount).GetI4(), 1);
  DispatchPtr root = ItemAt(top, 1);
  EXPECT_EQ(TextOf(Get(root, dispid::kName)), "Mailbox");
  EXPECT_EQ(TextOf(Get(root, dispid::kStoreID)), "STORE-1");
  DispatchPtr folders = GetObject(root, dispid::kFolders);
  // Only direct children are counted. Archive lies inside Inbox, so it is not a sixth folder here
  // and shows up as the single subfolder of Inbox below.
  EXPECT_EQ(Get(folders, dispid::kCount).GetI4(), 5);

  DispatchPtr inbox = ItemAt(folders, 1);
  EXPECT_EQ(TextOf(Get(inbox, dispid::kName)), "Inbox");
  EXPECT_EQ(TextOf(Get(inbox, dispid::kEntryID)), "E-INBOX");
  EXPECT_EQ(Get(inbox, dispid::kDefaultItemType).GetI4(), 0);
  EXPECT_EQ(Get(GetObject(inbox, dispid::kItems), dispid::kCount).GetI4(), 3);
  EXPECT_EQ(Get(GetObject(inbox, dispid::kFolders), dispid::kCount).GetI4(), 1);

  // The same folder is found with and without the StoreID argument, which is optional. A StoreID
  // that is given must match, as the test of failing calls shows with "OTHER-STORE".
  DispatchPtr byId = CallObject(m_ns, dispid::kGetFolderFromID, {Text("E-INBOX"), Text("STORE-1")});
  EXPECT_EQ(TextOf(Get(byId, dispid::kName)), "Inbox");
  DispatchPtr byIdOnly = CallObject(m_ns, dispid::kGetFolderFromID, {Text("E-INBOX")});
  EXPECT_EQ(TextOf(Get(byIdOnly, dispid::kName)), "Inbox");
  // 6 asks for the Inbox and 13 for Tasks. The numbers name a default folder and are not
  // positions: the fixture has only five folders below its root, and Tasks is the third of them.
  DispatchPtr defaultInbox = CallObject(m_ns, dispid::kGetDefaultFolder, {Variant::I4(6)});
  EXPECT_EQ(TextOf(Get(defaultInbox, dispid::kEntryID)), "E-INBOX");
  DispatchPtr tasks = CallObject(m_ns, dispid::kGetDefaultFolder, {Variant::I4(13)});
  EXPECT_EQ(Get(tasks, dispid::kDefaultItemType).GetI4(), 3);
}

TEST_F(StandinObjectsTest, ItemsAnswerStoredValuesAndOutlooksEmptyValues) {
  DispatchPtr mail = Item("Inbox", 1);
  EXPECT_EQ(TextOf(Get(mail, 0x0037)), "Hello");
  EXPECT_EQ(Get(mail, 0x0E08).GetI4(), 1234);
  EXPECT_EQ(Get(mail, dispid::kUnRead).GetBool(), automation::kVariantTrue);
  EXPECT_EQ(Get(mail, dispid::kCategories).GetArray().m_elements.size(), 2u);

  // Members of the kind that the store does not set: empty text, 0, false, 4501-01-01, no list.
  DispatchPtr bare = Item("Inbox", 3);
  // `nType` is the type the empty value must carry. An unset member still answers with its own
  // type, so a caller can read text, a number or a date without first testing for a missing value.
  struct Case {
    const char* pszName;
    std::uint16_t nType;
  };
  const Case aCases[] = {{"Subject", automation::VT_BSTR},
                         {"Size", automation::VT_I4},
                         {"UnRead", automation::VT_BOOL},
                         {"CreationTime", automation::VT_DATE},
                         {"Categories", automation::VT_ARRAY | automation::VT_BSTR},
                         {"Location", automation::VT_BSTR},
                         {"Start", automation::VT_DATE}};
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    // The lookup uses the appointment kind although the item lies in a mail folder, because its
    // message class decides its kind. Location and Start belong to the list for that reason.
    const auto* pDef = standin::FindMemberByName(standin::ItemKind::kAppointment, c.pszName);
    // Has to be an ASSERT, as the next line reads through the pointer; a name the table does not
    // know ends the test here.
    ASSERT_NE(pDef, nullptr);
    ExpectEmptyValueOfType(Get(bare, pDef->m_nDispId), c.nType);
  }
  // The message class is never empty; the item's kind follows it.
  EXPECT_EQ(TextOf(Get(Item("Inbox", 1), 0x001A)), "IPM.Note");
  EXPECT_EQ(TextOf(Get(bare, 0x001A)), "IPM.Appointment");
  // This is AllDayEvent, which the fixture sets to true. It answers only because the item counts
  // as an appointment: the same DISPID on the mail in item 1 is a member not found.
  EXPECT_EQ(Get(bare, 0x8215).GetBool(), automation::kVariantTrue);
}

TEST_F(StandinObjectsTest, EveryTableMemberOfEveryKindAnswersWithItsType) {
  // Every member of an item's kind answers, set or not, with the type Outlook gives it.
  const std::pair<const char*, standin::ItemKind> aFolders[] = {
      {"Inbox", standin::ItemKind::kMail},
      {"Calendar", standin::ItemKind::kAppointment},
      {"Tasks", standin::ItemKind::kTask},
      {"Notes", standin::ItemKind::kNote}};
  // Filled in by `GetPropertyTable`, which returns the table's first entry and sets the number of
  // entries. A member added to the table is therefore covered without a change to this test.
  std::size_t nCount = 0;
  const standin::CPropertyDef* pTable = standin::GetPropertyTable(nCount);
  for (const auto& folder : aFolders) {
    DispatchPtr item = Item(folder.first, 1);
    for (std::size_t i = 0; i < nCount; ++i) {
      const standin::CPropertyDef& def = pTable[i];
      // `m_nKinds` is a set of bits, one for each item kind, so one entry can serve several kinds.
      // Entries without the bit of this folder's kind are skipped, since reading them would raise.
      if ((def.m_nKinds & standin::KindBit(folder.second)) == 0) continue;
      // GetRecurrencePattern is a method. Reading it as a property would raise, so it has no value
      // type to compare here; the recurrence test calls it instead.
      if (def.m_nSource == standin::MemberSource::kGetRecurrencePattern) continue;
      SCOPED_TRACE(std::string(folder.first) + " " + def.m_pszName);
      const Variant value = Get(item, def.m_nDispId);
      EXPECT_EQ(value.Type(), def.m_nType);
    }
  }
}

TEST_F(StandinObjectsTest, MembersAnObjectDoesNotHaveAreNotFound) {
  struct Case {
    const char* pszObject;
    DispatchPtr object;
    automation::DispId nDispId;
  };
  // Each pair takes a DISPID that some other object answers and asks it of one that does not.
  // 0xF0A4, for example, is GetRecurrencePattern on a calendar item, yet a mail must deny having
  // it at all.
  const Case aCases[] = {
      {"application", m_app, dispid::kLogon},
      {"namespace", m_ns, dispid::kName},
      {"folders", GetObject(m_ns, dispid::kFolders), dispid::kName},
      {"folder", Folder("Inbox"), dispid::kCount},
      {"items", GetObject(Folder("Inbox"), dispid::kItems), dispid::kName},
      {"mail, an appointment member", Item("Inbox", 1), 0x8215},
      {"mail, a contact member", Item("Inbox", 1), 0x3A58},
      {"mail, no pattern", Item("Inbox", 1), 0xF0A4},
      {"note, no user properties", Item("Notes", 1), dispid::kUserProperties},
      {"note, no importance", Item("Notes", 1), 0x0017},
      {"user properties", GetObject(Item("Inbox", 1), dispid::kUserProperties), dispid::kName},
      {"pattern", CallObject(Item("Calendar", 1), 0xF0A4), 0x0037},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszObject);
    // The error code alone is not enough: a method read as a property, or a property called as a
    // method, fails with the same code. The text "has no member" tells a missing member from one
    // used in the wrong way.
    ExpectAutomationError([&] { Get(c.object, c.nDispId); }, automation::kDispE_MemberNotFound,
                          {"Stand-in:", "has no member"});
  }
}

TEST_F(StandinObjectsTest, CallsOfTheWrongKindOrArgumentsFail) {
  DispatchPtr mail = Item("Inbox", 1);
  ExpectAutomationError([&] { Call(mail, 0x0037); }, automation::kDispE_MemberNotFound,
                        {"Subject", "is a property"});
  // Goes through `Invoke` directly, as the argument has to travel with a property read. Subject
  // exists and may be read, so what fails here is the number of arguments and not the member.
  ExpectAutomationError([&] { mail->Invoke(0x0037, InvokeKind::PropertyGet, {Variant::I4(1)}); },
                        automation::kDispE_BadParamCount, {"takes no arguments"});
  ExpectAutomationError([&] { Get(m_app, dispid::kGetNamespace); },
                        automation::kDispE_MemberNotFound, {"is a method"});
  ExpectAutomationError([&] { Call(m_app, dispid::kGetNamespace, {Text("OTHER")}); },
                        automation::kDispE_Exception, {"MAPI"});
  DispatchPtr items = GetObject(Folder("Inbox"), dispid::kItems);
  // Items are numbered 1 to 3 in this folder, so 0 and 4 are the nearest indexes outside on either
  // side. The upper one also has to say how many items there are.
  ExpectAutomationError([&] { ItemAt(items, 0); }, automation::kDispE_BadIndex, {"no item 0"});
  ExpectAutomationError([&] { ItemAt(items, 4); }, automation::kDispE_BadIndex,
                        {"no item 4", "holds 3"});
  // The text "1" is not converted to the number 1. An Items collection takes only a number, unlike
  // Folders and UserProperties, which also look entries up by name.
  ExpectAutomationError([&] { Call(items, dispid::kItem, {Text("1")}); },
                        automation::kDispE_TypeMismatch, {"Item"});
  ExpectAutomationError([&] { Call(m_ns, dispid::kLogon, {Variant::I4(1)}); },
                        automation::kDispE_TypeMismatch, {"Logon"});
  // The EntryID is a valid one, so the failure must come from the StoreID, and the text has to
  // name that argument. The next case turns this round, with an unknown EntryID and no StoreID.
  ExpectAutomationError(
      [&] {
        Call(m_ns, dispid::kGetFolderFromID, {Text("E-INBOX"), Text("OTHER-STORE")});
      },
      automation::kDispE_Exception, {"StoreID \"OTHER-STORE\""});
  ExpectAutomationError([&] { Call(m_ns, dispid::kGetFolderFromID, {Text("nothing")}); },
                        automation::kDispE_Exception, {"EntryID \"nothing\""});
  ExpectAutomationError([&] { Call(m_ns, dispid::kGetDefaultFolder, {Variant::I4(5)}); },
                        automation::kDispE_Exception, {"no Sent Items folder"});
}

TEST_F(StandinObjectsTest, MarkersMakeTheirMembersRaiseWithATextThatSaysWhat) {
  // Fetching the marked item works; the error comes only when the marked member is read. Its text
  // names the kind of member, the member, the item's number counted from 1, and the folder.
  ExpectAutomationError([&] { Get(Item("Inbox", 2), 0x0037); }, automation::kDispE_Exception,
                        {"Stand-in: property Subject of item 2 in Inbox raised by the store"});
  ExpectAutomationError([&] { Get(Item("Inbox", 2), dispid::kUserProperties); },
                        automation::kDispE_Exception, {"property UserProperties of item 2"});
  // The folder is still found by its name, and the error text still contains it, although reading
  // its Name raises. The marker affects the property read and not the lookup.
  ExpectAutomationError([&] { Get(Folder("Calendar"), dispid::kName); },
                        automation::kDispE_Exception, {"property Name of folder Calendar"});
  ExpectAutomationError([&] { Get(Folder("Broken"), dispid::kItems); },
                        automation::kDispE_Exception, {"property Items of folder Broken"});
  ExpectAutomationError([&] { Call(Item("Calendar", 3), 0xF0A4); }, automation::kDispE_Exception,
                        {"method GetRecurrencePattern of item 3 in Calendar"});
  // The marker sits inside the fixture's RecurrencePattern object, so the call that returns the
  // pattern succeeds and only Occurrences raises. In item 3 the marker names the method itself, so
  // there the call fails.
  DispatchPtr pattern = CallObject(Item("Calendar", 1), 0xF0A4);
  ExpectAutomationError([&] { Get(pattern, 0x1005); }, automation::kDispE_Exception,
                        {"property Occurrences of the recurrence pattern of item 1 in Calendar"});
  DispatchPtr broken = ItemAt(GetObject(Item("Inbox", 1), dispid::kUserProperties), 3);
  EXPECT_EQ(TextOf(Get(broken, dispid::kName)), "Broken");
  ExpectAutomationError([&] { Get(broken, dispid::kValue); }, automation::kDispE_Exception,
                        {"property Value of user property 3 of item 1 in Inbox"});
  // A marked member raises; the others of the same object still answer.
  EXPECT_EQ(Get(Folder("Broken"), dispid::kFolders).Type(), automation::VT_DISPATCH);
}

// The stand-in's own members, which a caller asks to name the items a read had to skip.
TEST_F(StandinObjectsTest, ItemsTellTheirSourceAndWhetherTheyCanBeDecoded) {
  // The expected source is the store file's full path in single quotes, the same for all the items
  // since they come from one file.
  const std::string strFile = "'" + m_dir.Path() + "/store.json'";
  struct Case {
    const char* pszItem;
    DispatchPtr item;
    bool bFault;
  };
  // The objects are fetched while this list is built, the marked item included: reading what is
  // wrong with an item needs the item in hand, so neither fetching it nor asking for its fault may
  // raise.
  const Case aCases[] = {
      {"a mail", Item("Inbox", 1), false},
      {"one that cannot be opened", Item("Inbox", 2), true},
      {"an appointment among mail", Item("Inbox", 3), false},
      {"a note", Item("Notes", 1), false},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszItem);
    EXPECT_EQ(TextOf(Get(c.item, dispid::kStandInSource)), strFile);
    const std::string strFault = TextOf(Get(c.item, dispid::kStandInFault));
    // Only the presence of a fault text is checked, not its wording; an empty text means the item
    // has no fault. The text is printed on failure to show what was reported.
    EXPECT_EQ(strFault.empty(), !c.bFault) << strFault;
  }
  ExpectAutomationError([&] { Call(Item("Inbox", 1), dispid::kStandInFault); },
                        automation::kDispE_MemberNotFound, {"is a property"});
}

TEST_F(StandinObjectsTest, UserPropertiesAnswerNameTypeAndValue) {
  DispatchPtr props = GetObject(Item("Inbox", 1), dispid::kUserProperties);
  EXPECT_EQ(Get(props, dispid::kCount).GetI4(), 3);
  DispatchPtr budget = ItemAt(props, 1);
  EXPECT_EQ(TextOf(Get(budget, dispid::kName)), "Budget");
  EXPECT_EQ(Get(budget, dispid::kType).GetI4(), 14);
  // A currency value is a whole number of ten-thousandths, so the 12.5 in the fixture reads as
  // 12.5 * 10000 = 125000.
  EXPECT_EQ(Get(budget, dispid::kValue).GetCy(), 125000);
  // A property without a value reads its type's empty value.
  DispatchPtr flagged = CallObject(props, dispid::kItem, {Text("FLAGGED")});
  // Found as "FLAGGED" while the fixture says "Flagged", so the lookup by name ignores case. The
  // fixture gives it Type 6 and no value, and the type alone makes the empty value a Boolean.
  EXPECT_EQ(Get(flagged, dispid::kValue).Type(), automation::VT_BOOL);
  ExpectAutomationError([&] { ItemAt(props, 4); }, automation::kDispE_BadIndex,
                        {"no user property 4"});
  // An item without user properties answers with an empty collection, not an error, so a caller
  // can loop over it without a special case.
  EXPECT_EQ(Get(GetObject(Item("Inbox", 3), dispid::kUserProperties), dispid::kCount).GetI4(), 0);
}

TEST_F(StandinObjectsTest, RecurrenceFollowsThePatternsPresence) {
  DispatchPtr recurring = Item("Calendar", 1);
  // The fixture does not set IsRecurring on this item; true is derived from the RecurrencePattern
  // it has.
  EXPECT_EQ(Get(recurring, 0x8223).GetBool(), automation::kVariantTrue);
  DispatchPtr pattern = CallObject(recurring, 0xF0A4);
  EXPECT_EQ(Get(pattern, 0x1007).GetI4(), 1);
  EXPECT_EQ(Get(pattern, 0x1001).GetI4(), 2);
  EXPECT_EQ(Get(pattern, 0x100B).GetBool(), 0);                 // not set: false
  EXPECT_EQ(Get(pattern, 0x1002).GetDate(), standin::kNoDate);  // not set: no date

  DispatchPtr once = Item("Calendar", 2);
  EXPECT_EQ(Get(once, 0x8223).GetBool(), 0);
  // An item that does not recur still hands out a pattern, whose RecurrenceType is 0. A caller
  // must therefore ask IsRecurring first, since getting a pattern object proves nothing.
  EXPECT_EQ(Get(CallObject(once, 0xF0A4), 0x1007).GetI4(), 0);
  // Stored explicitly, IsRecurring wins over the pattern's absence.
  EXPECT_EQ(Get(Item("Calendar", 3), 0x8223).GetBool(), automation::kVariantTrue);
  // Tasks recur by their own DISPID.
  DispatchPtr task = Item("Tasks", 1);
  EXPECT_EQ(Get(task, 0xF617).GetBool(), automation::kVariantTrue);
  EXPECT_EQ(Get(task, 0x8539).GetArray().m_elements.size(), 2u);
}

TEST_F(StandinObjectsTest, ObjectsOutliveLogoffAndTheApplication) {
  DispatchPtr item = Item("Inbox", 1);
  DispatchPtr items = GetObject(Folder("Inbox"), dispid::kItems);
  Call(m_ns, dispid::kLogoff);
  // Drops the fixture's references after the logoff, leaving only the item and the collection.
  // Both must keep alive whatever they read from, as the checks below read a stored value and
  // count the folder.
  m_ns = DispatchPtr();
  m_app = DispatchPtr();
  EXPECT_EQ(TextOf(Get(item, 0x0037)), "Hello");
  EXPECT_EQ(Get(items, dispid::kCount).GetI4(), 3);
}

TEST_F(StandinObjectsTest, NamespacesOfOneApplicationShareTheSession) {
  // Logging on again through a second namespace replaces the session's stores for both.
  DispatchPtr second = CallObject(m_app, dispid::kGetNamespace, {Text("mapi")});
  // The second namespace navigates without a Logon of its own, because the session belongs to the
  // application. Its name was given in lower case, which GetNamespace accepts as well.
  EXPECT_EQ(Get(GetObject(second, dispid::kFolders), dispid::kCount).GetI4(), 1);
  Call(second, dispid::kLogoff);
  // Navigation after Logoff logs on to the default profile again, as Outlook does.
  EXPECT_EQ(Get(GetObject(m_ns, dispid::kFolders), dispid::kCount).GetI4(), 1);
}

// =============================================================================================
// Items of other kinds than their folder's, and items Items cannot open.

TEST(StandinItemKindsTest, ItemsOfEachOutlookKindAnswerTheirOwnMembersOnly) {
  // One mail folder of messages of every kind, each answering its Outlook object's members.
  const std::shared_ptr<standin::CStore> pStore = standin::ParseFixtureStore(R"({
    "store": "S", "folders": [{"name": "Inbox", "itemType": "mail", "items": [
      {"MessageClass": "IPM.Schedule.Meeting.Request", "SenderName": "Organiser"},
      {"MessageClass": "REPORT.IPM.Note.NDR", "ConversationTopic": "Undeliverable"},
      {"MessageClass": "IPM.Post", "SenderName": "Poster", "ReminderSet": true},
      {"MessageClass": "IPM.DistList", "Subject": "Team"},
      {"MessageClass": "IPM.TaskRequest.Accept", "Subject": "Accepted"},
      {"MessageClass": "IPM.Appointment", "Location": "Room 1"}
    ]}]})",
                                                                             "kinds.json");
  // The folder object is made straight from the store, with no application, profile or session.
  // `GetFolder` of the store interface counts from 0, while `ItemAt` below counts from 1.
  DispatchPtr items =
      GetObject(standin::CreateFolderObject(pStore->GetRootFolder()->GetFolder(0)), dispid::kItems);
  // The members in `lacks` are ones that another kind answers. They guard against a kind falling
  // back to the full set of mail, contact or task members.
  struct {
    std::int32_t nItem;
    automation::DispId nHas;  // a member the kind has
    std::vector<automation::DispId> lacks;
  } cases[] = {
      // Meeting items: SenderName, but neither AlternateRecipientAllowed nor To.
      {1, 0x0C1A, {0x0002, 0x0E04, 0x851E}},
      // Reports: the conversation, no sender, no SentOn, no reminder.
      {2, 0x0070, {0x0C1A, 0x0039, 0x8503}},
      // Posts: sender and reminder, no recipients.
      {3, 0x8503, {0x0E04, 0x0002}},
      // Distribution lists: no contact members.
      {4, 0x0037, {0x3001, 0x8083, 0x3A58}},
      // Task requests: no task members.
      {5, 0x0037, {0x8101, 0xF617, 0x0C1A}},
      // Appointments among mail: their own members, no mail ones.
      {6, 0x8208, {0x0002, 0x0C1A}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nItem);
    DispatchPtr item = ItemAt(items, c.nItem);
    EXPECT_NE(Get(item, c.nHas).Type(), automation::VT_EMPTY);
    // Several of these items set no Subject in the fixture. The check still holds, as an unset
    // member answers with empty text, whose type is VT_BSTR and not VT_EMPTY.
    EXPECT_NE(Get(item, 0x0037).Type(), automation::VT_EMPTY) << "every kind has a Subject";
    for (automation::DispId nLacks : c.lacks) {
      SCOPED_TRACE(nLacks);
      ExpectAutomationError([&] { Get(item, nLacks); }, automation::kDispE_MemberNotFound,
                            {"has no member"});
    }
  }
}

// A folder without subfolders that tests fill with items of their own.
class CTestFolder : public standin::CStoreFolder {
 public:
  // The item methods are left to the derived folders, which decide how many items there are and
  // how each is made. The rest answers with fixed values, so the tests below depend on item access
  // alone.
  explicit CTestFolder(std::string strName) : m_strName(std::move(strName)) {}
  // No member is marked, so an error seen in these tests comes from an item's loader and not from
  // a marker.
  bool Raises(const std::string&) const override { return false; }
  std::string GetName() override { return m_strName; }
  std::string GetEntryId() override { return "E"; }
  std::string GetStoreId() override { return "S"; }
  std::int32_t GetDefaultItemType() override { return 0; }
  std::size_t GetFolderCount() override { return 0; }
  std::shared_ptr<CStoreFolder> GetFolder(std::size_t) override { return nullptr; }

 private:
  std::string m_strName;
};

// A folder whose second item its store cannot decode.
class CDamagedFolder final : public CTestFolder {
 public:
  CDamagedFolder() : CTestFolder("Contacts") {}
  std::size_t GetItemCount() override { return 2; }
  // The index counts from 0, so 1 is the second item. The exception is thrown by the loader given
  // to the item, which captures the index by value and so does not rely on this call's variables.
  // The last argument is the label that the error text starts with.
  std::shared_ptr<standin::CStoreItem> GetItem(std::size_t nIndex) override {
    return std::make_shared<standin::CMapiItem>(
        [nIndex](standin::CPropertyBag&) {
          if (nIndex == 1) throw std::runtime_error("unsupported value type 0x0000");
        },
        standin::ItemKind::kContact, "ID", 1252,
        "item " + std::to_string(nIndex + 1) + " of Contacts");
  }
};

TEST(StandinItemKindsTest, ItemsCannotHandOutAnItemItsStoreCannotDecode) {
  DispatchPtr items =
      GetObject(standin::CreateFolderObject(std::make_shared<CDamagedFolder>()), dispid::kItems);
  // The count includes the item that cannot be decoded. Leaving it out would shift the numbers of
  // the items after it and hide the damage from the caller.
  EXPECT_EQ(Get(items, dispid::kCount).GetI4(), 2);
  // The loader put nothing into the bag, so the message class can only come from the contact kind
  // given to the item.
  EXPECT_EQ(TextOf(Get(ItemAt(items, 1), 0x001A)), "IPM.Contact");
  ExpectAutomationError([&] { ItemAt(items, 2); }, automation::kDispE_Exception,
                        {"item 2 of Contacts cannot be read", "unsupported value type"});
}

// =============================================================================================
// Laziness: the objects never walk a folder's items to count or index them.

class CCountingFolder final : public CTestFolder {
 public:
  CCountingFolder() : CTestFolder("Big") {}
  std::size_t GetItemCount() override { return 500000; }
  // Records each index asked for and returns the same inner item whatever the index. The folder
  // can thus claim half a million items at no cost, and the record shows which ones the objects
  // touched.
  std::shared_ptr<standin::CStoreItem> GetItem(std::size_t nIndex) override {
    m_requested.push_back(nIndex);
    return m_pInner->GetItem(0);
  }
  std::vector<std::size_t> m_requested;
  std::shared_ptr<standin::CStoreFolder> m_pInner =
      standin::ParseFixtureStore(
          R"({"store": "S", "folders": [{"name": "F", "itemType": 0, "items": [{"Subject": "x"}]}]})",
          "inner.json")
          ->GetRootFolder()
          ->GetFolder(0);
};

TEST(StandinLazinessTest, ItemsCountAndItemTouchOnlyWhatTheyAreAskedFor) {
  auto pFolder = std::make_shared<CCountingFolder>();
  DispatchPtr items = GetObject(standin::CreateFolderObject(pFolder), dispid::kItems);
  EXPECT_EQ(Get(items, dispid::kCount).GetI4(), 500000);
  EXPECT_TRUE(pFolder->m_requested.empty());
  DispatchPtr item = ItemAt(items, 400000);
  // Exactly one request: item 400000 counted from 1 is index 399999 in the store. A search from
  // the start, or a read ahead, would leave more entries.
  EXPECT_EQ(pFolder->m_requested, std::vector<std::size_t>{399999});
  EXPECT_EQ(TextOf(Get(item, 0x0037)), "x");
}

// =============================================================================================
// Keeping: an Items collection decodes each item once, within the process's budget.

// A folder of items that decode through a loader, as a file store's do, counting the decodes of
// each; item 3 cannot be decoded.
class CDecodingFolder final : public CTestFolder {
 public:
  CDecodingFolder() : CTestFolder("Decoded") {}
  std::size_t GetItemCount() override { return 3; }
  std::shared_ptr<standin::CStoreItem> GetItem(std::size_t nIndex) override {
    // The loader holds its own reference to the counters and does not point back at the folder, so
    // it can run whenever the item decodes.
    auto pDecodes = m_pDecodes;
    return std::make_shared<standin::CMapiItem>(
        [nIndex, pDecodes](standin::CPropertyBag& bag) {
          // Counted before the exception, so that failed attempts show up too. That is how the
          // test sees item 3 being tried again on every ask.
          ++(*pDecodes)[nIndex];
          if (nIndex == 2) throw std::runtime_error("a damaged block");
          standin::CMapiValue subject;
          subject.m_nType = 0x001F;
          // Writes the text as little-endian UTF-16: each character's byte, then a zero, so "S"
          // becomes 0x53 0x00. This works only because the text is plain ASCII.
          for (char c : "Subject " + std::to_string(nIndex + 1)) {
            subject.m_data.push_back(static_cast<std::uint8_t>(c));
            subject.m_data.push_back(0);
          }
          bag.Set(standin::CPropertyKey::Tag(0x0037), std::move(subject));
        },
        standin::ItemKind::kMail, "ID", 1252, "item " + std::to_string(nIndex + 1) + " of Decoded");
  }
  // One counter for each of the three items, at the item's index from 0. The tests compare the
  // whole vector, so a decode of the wrong item is noticed as well.
  std::shared_ptr<std::vector<int>> m_pDecodes = std::make_shared<std::vector<int>>(3, 0);
};

// Restores the budget a test changes.
struct CBudgetScope {
  // The budget belongs to the process, so a changed value would carry over into later tests. The
  // destructor sets it back to the default constant, even when an ASSERT leaves the test early.
  explicit CBudgetScope(std::size_t nBytes) { standin::SetKeptItemsBudget(nBytes); }
  ~CBudgetScope() { standin::SetKeptItemsBudget(standin::kKeptItemsBudget); }
};

TEST(StandinKeptItemsTest, ACollectionDecodesEachItemOnceAndANewCollectionDecodesAgain) {
  // The kept bytes are counted for the whole process and may already include other collections, so
  // the test compares with this starting value and not with zero.
  const std::size_t nKeptBefore = standin::KeptItemsBytes();
  auto pFolder = std::make_shared<CDecodingFolder>();
  DispatchPtr folder = standin::CreateFolderObject(pFolder);
  {
    DispatchPtr items = GetObject(folder, dispid::kItems);
    for (int nPass = 0; nPass < 2; ++nPass) {
      for (std::int32_t i = 1; i <= 2; ++i)
        EXPECT_EQ(TextOf(Get(ItemAt(items, i), 0x0037)), "Subject " + std::to_string(i));
      // An item that cannot be decoded is not kept: it raises, and is tried, every time.
      ExpectAutomationError([&] { ItemAt(items, 3); }, automation::kDispE_Exception,
                            {"item 3 of Decoded cannot be read", "a damaged block"});
    }
    // Items 1 and 2 were decoded in the first pass and served from the collection in the second,
    // hence 1 and 1. Item 3 failed in both passes and was never kept, hence 2.
    EXPECT_EQ(*pFolder->m_pDecodes, (std::vector<int>{1, 1, 2}));
    EXPECT_GT(standin::KeptItemsBytes(), nKeptBefore);
    // Another open of the folder has a collection of its own, which decodes anew.
    DispatchPtr again = GetObject(folder, dispid::kItems);
    EXPECT_EQ(TextOf(Get(ItemAt(again, 1), 0x0037)), "Subject 1");
    // Only the first counter moved, from 1 to 2: the new collection shares nothing with the one
    // still open, and it decodes just the item it was asked for.
    EXPECT_EQ(*pFolder->m_pDecodes, (std::vector<int>{2, 1, 2}));
  }
  EXPECT_EQ(standin::KeptItemsBytes(), nKeptBefore) << "the collections gave their items back";
}

TEST(StandinKeptItemsTest, ItemsBeyondTheBudgetAreDecodedEachTimeTheyAreAsked) {
  auto pFolder = std::make_shared<CDecodingFolder>();
  DispatchPtr items = GetObject(standin::CreateFolderObject(pFolder), dispid::kItems);
  (void)ItemAt(items, 1);
  // Measured and not assumed, as the size of a kept item is the store's own affair. Used as the
  // budget, this figure is fully taken by what is kept already, so not even one more item fits.
  const std::size_t nOne = standin::KeptItemsBytes();
  ASSERT_GT(nOne, 0u);
  // Room for no further item: item 1 stays kept, item 2 is decoded at every ask.
  CBudgetScope budget(nOne);
  for (int nPass = 0; nPass < 3; ++nPass) {
    (void)ItemAt(items, 1);
    EXPECT_EQ(TextOf(Get(ItemAt(items, 2), 0x0037)), "Subject 2");
  }
  // Item 1 was decoded once, before the budget shrank, and all three passes were served from the
  // collection. Item 2 was decoded once in each pass, which makes 3. A full budget thus costs time
  // but never an answer, and it does not push out what is already kept.
  EXPECT_EQ((*pFolder->m_pDecodes)[0], 1);
  EXPECT_EQ((*pFolder->m_pDecodes)[1], 3);
  EXPECT_EQ(standin::KeptItemsBytes(), nOne);
}

}  // namespace
