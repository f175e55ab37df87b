// tests/e2e/logon_e2e_test.cpp: logon and log-off through the built module and the Outlook
// stand-in, with fixture stores and a profiles file written by each test.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "abi/test_control.h"
#include "host/driver_module.h"
#include "tests/e2e/driver_suite.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"
#include "tests/e2e/uncreatable_class.h"

namespace {

namespace control = zv::test_control;

// Expected text of message 3000. It is compared whole, so a change of wording in the driver must
// be matched here.
const char kNotInstalledText[] = "Microsoft Outlook is not properly installed.";
// Expected text of message 3001, compared whole as well: the line break counts, and there is no
// closing full stop.
const char kNotFoundText[] =
    "Can't find the right folder and/or store in this Profile.\n"
    "Please logon to your profile and set the data source location";
// crypt(3) of "right-password" (SHA-512); the stand-in keeps profile passwords only as hashes.
const char kPasswordHash[] =
    "$6$zvtestsalt$g/sp5emGkC6c.lAurlBNfQajVNWosNQ5icFEhbRYJj89dy1ElhIsIEMPrOZwUNOJ7DtTmBlY89vbjQ"
    "ec0HNvq.";

// Two stores: the Work mailbox, with a folder whose name holds an "@", same-named folders and a
// notes folder, and an archive.
const char kWorkStore[] = R"({
  "store": "Mailbox",
  "storeId": "work-store",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "entryId": "inbox",
     "folders": [{"name": "Projects", "itemType": "mail", "entryId": "projects-1"}]},
    {"name": "Inbox", "itemType": "mail", "entryId": "inbox-2",
     "folders": [{"name": "Old", "itemType": "mail", "entryId": "old"}]},
    {"name": "sales@example.org", "itemType": "contact", "entryId": "at-folder",
     "folders": [{"name": "Leads", "itemType": "contact", "entryId": "leads"}]},
    {"name": "Calendar", "itemType": "appointment", "entryId": "calendar"},
    {"name": "Notes", "itemType": "note", "entryId": "notes"}
  ]
})";
// Has an Inbox of its own beside those of the first store, so "Archive@Inbox" and "Mailbox@Inbox"
// differ in the store name alone.
const char kArchiveStore[] = R"({
  "store": "Archive",
  "storeId": "archive-store",
  "folders": [{"name": "Inbox", "itemType": "mail", "entryId": "archive-inbox"}]
})";

// Fixture for one logon at a time. SetUp writes two stores and two profiles, a test sets the
// profile in m_logon and calls LogOn, and TearDown checks that cursors and driver memory are
// balanced again.
class LogonE2E : public e2e::DriverSuite {
 protected:

  void SetUp() override {
    // A fatal failure here skips the test body, so no logon is tried on a driver that did not
    // initialise. TearDown still runs.
    ASSERT_EQ(0, X().SQLInitPhysicalDatabase(0));
    Write("work.json", kWorkStore);
    Write("archive.json", kArchiveStore);
    // Work is the default profile and lists both stores; Locked lists the archive alone and needs
    // a password. The store entries are bare file names, and the files lie beside profiles.ini.
    Write("profiles.ini", std::string("[Profiles]\nDefault=Work\n\n"
                                      "[Profile Work]\nStore1=work.json\nStore2=archive.json\n\n"
                                      "[Profile Locked]\nStore1=archive.json\nPassword=") +
                              kPasswordHash + "\n");
    testsupport::SetEnvironment("ZEDOVOVA_PROFILES", Path("profiles.ini"));
    testsupport::UnsetEnvironment("ZEDOVOVA_CLASSES");
    // Clears the padding and the bytes behind each string too, since the tests compare the whole
    // record with memcmp.
    std::memset(&m_logon, 0, sizeof m_logon);
    std::strcpy(m_logon.szProfile, "Work");
    // A non-zero pattern, so that a driver writing to this field, even a zero, shows up in the
    // comparison of the record.
    m_logon.nCleared = 0x01020304;
    // A marker: a test that finds it unchanged knows that the driver wrote no message.
    std::strcpy(m_szError, "untouched");
    // The driver is shared through a static pointer, so its counts may include earlier tests.
    // TearDown compares only the growth since here.
    m_nShown = Control(control::kCursorsShown);
    m_nRestored = Control(control::kCursorsRestored);
  }
  // The order matters: cursors are compared while the driver is still initialised, and allocations
  // are counted only after termination has had its chance to free them.
  void TearDown() override {
    // Release builds have no test control; their counts all read -1 and compare equal.
    EXPECT_EQ(Control(control::kCursorsShown) - m_nShown,
              Control(control::kCursorsRestored) - m_nRestored)
        << "a wait cursor was not put back";
    EXPECT_EQ(0, X().SQLTermPhysicalDatabase(0));
    // Without test control the count would read -1 and fail the comparison with 0.
    if (s_pDriver->HasTestControl()) {
      EXPECT_EQ(0, Control(control::kLiveEngineAllocations)) << "driver memory not given back";
    }
    testsupport::UnsetEnvironment("ZEDOVOVA_PROFILES");
    testsupport::UnsetEnvironment("ZEDOVOVA_CLASSES");
  }

