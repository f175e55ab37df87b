// tests/driver/logon_test.cpp: the logon and log-off exports and COutlookConnection, against an
// in-test Outlook object model and a scripted Choose Folder dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "abi/allocator.h"
#include "automation/dispids.h"
#include "driver/connection.h"
#include "driver/data_file.h"
#include "driver/exports.h"
#include "outlook/folder_dialog.h"
#include "outlook/session.h"
#include "platform/platform.h"
#include "tests/driver/connection_peer.h"
#include "tests/outlook/fake_outlook.h"
#include "tests/outlook/scripted_tree.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::DialogResult;
using testsupport::CFakeDispatch;
using testsupport::CFakeOutlook;
using testsupport::CScriptedDialog;
using testsupport::CScriptedTree;
using testsupport::FakeFolder;

// Drives the exported logon and log-off calls from end to end, with fakes in place of Outlook and
// of the Choose Folder dialog. The fixture installs CreateFake as the object factory, which serves
// the fake that g_pOutlook points to, so a test changes the object model by moving that pointer
// before it logs on. LogOn calls the export, and its effects are read from m_logon, m_pConnection,
// m_szError and the fake's recorded state. TearDown counts live objects and engine allocations, so
// a test has to log off after each successful logon.
const char kNotInstalledText[] = "Microsoft Outlook is not properly installed.";
const char kNotFoundText[] =
    "Can't find the right folder and/or store in this Profile.\n"
    "Please logon to your profile and set the data source location";

// All folders share one store identity, so only the entry identity tells them apart.
FakeFolder Folder(std::string name, std::string id, std::int32_t nItemType = 0,
                  std::vector<FakeFolder> children = {}) {
  FakeFolder folder;
  folder.strName = std::move(name);
  folder.strEntryId = id;
  folder.strStoreId = "store";
  folder.nItemType = nItemType;
  folder.children = std::move(children);
  return folder;
}

// One store whose first eight children have the item types 0 to 7 in order. The ninth repeats type
// 2 under a name that holds "@", the character that separates the names in a location.
std::vector<FakeFolder> Stores() {
  return {Folder(
      "Personal Folders", "pf", 0,
      {Folder("Inbox", "inbox", 0), Folder("Calendar", "cal", 1), Folder("Contacts", "con", 2),
       Folder("Tasks", "tasks", 3), Folder("Journal", "jou", 4), Folder("Notes", "notes", 5),
       Folder("Posts", "posts", 6), Folder("Future", "future", 7), Folder("A@B", "at", 2)})};
}

// Borrowed, not owned: it points to the fixture's fake or to one local to a test. Null makes
// CreateFake behave like a machine without Outlook.
CFakeOutlook* g_pOutlook = nullptr;
int g_nCreated = 0;
automation::DispatchPtr CreateFake(const std::string& progId) {
  // Counted before the check, so an attempt that yields no object counts too. A test that expects
  // 0 thereby proves that the factory was not even asked.
  ++g_nCreated;
  if (g_pOutlook == nullptr || progId != "Outlook.Application") return automation::DispatchPtr();
  return g_pOutlook->Application();
}

// Chooses the folder at `path` in the dialog and presses OK.
CScriptedDialog::Script Choose(std::vector<std::string> path) {
  // The path is captured by copy because the script runs later, inside the logon. Expansion goes
  // from the store inwards, so a name is looked up only after its parent was expanded: for
  // {"Personal Folders", "Inbox"} the store is expanded, then Inbox, and then Inbox is selected.
  return [path](CScriptedTree& tree, platform::CFolderDialogHandler& handler) {
    std::vector<std::string> prefix;
    for (const std::string& name : path) {
      prefix.push_back(name);
      tree.UserExpand(tree.Find(prefix));
    }
    tree.UserSelect(tree.Find(path));
    return handler.OnOK() ? DialogResult::kOk : DialogResult::kCancel;
  };
}

// Selects nothing itself, so OK takes whatever the dialog has selected from the stored location.
// With an empty location there is no folder to take, OnOK gives false and the script ends as a
// cancel.
CScriptedDialog::Script PressOk() {
  return [](CScriptedTree&, platform::CFolderDialogHandler& handler) {
    return handler.OnOK() ? DialogResult::kOk : DialogResult::kCancel;
  };
}

