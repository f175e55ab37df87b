// tests/outlook/session_test.cpp: starting the session, the profile logon and folder paths.
#include "outlook/session.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "tests/outlook/fake_outlook.h"

namespace outlook {
namespace {

using automation::DispatchDriver;
using automation::Variant;
using testsupport::CFakeDispatch;
using testsupport::CFakeOutlook;
using testsupport::FakeFolder;

const char kNotFoundText[] =
    "Can't find the right folder and/or store in this Profile.\n"
    "Please logon to your profile and set the data source location";

// ---------------------------------------------------------------------------------------------
// SplitLocation
// ---------------------------------------------------------------------------------------------

TEST(SplitLocationTest, SplitsAtTheFirstAt) {
  struct Case {
    const char* szLocation;
    const char* szHead;
    const char* szRest;
  };
  const Case kCases[] = {
      {"", "", ""},
      {"Inbox", "Inbox", ""},
      {"Store@Inbox", "Store", "Inbox"},
      {"Store@Inbox@Sub", "Store", "Inbox@Sub"},
      {"Store@", "Store", ""},
      {"@Inbox", "", "Inbox"},
      {"@", "", ""},
      {"a@@b", "a", "@b"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.szLocation);
    // Both outputs start with a value, so a split that left one untouched, instead of emptying it,
    // would fail.
    std::string head = "old", rest = "old";
    SplitLocation(head, rest, c.szLocation);
    EXPECT_EQ(c.szHead, head);
    EXPECT_EQ(c.szRest, rest);
  }
  // The rest may be split into itself, as the folder walk does.
  std::string head, rest = "A@B@C";
  // Here rest is output and input at once: "A@B@C" gives "A" and leaves "B@C", ready for the next
  // step down the path.
  SplitLocation(head, rest, rest);
  EXPECT_EQ("A", head);
  EXPECT_EQ("B@C", rest);
}

// ---------------------------------------------------------------------------------------------
// FindFolder and ResolveFolder
// ---------------------------------------------------------------------------------------------

FakeFolder Folder(std::string name, std::string id, std::vector<FakeFolder> children = {}) {
  FakeFolder folder;
  folder.strName = std::move(name);
  folder.strEntryId = id;
  // The store ID comes from the first character of the entry ID, so "2jp" belongs to "store-2".
  // This line still reads id, which is why id is copied above and not moved. A folder without an
  // entry ID gets no store ID either.
  folder.strStoreId = id.empty() ? "" : "store-" + id.substr(0, 1);
  folder.children = std::move(children);
  return folder;
}

// Two stores of the same name (the first without the Projects path), a root literally named
// "A@B", same-named siblings, a folder holding an "@" beside a plain one, and a folder without
// an EntryID.
std::vector<FakeFolder> SampleStores() {
  // The digit in an ID is the store and the letters follow the folders down, so an expected ID
  // shows which of two same-named folders was found: "2jp" is Projects under the second Inbox,
  // "2j", of the second Mailbox. The order of the entries decides which match comes first.
  return {
      Folder("Mailbox", "1", {Folder("Inbox", "1i"), Folder("Calendar", "1c")}),
      Folder(
          "Mailbox", "2",
          {Folder("Inbox", "2i", {Folder("Old", "2io")}),
           Folder("Inbox", "2j", {Folder("Projects", "2jp")}),
           Folder("X@Y", "2xy", {Folder("Other", "2xyo")}),
           Folder("X", "2x", {Folder("Y", "2xy2", {Folder("Z", "2xyz")})}), Folder("Drafts", "")}),
      Folder("A@B", "3", {Folder("C", "3c")}),
      Folder("A", "4", {Folder("B", "4b")}),
  };
}

class ResolveFolderTest : public ::testing::Test {
 protected:
  ResolveFolderTest() : m_outlook(SampleStores()), m_nameSpace(m_outlook.NameSpace()) {
    // The buffer is filled with "x" so that writing even an empty message shows, and the last byte
    // is kept as the terminator.
    std::memset(m_szMessage, 'x', sizeof m_szMessage);
    m_szMessage[sizeof m_szMessage - 1] = '\0';
  }
  // Empties the IDs so that an earlier result cannot pass for this one. The message buffer is left
  // as it is, and a test that checks it after several calls has to refill it itself.
  bool Resolve(const std::string& location) {
    m_entryId.clear();
    m_storeId.clear();
    return ResolveFolder(m_nameSpace, location, m_entryId, m_storeId, m_szMessage);
  }