  const host::Exports& X() { return s_pDriver->Calls(); }
  std::int32_t Control(std::int32_t nOperation) { return s_pDriver->TestControl(nOperation, 0); }
  std::string Path(const std::string& name) { return m_fixtures.Path() + "/" + name; }
  // Replaces a file that exists already. The temporary stream closes at the end of the statement,
  // so the text is on disk before the driver reads it.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name)) << text;
  }

  // Changes the location in m_logon but keeps its profile, which a test sets beforehand. The
  // message buffer is not reset here, so tests that loop do that themselves.
  zv::Result LogOn(std::uint16_t nMode, const char* szLocation, const char* szPassword = "") {
    std::strcpy(m_logon.szLocation, szLocation);
    zv::ExtendableOptions options{};
    options.nSize = 8;
    options.nLogonMode = nMode;
    // Starts as a non-null dummy, so a test that finds nullptr after a failure knows that the
    // driver cleared the handle.
    m_hConnection = reinterpret_cast<host::H>(0x1);
    return X().SQLLogOnSQLServerWithExtendableOptions(&m_logon, &m_hConnection, szPassword, 0,
                                                      &options, m_szError);
  }
  testsupport::TempDir m_fixtures;
  zv::LogonRecord m_logon;
  host::H m_hConnection = nullptr;
  char m_szError[255];
  std::int32_t m_nShown = 0, m_nRestored = 0;
};

TEST_F(LogonE2E, StoredLocationsResolveAndLeaveTheRecordAlone) {
  const char* const kLocations[] = {
      "Mailbox",  // a store's root
      "Mailbox@Inbox",
      "Mailbox@Inbox@Old",          // in the second of two same-named folders
      "Mailbox@sales@example.org",  // a folder whose name holds an "@"
      "Mailbox@sales@example.org@Leads",
      "Mailbox@Notes",  // any item type resolves; opening is another matter
      "Archive@Inbox",
  };
  for (const char* szLocation : kLocations) {
    SCOPED_TRACE(szLocation);
    std::strcpy(m_logon.szLocation, szLocation);
    // The location is copied in before this snapshot because LogOn copies it again. The second
    // copy writes the same bytes, so any difference found later is the driver's doing.
    zv::LogonRecord before = m_logon;
    ASSERT_EQ(zv::kResultOk, LogOn(0, szLocation));
    ASSERT_NE(nullptr, m_hConnection);
    EXPECT_EQ(0, std::memcmp(&before, &m_logon, sizeof m_logon));
    EXPECT_STREQ("untouched", m_szError);
    EXPECT_EQ(0, X().SQLLogOffSQLServer(m_hConnection, 0));
  }
}

TEST_F(LogonE2E, UnresolvableLocationsGiveMessage3001) {
  const char* const kLocations[] = {"", "mailbox", "Mailbox@Inbox@Missing", "Nowhere@Inbox",
                                    "Mailbox@sales"};
  for (const char* szLocation : kLocations) {
    SCOPED_TRACE(szLocation);
    // The round before left the same message here; without the reset, a logon that writes nothing
    // would pass.
    std::strcpy(m_szError, "untouched");
    EXPECT_EQ(zv::kResultMessage, LogOn(0, szLocation));
    EXPECT_STREQ(kNotFoundText, m_szError);
    EXPECT_EQ(nullptr, m_hConnection);
  }
}