CScriptedDialog::Script Cancel() {
  return [](CScriptedTree&, platform::CFolderDialogHandler& handler) {
    handler.OnCancel();
    return DialogResult::kCancel;
  };
}

class LogonTest : public testsupport::TempDirTest {
 protected:
  LogonTest() : m_pOutlook(std::make_unique<CFakeOutlook>(Stores())) {
    g_pOutlook = m_pOutlook.get();
    g_nCreated = 0;
    outlook::SetObjectFactory(&CreateFake);
    // The sink captures this, so the destructor has to take it out before the fixture is gone.
    platform::SetMessageSink([this](const std::string& caption, const std::string& text) {
      m_messages.push_back(caption + ": " + text);
    });
    std::memset(&m_logon, 0, sizeof m_logon);
    // Recognisable values, so that a test can tell a field that was written from one left alone. A
    // dialog logon has to keep szReserved and nEngineUse but set nCleared to 0.
    std::strcpy(m_logon.szReserved, "engine's own text");
    std::strcpy(m_logon.szProfile, "Work");
    m_logon.nCleared = 0x12345678;
    m_logon.nEngineUse = 0xCAFEF00D;
    std::strcpy(m_szError, "untouched");
    m_nLiveAllocations = zv::CountLiveEngineAllocations();
  }
  // The hooks are process-wide and would reach into the next test. This also runs when a test
  // stops at a failed ASSERT, and it disarms the allocation failure for tests that leave it set.
  ~LogonTest() override {
    outlook::SetObjectFactory(nullptr);
    platform::SetMessageSink({});
    zv::SetEngineAllocFailure(0);
    g_pOutlook = nullptr;
  }
  void TearDown() override {
    // The fake holds objects of its own that LiveObjects counts, so it has to go before the count
    // can reach 0.
    m_pOutlook.reset();
    EXPECT_EQ(0, CFakeDispatch::LiveObjects()) << "an Outlook object was not released";
    EXPECT_EQ(m_nLiveAllocations, zv::CountLiveEngineAllocations()) << "engine memory leaked";
    TempDirTest::TearDown();
  }

  // With the default size of 8 the mode word is used. With a smaller size the mode comes from
  // bNoPrompting instead: 0 gives mode 1 and 1 gives mode 0. Each call also checks that the wait
  // cursor was restored as often as it was shown, on failures as well.
  zv::Result LogOn(std::uint16_t nMode, std::uint16_t nSize = 8, std::uint16_t bNoPrompting = 0) {
    zv::ExtendableOptions options{};
    options.nSize = nSize;
    options.nLogonMode = nMode;
    platform::CCursorCounts before = platform::GetCursorCounts();
    zv::Result nResult = SQLLogOnSQLServerWithExtendableOptions(&m_logon, &m_pConnection, "secret",
                                                                bNoPrompting, &options, m_szError);
    platform::CCursorCounts after = platform::GetCursorCounts();
    EXPECT_EQ(after.m_nShown - before.m_nShown, after.m_nRestored - before.m_nRestored)
        << "the wait cursor was not put back";
    m_nCursorShown = after.m_nShown - before.m_nShown;
    return nResult;
  }
  void LogOff() {
    EXPECT_EQ(zv::kResultOk, SQLLogOffSQLServer(m_pConnection, 0));
    m_pConnection = nullptr;
  }
  void SetLocation(const char* szLocation) { std::strcpy(m_logon.szLocation, szLocation); }
  std::int16_t ShowDialogFlagOfLogon() {
    const auto& args = m_pOutlook->State().logonArgs;
    // Argument 2 of the four is the flag for Outlook's own profile dialog, expected as 0 or 1. The
    // -99 stands for a logon that was not recorded and so cannot be mistaken for either.
    return args.size() == 4 ? args[2].GetBool() : -99;
  }

  std::unique_ptr<CFakeOutlook> m_pOutlook;
  zv::LogonRecord m_logon;
  // Starts as a non-null pointer that must not be followed. It shows whether a logon wrote the
  // handle: most failures have to set it to null, while a rejected mode has to leave it as it is.
  COutlookConnection* m_pConnection = reinterpret_cast<COutlookConnection*>(0x1);
  char m_szError[255];
  std::vector<std::string> m_messages;
  long m_nLiveAllocations = 0;
  long m_nCursorShown = 0;
};