  CFakeOutlook m_outlook;
  DispatchDriver m_nameSpace;
  std::string m_entryId, m_storeId;
  char m_szMessage[255];
};

TEST_F(ResolveFolderTest, FindsTheFolderAPathNames) {
  struct Case {
    const char* szLocation;
    const char* szEntryId;
  };
  // "Mailbox@X@Y@Z" shows the backtracking: within the second store "X@Y" matches first but holds
  // only Other, so the walk goes on to plain "X", then "Y" and "Z". "A@B@C" ends in store 3,
  // because A@B stands before A and holds C.
  const Case kCases[] = {
      {"Mailbox", "1"},   // a top-level folder by its name alone
      {"Mailbox@", "1"},  // a trailing "@" changes nothing
      {"Mailbox@Inbox", "1i"},
      {"Mailbox@Calendar", "1c"},
      {"Mailbox@Inbox@Old", "2io"},       // the first store lacks it: the second same-named wins
      {"Mailbox@Inbox@Projects", "2jp"},  // and within it the second of two same-named siblings
      {"A@B", "3"},                       // the whole path is the name of one top-level folder
      {"A@B@C", "3c"},
      {"Mailbox@X@Y@Other", "2xyo"},  // a folder name holding one "@" inside the path
      {"Mailbox@X@Y@Z", "2xyz"},      // "X@Y" does not hold it; plain "X" then "Y" does
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.szLocation);
    EXPECT_TRUE(Resolve(c.szLocation));
    EXPECT_EQ(c.szEntryId, m_entryId);
    EXPECT_EQ(std::string("store-") + c.szEntryId[0], m_storeId);
  }
  EXPECT_EQ('x', m_szMessage[0]) << "a found folder writes no message";
}

TEST_F(ResolveFolderTest, ReportsMessage3001WhenNoUsableFolderIsNamed) {
  const char* const kLocations[] = {
      "",         // an empty location is never found
      "mailbox",  // names compare case-sensitively
      "Mailbox@inbox",
      "Nowhere",
      "Mailbox@Inbox@Missing",
      "Mailbox@Drafts",  // found, but without an EntryID
      "A@B@Missing",
  };
  for (const char* szLocation : kLocations) {
    SCOPED_TRACE(szLocation);
    // The previous case has written its message, so the buffer is refilled; otherwise a missing
    // message would go unnoticed. Leaving out the last byte keeps the terminator.
    std::memset(m_szMessage, 'x', sizeof m_szMessage - 1);
    EXPECT_FALSE(Resolve(szLocation));
    EXPECT_STREQ(kNotFoundText, m_szMessage);
  }
}

TEST_F(ResolveFolderTest, VisitsOnlyTheFoldersUpToEachMatch) {
  ASSERT_TRUE(Resolve("Mailbox@Calendar"));
  // The first store matches and holds the path: the second store and A@B are never read.
  EXPECT_EQ((std::vector<std::string>{"Mailbox", "Inbox", "Calendar"}), m_outlook.NamesRead());

  m_outlook.State().events.clear();
  // The first store matches "Mailbox" and its Inbox matches too, but that Inbox has no subfolders,
  // so the walk reads on through Calendar and moves to the next store. There the first Inbox
  // offers only Old, and the second holds Projects. Same-named siblings are tried in order until
  // one completes the path.
  ASSERT_TRUE(Resolve("Mailbox@Inbox@Projects"));
  EXPECT_EQ((std::vector<std::string>{"Mailbox", "Inbox", "Calendar", "Mailbox", "Inbox", "Old",
                                      "Inbox", "Projects"}),
            m_outlook.NamesRead());
}

TEST(ResolveFolderFailureTest, AnItemWithoutAnObjectEndsTheWalkWithoutAMessage) {
  FakeFolder broken = Folder("Broken", "b");
  broken.bNoObject = true;
  CFakeOutlook outlook({Folder("Store", "s", {broken, Folder("Inbox", "si")})});
  DispatchDriver nameSpace(outlook.NameSpace());
  std::string entryId, storeId;
  char szMessage[255] = "untouched";
  // False has two meanings here: a path that is not found gives the message, while an item without
  // an object stops the walk and leaves the buffer alone, so the caller can tell them apart.
  EXPECT_FALSE(ResolveFolder(nameSpace, "Store@Inbox", entryId, storeId, szMessage));
  EXPECT_STREQ("untouched", szMessage);

  bool bFound = false;
  DispatchDriver folders = nameSpace.GetObject(automation::dispid::kFolders);
  ASSERT_TRUE(folders);
  // Calls the walk itself with the top-level collection, to see its two results: the return value
  // and bFound are both false after a broken item, and both true once the path has matched.
  EXPECT_FALSE(FindFolder("Store@Inbox", entryId, storeId, folders, bFound));
  EXPECT_FALSE(bFound);
  // A path that matches before the broken item is reached is still found.
  EXPECT_TRUE(FindFolder("Store", entryId, storeId, folders, bFound));
  EXPECT_TRUE(bFound);
  EXPECT_EQ("s", entryId);
}

TEST(ResolveFolderFailureTest, OutlookErrorsTravel) {
  CFakeOutlook outlook({Folder("Store", "s")});
  CFakeDispatch::Of(outlook.NameSpace())
      .Fail(automation::dispid::kFolders, automation::InvokeKind::PropertyGet, automation::kE_Fail,
            "The operation failed.");
  DispatchDriver nameSpace(outlook.NameSpace());
  std::string entryId, storeId;
  char szMessage[255] = "";
  // The error raised by reading the Folders property leaves ResolveFolder as an AutomationError;
  // it is not turned into false or into the message for a missing folder.
  EXPECT_THROW((void)ResolveFolder(nameSpace, "Store", entryId, storeId, szMessage),
               automation::AutomationError);
}

TEST(GetFolderFromIDTest, ReopensAFolderFromItsIdentity) {
  CFakeOutlook outlook(SampleStores());
  DispatchDriver nameSpace(outlook.NameSpace());
  DispatchDriver folder = GetFolderFromID(nameSpace, "2jp", "store-2");
  ASSERT_TRUE(folder);
  EXPECT_EQ("Projects", folder.GetString(automation::dispid::kName));
}

// ---------------------------------------------------------------------------------------------
// StartSession and LogonProfile
// ---------------------------------------------------------------------------------------------

CFakeOutlook* g_pOutlook = nullptr;
// The factory is a plain function with no data of its own, so it finds the fake through
// g_pOutlook. With that null, or for another program ID, it returns an empty pointer, which stands
// for an Outlook that cannot be created.
automation::DispatchPtr CreateFake(const std::string& progId) {
  if (g_pOutlook == nullptr || progId != "Outlook.Application") return automation::DispatchPtr();
  return g_pOutlook->Application();
}

class StartSessionTest : public ::testing::Test {
 protected:
  StartSessionTest() : m_outlook(SampleStores()) {
    g_pOutlook = &m_outlook;
    // Replaces object creation beyond this fixture, so the destructor must take it out again. It
    // does so before clearing g_pOutlook.
    SetObjectFactory(&CreateFake);
    m_cursorBefore = platform::GetCursorCounts();
  }
  ~StartSessionTest() override {
    SetObjectFactory(nullptr);
    g_pOutlook = nullptr;
  }
  SessionResult Start(const std::string& profile, std::uint16_t nMode,
                      const std::string& password = "secret") {
    return StartSession(m_application, m_nameSpace, profile, password, nMode);
  }
  void ExpectCursorShownOnceAndRestored() {
    platform::CCursorCounts now = platform::GetCursorCounts();
    EXPECT_EQ(1, now.m_nShown - m_cursorBefore.m_nShown);
    EXPECT_EQ(1, now.m_nRestored - m_cursorBefore.m_nRestored);
  }