struct ProfileCase {
  const char* szProfile;
  const char* szPassword;
  const char* szLocation;
  zv::Result nResult;
};

TEST_F(LogonE2E, TheProfileDecidesTheOutlookLogon) {
  const ProfileCase kCases[] = {
      {"Work", "", "Mailbox@Inbox", zv::kResultOk},
      {"Work", "", "Archive@Inbox", zv::kResultOk},  // the profile's second store
      {"Nobody", "", "Mailbox@Inbox", zv::kResultLogonFailed},
      {"", "", "Mailbox@Calendar", zv::kResultOk},  // the default profile
  };
  for (const ProfileCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "'" << c.szProfile << "' / " << c.szLocation);
    std::strcpy(m_logon.szProfile, c.szProfile);
    std::strcpy(m_szError, "untouched");
    // Mode 0: Outlook may not show a profile dialog, whatever the profile.
    EXPECT_EQ(c.nResult, LogOn(0, c.szLocation, c.szPassword));
    if (c.nResult == zv::kResultOk) {
      EXPECT_EQ(0, X().SQLLogOffSQLServer(m_hConnection, 0));
    } else {
      // The text below names "Nobody", the one refused profile of the table. Another failing row
      // would need its own expected text.
      EXPECT_EQ(nullptr, m_hConnection);
      // Outlook's reason comes with the result.
      EXPECT_NE(std::strstr(m_szError, "no profile is named \"Nobody\""), nullptr) << m_szError;
    }
  }
}

TEST_F(LogonE2E, ThePasswordOfAProtectedProfileIsChecked) {
#if defined(_WIN32)
  // Windows has no crypt(3): the stand-in refuses such a profile with that message.
  GTEST_SKIP() << "password-protected profiles need the POSIX stand-in";
#endif
  // All rows use the archive, the only store Locked lists, so the password alone decides the
  // result. A missing password gives the same text as a wrong one.
  const ProfileCase kCases[] = {
      {"Locked", "right-password", "Archive@Inbox", zv::kResultOk},
      {"Locked", "wrong-password", "Archive@Inbox", zv::kResultLogonFailed},
      {"Locked", "", "Archive@Inbox", zv::kResultLogonFailed},
  };
  for (const ProfileCase& c : kCases) {
    SCOPED_TRACE(c.szPassword);
    std::strcpy(m_logon.szProfile, c.szProfile);
    std::strcpy(m_szError, "untouched");
    EXPECT_EQ(c.nResult, LogOn(0, c.szLocation, c.szPassword));
    if (c.nResult == zv::kResultOk) {
      EXPECT_EQ(0, X().SQLLogOffSQLServer(m_hConnection, 0));
    } else {
      EXPECT_EQ(nullptr, m_hConnection);
      EXPECT_STREQ("Stand-in: the password for profile \"Locked\" is wrong", m_szError);
    }
  }
}

TEST_F(LogonE2E, OutlookThatCannotBeCreatedGivesMessage3000) {
  // Profile and location are good ones, so only the class can make the logon fail. Messages 3000
  // and 3001 share the result kResultMessage; the text tells them apart.
  testsupport::ScopedUncreatableClass outlook(m_fixtures.Path(), "Outlook.Application");
  EXPECT_EQ(zv::kResultMessage, LogOn(0, "Mailbox@Inbox"));
  EXPECT_STREQ(kNotInstalledText, m_szError);
  EXPECT_EQ(nullptr, m_hConnection);
}

TEST_F(LogonE2E, ABrokenStoreFileFailsTheOutlookLogon) {
  // Cuts the JSON off inside the folder list. The result is a failed logon, not message 3001,
  // although the profile's other store is intact.
  Write("work.json", "{\"store\": \"Mailbox\", \"folders\": [");
  EXPECT_EQ(zv::kResultLogonFailed, LogOn(0, "Mailbox@Inbox"));
  EXPECT_EQ(nullptr, m_hConnection);
}