// ---------------------------------------------------------------------------------------------
// Logon modes
// ---------------------------------------------------------------------------------------------

TEST_F(LogonTest, ResolvingTheStoredLocationLeavesTheLogonRecordAsItWas) {
  SetLocation("Personal Folders@Calendar");
  zv::LogonRecord before = m_logon;
  ASSERT_EQ(zv::kResultOk, LogOn(0));
  ASSERT_NE(nullptr, m_pConnection);
  // Compares the whole record byte for byte, so even a rewrite of bytes after a string's
  // terminator would show.
  EXPECT_EQ(0, std::memcmp(&before, &m_logon, sizeof m_logon));
  EXPECT_STREQ("untouched", m_szError);
  EXPECT_GT(m_nCursorShown, 0);
  EXPECT_EQ(0, ShowDialogFlagOfLogon());
  // The connection holds the session: its namespace is the one that logged on.
  EXPECT_EQ(m_pOutlook->NameSpace().Get(), m_pConnection->NameSpace().GetDispatch().Get());
  EXPECT_TRUE(COutlookConnectionTestPeer::DataFiles(*m_pConnection).empty());
  LogOff();
  EXPECT_EQ(1, m_pOutlook->State().nLogoffs);
}

TEST_F(LogonTest, TheModeDecidesBetweenResolvingAndTheDialog) {
  struct Case {
    const char* szName;
    std::uint16_t nSize, nMode, bNoPrompting;
    const char* szProfile;
    const char* szLocation;
    bool bDialog;
    std::int16_t nShowProfileDialog;
  };
  const Case kCases[] = {
      {"mode 0", 8, 0, 0, "Work", "Personal Folders@Inbox", false, 0},
      {"mode 0 without a profile", 8, 0, 0, "", "Personal Folders@Inbox", false, 0},
      {"mode 1 with profile and location: no dialog of any kind", 8, 1, 0, "Work",
       "Personal Folders@Inbox", false, 0},
      {"mode 1 without a profile", 8, 1, 0, "", "Personal Folders@Inbox", false, 1},
      {"mode 1 without a location: the dialog despite the profile", 8, 1, 0, "Work", "", true, 0},
      {"mode 2 always shows both", 8, 2, 0, "Work", "Personal Folders@Inbox", true, 1},
      {"size 7: the flag set gives mode 0, whatever the mode word", 7, 2, 1, "Work", "", false, 0},
      {"size 7: the flag clear gives mode 1", 7, 0, 0, "Work", "", true, 0},
      {"size 0 counts as no mode too", 0, 2, 0, "Work", "Personal Folders@Inbox", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.szName);
    // A fake for each case, so the recorded logon arguments and the log-off belong to this case
    // alone.
    CFakeOutlook outlook(Stores());
    g_pOutlook = &outlook;
    CScriptedDialog dialog(Choose({"Personal Folders", "Inbox"}));
    std::strcpy(m_logon.szProfile, c.szProfile);
    SetLocation(c.szLocation);
    m_pConnection = nullptr;
    zv::Result nResult = LogOn(c.nMode, c.nSize, c.bNoPrompting);
    EXPECT_EQ(c.bDialog ? 1 : 0, dialog.m_nRuns);
    // Without the dialog, an empty location is the one combination that has to fail. Size 7 with
    // the flag set shows it: the mode becomes 0 although the mode word says 2, no dialog runs, and
    // there is nothing to resolve.
    if (c.bDialog || c.szLocation[0] != '\0') {
      EXPECT_EQ(zv::kResultOk, nResult);
      ASSERT_EQ(4u, outlook.State().logonArgs.size());
      EXPECT_EQ(c.nShowProfileDialog, outlook.State().logonArgs[2].GetBool());
      EXPECT_EQ(u"secret", outlook.State().logonArgs[1].GetBstr());
      LogOff();
    } else {
      // Mode 0 never shows the dialog: an empty location just cannot be resolved.
      EXPECT_EQ(zv::kResultMessage, nResult);
      EXPECT_STREQ(kNotFoundText, m_szError);
      EXPECT_EQ(nullptr, m_pConnection);
    }
  }
  // The local fakes are gone, so the pointer has to return to the fixture's one before anything
  // uses it again.
  g_pOutlook = m_pOutlook.get();
}