  CFakeOutlook m_outlook;
  DispatchDriver m_application, m_nameSpace;
  platform::CCursorCounts m_cursorBefore{};
};

TEST_F(StartSessionTest, LogsOnAndProbesTheInbox) {
  EXPECT_EQ(SessionResult::kReady, Start("Work", 0));
  ExpectCursorShownOnceAndRestored();
  EXPECT_EQ(m_outlook.Application().Get(), m_application.GetDispatch().Get());
  EXPECT_EQ(m_outlook.NameSpace().Get(), m_nameSpace.GetDispatch().Get());
  // The order matters: the logon needs the namespace, and the Inbox is probed only after the
  // logon, to check that the session really works.
  EXPECT_EQ((std::vector<std::string>{"GetNamespace MAPI", "Logon", "GetDefaultFolder 6"}),
            m_outlook.State().events);

  const std::vector<Variant>& args = m_outlook.State().logonArgs;
  ASSERT_EQ(4u, args.size());
  EXPECT_EQ(automation::VT_BSTR, args[0].Type());
  EXPECT_EQ(u"Work", args[0].GetBstr());
  EXPECT_EQ(automation::VT_BSTR, args[1].Type());
  EXPECT_EQ(u"secret", args[1].GetBstr());
  EXPECT_EQ(automation::VT_BOOL, args[2].Type());
  EXPECT_EQ(automation::VT_BOOL, args[3].Type());
  EXPECT_EQ(1, args[3].GetBool()) << "new session, passed as 1 rather than VARIANT_TRUE";
}

TEST_F(StartSessionTest, TheLogonModeDecidesWhetherOutlookMayShowItsProfileDialog) {
  struct Case {
    std::uint16_t nMode;
    const char* szProfile;
    std::int16_t nShowDialog;
  };
  const Case kCases[] = {
      {0, "", 0},     {0, "Work", 0},  // mode 0 never shows it
      {1, "Work", 0}, {1, "", 1},      // mode 1 only without a profile name
      {2, "Work", 1}, {2, "", 1},      // mode 2 always
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.nMode << ", profile '" << c.szProfile << "'");
    DispatchDriver nameSpace(m_outlook.NameSpace());
    ASSERT_TRUE(LogonProfile(nameSpace, c.szProfile, "pw", c.nMode));
    ASSERT_EQ(4u, m_outlook.State().logonArgs.size());
    // The third argument is the show-dialog flag. Only mode 1 looks at the profile name: "Work"
    // gives 0 and an empty name gives 1.
    EXPECT_EQ(c.nShowDialog, m_outlook.State().logonArgs[2].GetBool());
  }
}