TEST_F(LogonE2E, ModeThreeIsRejectedBeforeAnythingHappens) {
  const std::int32_t nShown = Control(control::kCursorsShown);
  zv::ExtendableOptions options{};
  options.nSize = 8;
  options.nLogonMode = 3;
  // Other failed logons set the handle to null; this one must leave it as it was, so the test
  // passes a recognisable value instead of using LogOn.
  host::H hOld = reinterpret_cast<host::H>(0x1234);
  host::H h = hOld;
  EXPECT_EQ(zv::kResultBadArgument,
            X().SQLLogOnSQLServerWithExtendableOptions(&m_logon, &h, "", 0, &options, m_szError));
  EXPECT_EQ(hOld, h);
  EXPECT_EQ(nShown, Control(control::kCursorsShown));
  EXPECT_STREQ("untouched", m_szError);
}

TEST_F(LogonE2E, Ver16AndThePrivateInfoLogon) {
  std::strcpy(m_logon.szLocation, "Mailbox@Inbox");
  host::H h = nullptr;
  ASSERT_EQ(zv::kResultOk, X().SQLLogOnSQLServerVer16(&m_logon, &h, "", 1, m_szError));
  EXPECT_EQ(0, X().SQLLogOffSQLServer(h, 0));
  EXPECT_EQ(zv::kResultNotSupported, X().SQLLogOnSQLServerWithPrivateInfo(0, 0, 0, 0));
  // Logging off a null handle succeeds and does nothing the test could notice.
  EXPECT_EQ(0, X().SQLLogOffSQLServer(nullptr, 0));
}

TEST_F(LogonE2E, AFolderDialogThatCannotBeShownCountsAsCancelled) {
#if defined(_WIN32)
  // The suites run under Wine without a display (cmake/wine-run.sh), where no window can be
  // made, so the dialog fails to come up just as it does without a terminal on POSIX.
  std::strcpy(m_logon.szLocation, "Mailbox@Inbox");
  // The location is one that resolves in mode 0, so the failure comes from the dialog. Unlike a
  // refused profile, it leaves the message buffer alone.
  zv::ExtendableOptions options{};
  options.nSize = 8;
  options.nLogonMode = 2;
  host::H h = nullptr;
  zv::LogonRecord before = m_logon;
  EXPECT_EQ(zv::kResultLogonFailed,
            X().SQLLogOnSQLServerWithExtendableOptions(&m_logon, &h, "", 0, &options, m_szError));
  EXPECT_EQ(nullptr, h);
  EXPECT_STREQ("untouched", m_szError);
  EXPECT_EQ(0, std::memcmp(&before, &m_logon, sizeof m_logon));
#else
  // Without a controlling terminal the POSIX dialog cannot come up. The logon runs in a child
  // that has none (setsid), so the test never waits on a terminal that happens to be there.
  std::strcpy(m_logon.szLocation, "Mailbox@Inbox");
  // The child works on copies of the record, the buffer and the driver's counts, so the parent
  // learns the outcome from the exit status alone.
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    zv::ExtendableOptions options{};
    options.nSize = 8;
    options.nLogonMode = 2;
    host::H h = nullptr;
    zv::LogonRecord before = m_logon;
    zv::Result nResult =
        X().SQLLogOnSQLServerWithExtendableOptions(&m_logon, &h, "", 0, &options, m_szError);
    // Checks are folded into one flag because gtest failures recorded in the child would be lost.
    // Status 100 means that something was changed; otherwise the status is the logon's result.
    // Leaving through _exit keeps the child from returning into the test runner or flushing output
    // buffers copied from the parent.
    bool bUntouched = h == nullptr && std::strcmp(m_szError, "untouched") == 0 &&
                      std::memcmp(&before, &m_logon, sizeof m_logon) == 0;
    ::_exit(bUntouched ? static_cast<int>(nResult) : 100);
  }
  int nStatus = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &nStatus, 0));
  // A child ended by a signal has no exit status to read, so this must hold before the next check.
  ASSERT_TRUE(WIFEXITED(nStatus));
  EXPECT_EQ(zv::kResultLogonFailed, WEXITSTATUS(nStatus));
#endif
}

}  // namespace