TEST_F(LogonTest, Ver16PassesModeOneOrZeroFromTheNoPromptingFlag) {
  CScriptedDialog dialog(Choose({"Personal Folders", "Inbox"}));
  // The profile is empty because only then do the two modes differ in what Outlook is told: mode 1
  // asks for the profile dialog and mode 0 does not. The full location keeps the Choose Folder
  // dialog away in both.
  std::strcpy(m_logon.szProfile, "");
  SetLocation("Personal Folders@Inbox");
  ASSERT_EQ(zv::kResultOk, SQLLogOnSQLServerVer16(&m_logon, &m_pConnection, "pw", 0, m_szError));
  EXPECT_EQ(1, ShowDialogFlagOfLogon()) << "mode 1 with an empty profile name";
  LogOff();
  ASSERT_EQ(zv::kResultOk, SQLLogOnSQLServerVer16(&m_logon, &m_pConnection, "pw", 1, m_szError));
  EXPECT_EQ(0, ShowDialogFlagOfLogon()) << "mode 0";
  LogOff();
  EXPECT_EQ(0, dialog.m_nRuns);
}

TEST_F(LogonTest, ModeThreeOrMoreIsRejectedBeforeAnythingHappens) {
  // 3 is the first value past the valid modes and 0xFFFF the largest the word can hold.
  for (std::uint16_t nMode : {3, 4, 0xFFFF}) {
    SCOPED_TRACE(nMode);
    zv::LogonRecord before = m_logon;
    COutlookConnection* const pOld = m_pConnection;
    EXPECT_EQ(zv::kResultBadArgument, LogOn(nMode));
    EXPECT_EQ(pOld, m_pConnection) << "the handle variable keeps its old value";
    EXPECT_EQ(0, m_nCursorShown) << "the wait cursor is never shown";
    EXPECT_EQ(0, g_nCreated) << "no Outlook session is started";
    EXPECT_STREQ("untouched", m_szError);
    EXPECT_EQ(0, std::memcmp(&before, &m_logon, sizeof m_logon));
  }
}

// ---------------------------------------------------------------------------------------------
// The Choose Folder dialog
// ---------------------------------------------------------------------------------------------

TEST_F(LogonTest, ADialogLogonRewritesTheLogonRecord) {
  CScriptedDialog dialog(PressOk());
  SetLocation("Personal Folders@Calendar");  // the dialog starts there; OK takes it
  // Filled to the end without a terminator, so the comparison below holds only if the logon writes
  // both the name and its terminating null.
  std::memset(m_logon.szItemType, 'x', sizeof m_logon.szItemType);
  ASSERT_EQ(zv::kResultOk, LogOn(2));
  EXPECT_EQ(1, dialog.m_nRuns);
  EXPECT_STREQ("Appointment", m_logon.szItemType);
  EXPECT_STREQ("Personal Folders@Calendar", m_logon.szLocation);
  EXPECT_EQ('\0', m_logon.szProfile[0]);
  // The unary plus hands EXPECT_EQ a copy of the value and not a reference to the field, which
  // matters if the record's layout leaves the field unaligned.
  EXPECT_EQ(0u, +m_logon.nCleared);
  EXPECT_EQ(0xCAFEF00Du, +m_logon.nEngineUse);
  EXPECT_STREQ("engine's own text", m_logon.szReserved);
  EXPECT_EQ("Personal Folders@Calendar", outlook::CurrentLocation());
  LogOff();
}

TEST_F(LogonTest, TheTableNameComesFromTheChosenFoldersItemType) {
  struct Case {
    const char* szFolder;
    const char* szTableName;
  };
  const Case kCases[] = {
      {"Inbox", "Mail"},
      {"Calendar", "Appointment"},
      {"Contacts", "Contact"},
      {"Tasks", "Task"},
      {"Journal", "Journal Entry"},
      {"Posts", ""},       // item type 6: no table reads it
      {"Future", ""},      // 7
      {"A@B", "Contact"},  // a name with "@" is written as it stands
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.szFolder);
    CScriptedDialog dialog(Choose({"Personal Folders", c.szFolder}));
    SetLocation("");
    // For item types 6 and 7 the name has to be cleared, not just left unwritten; without this
    // text the two would look the same.
    std::strcpy(m_logon.szItemType, "stale");
    ASSERT_EQ(zv::kResultOk, LogOn(1));
    EXPECT_STREQ(c.szTableName, m_logon.szItemType);
    EXPECT_EQ(std::string("Personal Folders@") + c.szFolder, m_logon.szLocation);
    LogOff();
  }
}