TEST_F(StartSessionTest, FailuresOfTheLogonOrItsCheckGiveLogonFailed) {
  struct Case {
    const char* szName;
    bool testsupport::FakeOutlookState::*pFlag;
  };
  const Case kCases[] = {
      {"Logon raises an error", &testsupport::FakeOutlookState::bLogonFails},
      {"the Inbox probe raises an error", &testsupport::FakeOutlookState::bInboxFails},
      {"the Inbox probe gives no folder", &testsupport::FakeOutlookState::bNoInbox},
      {"GetNamespace gives no object", &testsupport::FakeOutlookState::bNoNamespace},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.szName);
    CFakeOutlook outlook(SampleStores());
    outlook.State().*c.pFlag = true;
    // The factory now hands out the local fake. It dies at the end of the round, which is why the
    // pointer goes back to m_outlook after the loop.
    g_pOutlook = &outlook;
    DispatchDriver application, nameSpace;
    platform::CCursorCounts before = platform::GetCursorCounts();
    EXPECT_EQ(SessionResult::kLogonFailed, StartSession(application, nameSpace, "Work", "pw", 1));
    platform::CCursorCounts after = platform::GetCursorCounts();
    EXPECT_EQ(after.m_nShown - before.m_nShown, after.m_nRestored - before.m_nRestored);
  }
  g_pOutlook = &m_outlook;
}

TEST_F(StartSessionTest, OutlookThatCannotBeCreatedGivesNotInstalledAndRestoresTheCursor) {
  g_pOutlook = nullptr;
  EXPECT_EQ(SessionResult::kNotInstalled, Start("Work", 0));
  // The cursor is shown even though creation fails, so it has to be restored on this early exit
  // too.
  ExpectCursorShownOnceAndRestored();
  EXPECT_TRUE(m_application.IsEmpty());
  EXPECT_TRUE(m_nameSpace.IsEmpty());
}

TEST_F(StartSessionTest, GetNamespaceErrorsTravel) {
  CFakeDispatch::Of(m_outlook.Application())
      .Fail(automation::dispid::kGetNamespace, automation::InvokeKind::Method, automation::kE_Fail,
            "MAPI is not available.");
  // A GetNamespace call that raises is treated unlike one that gives no object: the error travels
  // to the caller, while no object gives kLogonFailed. The cursor must be restored while the
  // exception passes through.
  EXPECT_THROW((void)Start("Work", 0), automation::AutomationError);
  ExpectCursorShownOnceAndRestored();
}

}  // namespace
}  // namespace outlook