TEST_F(LogonTest, ALocationFromTheDialogIsCutTo254Bytes) {
  std::string longName(300, 'n');
  m_pOutlook = std::make_unique<CFakeOutlook>(
      std::vector<FakeFolder>{Folder("Store", "s", 0, {Folder(longName, "long", 3)})});
  // The assignment destroyed the earlier fake, so the factory's pointer has to follow before the
  // next logon.
  g_pOutlook = m_pOutlook.get();
  CScriptedDialog dialog(Choose({"Store", longName}));
  ASSERT_EQ(zv::kResultOk, LogOn(2));
  // "Store@" and 300 letters make 306 bytes. The cut at 254 keeps the 6 bytes of the prefix and
  // 248 letters, and the terminating null follows. The item type still comes from the chosen
  // folder, not from the shortened text.
  EXPECT_EQ(254u, std::strlen(m_logon.szLocation));
  EXPECT_EQ(0, std::strncmp(m_logon.szLocation, "Store@nnn", 9));
  EXPECT_STREQ("Task", m_logon.szItemType);
  LogOff();
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

TEST_F(LogonTest, EveryFailureLeavesANullHandleAndReleasesEverything) {
  struct Case {
    const char* szName;
    std::uint16_t nMode;
    const char* szLocation;
    std::function<void(CFakeOutlook&)> arrange;
    CScriptedDialog::Script script;
    zv::Result nResult;
    const char* szError;  // the error buffer afterwards
  };
  auto none = [](CFakeOutlook&) {};
  // In this table kResultMessage comes with a text in the error buffer. kResultLogonFailed leaves
  // the buffer alone unless Outlook gave a reason, as in the case where its logon fails. A
  // cancelled dialog and an OK without a folder therefore end silently.
  const Case kCases[] = {
      {"Outlook cannot be started", 0, "Personal Folders",
       [](CFakeOutlook&) { g_pOutlook = nullptr; }, PressOk(), zv::kResultMessage,
       kNotInstalledText},
      // Outlook's reason goes to the engine with the result.
      {"the Outlook logon fails", 0, "Personal Folders",
       [](CFakeOutlook& o) { o.State().bLogonFails = true; }, PressOk(), zv::kResultLogonFailed,
       "no logon"},
      {"the Inbox probe fails", 0, "Personal Folders",
       [](CFakeOutlook& o) { o.State().bNoInbox = true; }, PressOk(), zv::kResultLogonFailed,
       "untouched"},
      {"the location names no folder", 0, "Personal Folders@Nowhere", none, PressOk(),
       zv::kResultMessage, kNotFoundText},
      {"names compare case-sensitively", 1, "personal folders", none, PressOk(), zv::kResultMessage,
       kNotFoundText},
      {"the dialog is cancelled", 2, "Personal Folders", none, Cancel(), zv::kResultLogonFailed,
       "untouched"},
      {"OK without a folder", 1, "", none, PressOk(), zv::kResultLogonFailed, "untouched"},
      {"an Outlook error during the logon", 0, "Personal Folders",
       [](CFakeOutlook& o) {
         CFakeDispatch::Of(o.Application())
             .Fail(automation::dispid::kGetNamespace, automation::InvokeKind::Method,
                   automation::kE_Fail, "MAPI is not available.");
       },
       PressOk(), zv::kResultMessage, "MAPI is not available."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.szName);
    CFakeOutlook outlook(Stores());
    g_pOutlook = &outlook;
    // Runs after g_pOutlook is set, so that a case can still set it back to null and play a
    // missing Outlook.
    c.arrange(outlook);
    CScriptedDialog dialog(c.script);
    SetLocation(c.szLocation);
    // The buffer and the handle are set afresh for each case; otherwise an earlier case's text or
    // null could pass for this one's result.
    std::strcpy(m_szError, "untouched");
    zv::LogonRecord before = m_logon;
    m_pConnection = reinterpret_cast<COutlookConnection*>(0x1);
    EXPECT_EQ(c.nResult, LogOn(c.nMode));
    EXPECT_STREQ(c.szError, m_szError);
    EXPECT_EQ(nullptr, m_pConnection);
    EXPECT_EQ(0, std::memcmp(&before, &m_logon, sizeof m_logon))
        << "a failed logon leaves the logon record alone";
  }
  g_pOutlook = m_pOutlook.get();
}

TEST_F(LogonTest, AnItemWithoutAnObjectFailsTheResolveWithoutAMessage) {
  FakeFolder broken = Folder("Broken", "b");
  broken.bNoObject = true;
  // The broken folder stands before "S", so a search in list order meets it first. It fails the
  // whole resolve although "S" exists, and the buffer stays untouched, unlike a plain miss, which
  // writes kNotFoundText.
  m_pOutlook = std::make_unique<CFakeOutlook>(std::vector<FakeFolder>{broken, Folder("S", "s")});
  g_pOutlook = m_pOutlook.get();
  SetLocation("S");
  EXPECT_EQ(zv::kResultMessage, LogOn(0));
  EXPECT_STREQ("untouched", m_szError);
  EXPECT_EQ(nullptr, m_pConnection);
}

TEST_F(LogonTest, ADefaultItemTypeErrorAfterTheDialogIsCaptured) {
  // Once the user has chosen, every folder reopened from its identity refuses DefaultItemType.
  automation::DispatchPtr refusing = CFakeDispatch::Make();
  CFakeDispatch::Of(refusing).Fail(automation::dispid::kDefaultItemType,
                                   automation::InvokeKind::PropertyGet, automation::kE_Fail,
                                   "The property could not be read.");
  CScriptedDialog dialog([refusing](CScriptedTree& tree, platform::CFolderDialogHandler& handler) {
    tree.UserExpand(tree.Find({"Personal Folders"}));
    tree.UserSelect(tree.Find({"Personal Folders", "Tasks"}));
    // Replaced only after the tree was expanded and the folder selected, so those steps work on
    // the ordinary fake. What fails is the reopening by identity that follows, where the returned
    // object refuses its item type.
    CFakeDispatch::Of(g_pOutlook->NameSpace())
        .On(automation::dispid::kGetFolderFromID, automation::InvokeKind::Method,
            [refusing](const std::vector<automation::Variant>&) {
              return automation::Variant::Object(refusing);
            });
    return handler.OnOK() ? DialogResult::kOk : DialogResult::kCancel;
  });
  SetLocation("");
  EXPECT_EQ(zv::kResultMessage, LogOn(1));
  EXPECT_STREQ("The property could not be read.", m_szError);
  EXPECT_EQ(nullptr, m_pConnection);
  // The Outlook logon had already succeeded when the error came, so the failure path has to log
  // off before it drops the connection.
  EXPECT_EQ(1, m_pOutlook->State().nLogoffs) << "the session was ended";
}

TEST_F(LogonTest, AFailingLogoffStillFreesTheConnection) {
  SetLocation("Personal Folders");
  ASSERT_EQ(zv::kResultOk, LogOn(0));
  // Set only after the logon, so that the log-off is the one step that fails.
  m_pOutlook->State().bLogoffFails = true;
  // The failure is reported, yet the connection is freed. The handle is dead after this call
  // whatever the result, and logging off a second time would use freed memory.
  EXPECT_EQ(zv::kResultFailed, SQLLogOffSQLServer(m_pConnection, 0));
  m_pConnection = nullptr;
  // The fixture checks that nothing of the connection or the session is left.
}

TEST_F(LogonTest, AFailingLogoffDuringAFailedLogonKeepsTheLogonsResult) {
  m_pOutlook->State().bLogonFails = true;
  m_pOutlook->State().bLogoffFails = true;
  SetLocation("Personal Folders");
  EXPECT_EQ(zv::kResultLogonFailed, LogOn(0));
  EXPECT_EQ(nullptr, m_pConnection);
  EXPECT_STREQ("no logon", m_szError) << "the logon's reason, not the log-off's";
  // The log-off is attempted even though the logon itself failed, and its own error must not
  // replace the first one.
  EXPECT_EQ(1, m_pOutlook->State().nLogoffs);
}

TEST_F(LogonTest, AConnectionThatCannotBeAllocatedGivesResult2) {
  SetLocation("Personal Folders");
  // Makes the first engine allocation fail. That no object was created afterwards shows that the
  // connection is allocated before Outlook is started.
  zv::SetEngineAllocFailure(1);
  EXPECT_EQ(zv::kResultFailed, LogOn(0));
  EXPECT_EQ(nullptr, m_pConnection);
  EXPECT_STREQ("untouched", m_szError);
  EXPECT_EQ(0, g_nCreated);
}

TEST_F(LogonTest, EveryAllocationFailureEndsInSuccessOrResult2) {
  SetLocation("Personal Folders@Inbox");
  // Fails the first allocation, then the second, and so on, until nth is beyond the last one the
  // logon makes and it succeeds. With three allocations, for example, the rounds 1 to 3 fail and
  // round 4 ends the loop. The limit of 50 stops a logon that keeps failing.
  for (long nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    zv::SetEngineAllocFailure(nth);
    m_pConnection = nullptr;
    zv::Result nResult = LogOn(0);
    // Disarmed before the result is looked at, so that a failure still pending cannot strike the
    // log-off.
    zv::SetEngineAllocFailure(0);
    if (nResult == zv::kResultOk) {
      LogOff();
      break;
    }
    EXPECT_EQ(zv::kResultFailed, nResult);
    EXPECT_EQ(nullptr, m_pConnection);
    ASSERT_LT(nth, 50);
  }
}

TEST_F(LogonTest, EveryFailedCodePageConversionEndsInSuccessOrAMessage) {
  SetLocation("Personal Folders@Inbox");
  for (long nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    // The same walk as for allocations, here over the operating system calls that convert text.
    // The expected result differs: a failed conversion gives kResultMessage, a failed allocation
    // kResultFailed.
    platform::SetOsCallFailure(nth);
    m_pConnection = nullptr;
    std::strcpy(m_szError, "untouched");
    zv::Result nResult = LogOn(0);
    platform::SetOsCallFailure(0);
    if (nResult == zv::kResultOk) {
      // Success in round 4 or later means that at least three conversions were made to fail one by
      // one before it.
      EXPECT_GT(nth, 3) << "the logon converts the namespace name, profile and password";
      LogOff();
      break;
    }
    // A text that cannot be converted is an error, never a silently empty name.
    EXPECT_EQ(zv::kResultMessage, nResult);
    EXPECT_EQ(nullptr, m_pConnection);
    ASSERT_LT(nth, 100);
  }
}

// ---------------------------------------------------------------------------------------------
// Log-off and the open-files list
// ---------------------------------------------------------------------------------------------

// A table that only records its destruction.
class CRecordingTable : public tablemodel::CSQLTable {
 public:
  CRecordingTable(std::vector<std::string>& events, std::string name)
      : m_events(events), m_strTableName(std::move(name)) {}
  // Writes into the fake Outlook's own event list, which also receives "Logoff", so one list shows
  // the order of both. That list has to outlive the table.
  ~CRecordingTable() override { m_events.push_back("~" + m_strTableName); }
  // This and the other overrides report failure or nothing, since no test here reads through the
  // table.
  bool CreateFields(std::uint16_t) override { return false; }
  bool BuildFields() override { return false; }
  bool SelectFields(const zv::DataFileInfo*, std::unique_ptr<tablemodel::MemoFile>*) override {
    return false;
  }
  std::unique_ptr<tablemodel::CSQLRecord> NextRecord() override { return nullptr; }
  bool Rewind() override { return false; }
  std::int32_t RecurringRecordCount() override { return 0; }

 private:
  std::vector<std::string>& m_events;
  std::string m_strTableName;
};

TEST_F(LogonTest, LogOffDestroysEveryOpenTableBeforeLogoff) {
  SetLocation("Personal Folders");
  ASSERT_EQ(zv::kResultOk, LogOn(0));
  std::vector<std::string>& events = m_pOutlook->State().events;
  CDataFile* pFirst = zv::CreateDataFile();
  CDataFile* pSecond = zv::CreateDataFile();
  ASSERT_NE(nullptr, pFirst);
  ASSERT_NE(nullptr, pSecond);
  pFirst->m_pTable = std::make_unique<CRecordingTable>(events, "first");
  pSecond->m_pTable = std::make_unique<CRecordingTable>(events, "second");
  pSecond->m_pMemoFile = std::make_unique<tablemodel::MemoFile>();
  // Linking hands the data file to the connection: the log-off destroys it, so the test must not.
  ASSERT_TRUE(m_pConnection->LinkDataFile(pFirst));
  ASSERT_TRUE(m_pConnection->LinkDataFile(pSecond));
  EXPECT_EQ(m_tempDir.OpenSpillFiles().size(), 1u) << "the memo spill file exists";
  // Drops whatever was recorded so far, leaving only the log-off's own events to compare.
  events.clear();
  LogOff();
  // The data files go newest first, and all before Outlook's log-off, while the session that their
  // tables may use is still there.
  EXPECT_EQ((std::vector<std::string>{"~second", "~first", "Logoff"}), events);
  EXPECT_TRUE(m_tempDir.OpenSpillFiles().empty()) << "the memo file went with its data file";
}

TEST_F(LogonTest, LogOffOfANullHandleDoesNothing) {
  EXPECT_EQ(zv::kResultOk, SQLLogOffSQLServer(nullptr, 0));
}

TEST(OutlookConnectionTest, DataFilesAreToldApartByIdentity) {
  // This test has no fixture, so it takes its own baseline for the leak check at its end.
  const long nLive = zv::CountLiveEngineAllocations();
  COutlookConnection* pConnection = COutlookConnection::Create();
  ASSERT_NE(nullptr, pConnection);
  // Three data files without tables, as failed opens leave them: equal by their tables.
  CDataFile* a = zv::CreateDataFile();
  CDataFile* b = zv::CreateDataFile();
  CDataFile* c = zv::CreateDataFile();
  // A reference to the connection's live list, so the later comparisons see each link and unlink
  // without fetching it again. It must not be used after Destroy.
  const std::vector<CDataFile*>& open = COutlookConnectionTestPeer::DataFiles(*pConnection);
  ASSERT_TRUE(pConnection->LinkDataFile(a));
  ASSERT_TRUE(pConnection->LinkDataFile(b));
  ASSERT_TRUE(pConnection->LinkDataFile(c));
  EXPECT_EQ(open, (std::vector<CDataFile*>{a, b, c}));

  // Closing b takes out b, not the first data file that merely compares equal.
  EXPECT_TRUE(pConnection->UnlinkDataFile(b));
  // Unlinking only takes the data file off the list and gives it back to the caller, who has to
  // destroy it.
  zv::DestroyDataFile(b);
  EXPECT_EQ(open, (std::vector<CDataFile*>{a, c}));
  EXPECT_TRUE(pConnection->HoldsDataFile(a));
  EXPECT_TRUE(pConnection->HoldsDataFile(c));
  // b is already destroyed, so this lookup and the next unlink may compare only the pointer and
  // must not read through it.
  EXPECT_FALSE(pConnection->HoldsDataFile(b));
  EXPECT_FALSE(pConnection->UnlinkDataFile(b)) << "a data file is unlinked once";

  // Taking out the newest, then the last one, leaves none.
  EXPECT_TRUE(pConnection->UnlinkDataFile(c));
  EXPECT_EQ(open, (std::vector<CDataFile*>{a}));
  EXPECT_TRUE(pConnection->UnlinkDataFile(a));
  EXPECT_TRUE(open.empty());
  zv::DestroyDataFile(a);
  zv::DestroyDataFile(c);

  // A connection whose session never started is torn down safely, open files and all.
  ASSERT_TRUE(pConnection->LinkDataFile(zv::CreateDataFile()));
  // Frees the data file that is still linked as well; the allocation count returns to its baseline
  // only if both are gone.
  COutlookConnection::Destroy(pConnection);
  EXPECT_EQ(nLive, zv::CountLiveEngineAllocations());
}

}  // namespace
