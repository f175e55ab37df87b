// tests/e2e/pst_e2e_test.cpp: real Outlook files through the built module and the stand-in, as
// an engine reads them: every folder of the corpus PST and OST files to the end, categories,
// a weekly series, passwords, damaged files, MSG folders, and the files left unchanged.
#include <gtest/gtest.h>

// PST, OST and MSG stores exist where libpff and libgsf do: in the POSIX builds of the stand-in.
#if !defined(_WIN32)

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/support/corpus.h"
#include "tests/support/temp_dir.h"

namespace {

// A macro, not a function, because GTEST_SKIP returns from the function it stands in, and that has
// to be the test body.
#define SKIP_WITHOUT_CORPUS()                                           \
  if (!testsupport::CorpusPresent()) {                                  \
    GTEST_SKIP() << "the corpus is not at " << testsupport::CorpusDir() \
                 << " (set ZEDOVOVA_CORPUS_DIR)";                       \
  }

// Names are relative to the corpus directory and start with their kind, as in "pst/..." or
// "msg/...".
std::string Corpus(const std::string& strName) { return testsupport::CorpusDir() + "/" + strName; }

// Fixture for reading whole tables. A test names its stores with Profile, gets a table from Open
// and runs it through ReadAll. TearDown then closes everything, removes what was made and checks
// that the watched files are as they were.
class PstE2E : public e2e::DriverSuite {
 protected:
  // Values inherited from the shell or left by an earlier test are dropped, since a store list in
  // the environment can stand in for a profiles file.
  void SetUp() override {
    ASSERT_EQ(0, s_pDriver->Calls().SQLInitPhysicalDatabase(0));
    ::unsetenv("ZEDOVOVA_STORES");
    ::unsetenv("ZEDOVOVA_CLASSES");
  }
  // Tables are opened from the connection and the connection from the driver, so they are released
  // in that order before the driver terminates.
  void TearDown() override {
    m_tables.clear();
    m_connection.reset();
    s_pDriver->Calls().SQLTermPhysicalDatabase(0);
    ::unsetenv("ZEDOVOVA_PROFILES");
    ::unsetenv("ZEDOVOVA_STORES");
    // Files go before directories, because rmdir removes empty directories only. For a linked MSG
    // file, unlink removes the link and not the corpus file.
    for (const auto& s : m_files) ::unlink(s.c_str());
    // Backwards, because a store's directory is entered before the folders inside it.
    for (auto it = m_dirs.rbegin(); it != m_dirs.rend(); ++it) ::rmdir(it->c_str());
    // Compared only now, after logoff and termination, so that a write made while closing is
    // caught too.
    for (const auto& watched : m_watched) {
      EXPECT_TRUE(testsupport::StateOf(watched.first) == watched.second)
          << watched.first << " changed";
    }
  }
  // A profile "Main" of the given stores; each store file is watched for changes.
  void Profile(const std::vector<std::string>& stores) {
    // Stores are numbered from 1 in the order given: two paths become the lines Store1= and
    // Store2=. Each call writes the file anew and so replaces the profile before it.
    std::string text = "[Profiles]\nDefault=Main\n\n[Profile Main]\n";
    for (std::size_t i = 0; i < stores.size(); ++i) {
      text += "Store" + std::to_string(i + 1) + "=" + stores[i] + "\n";
      struct stat info {};
      // Only regular files are watched; a store that is a directory is skipped, and a test watches
      // its files itself if it needs to. emplace keeps the first state when a file is named again,
      // so the check covers the whole test and not just the last logon.
      if (::stat(stores[i].c_str(), &info) == 0 && S_ISREG(info.st_mode))
        m_watched.emplace(stores[i], testsupport::StateOf(stores[i]));
    }
    const std::string strProfiles = m_dir.Path() + "/profiles.ini";
    std::ofstream(strProfiles) << text;
    // A test that calls Profile in a loop enters this path several times. The later unlinks then
    // find nothing, and their result is ignored.
    m_files.push_back(strProfiles);
    ::setenv("ZEDOVOVA_PROFILES", strProfiles.c_str(), 1);
  }
  // Checks nothing itself, so tests can use it for logons that should fail. The outcome is in `r`
  // and `error`, and the connection is null unless the logon succeeded.
  std::unique_ptr<host::Connection> TryLogOn(const std::string& location, const std::string& type,
                                             const std::string& password, zv::Result& r,
                                             std::string& error) {
    host::Connection::Options options;
    options.strProfile = "Main";
    options.strLocation = location;
    options.strItemType = type;
    options.strPassword = password;
    return host::Connection::LogOn(*s_pDriver, options, r, error);
  }
  // The returned table belongs to m_tables and lives until the next Open or TearDown, so a pointer
  // from an earlier call must not be used after this one. Null means that a failure has been
  // recorded already; callers stop on it with ASSERT_NE.
  host::Table* Open(const std::string& location, const std::string& type,
                    const std::string& password = {}) {
    // The old tables must go before the assignment below replaces the connection they were opened
    // from.
    m_tables.clear();
    zv::Result r = 0;
    std::string error;
    // The new logon is complete before the old connection is released, so the two exist side by
    // side for a moment.
    m_connection = TryLogOn(location, type, password, r, error);
    // EXPECT and an explicit return, because the ASSERT macros work only in functions that return
    // void.
    EXPECT_EQ(r, zv::kResultOk) << location << ": " << error;
    if (m_connection == nullptr) return nullptr;
    auto table = host::Table::Open(*m_connection, "table", r, error);
    EXPECT_EQ(r, zv::kResultOk) << location << ": " << error;
    if (table == nullptr) return nullptr;
    m_tables.push_back(std::move(table));
    return m_tables.back().get();
  }
  // What one pass over a table gave. Records can outnumber items, since a selected list field
  // yields a record for each of its elements.
  struct CReadResult {
    int nRecords = 0;
    std::uint32_t nSkipped = 0;
    std::string strError;  // of the read that failed, which ends the reading
  };
  // Reads `table` to its end (or its first failing read) with `fields` selected in value form
  // and `keys` in key form.
  CReadResult ReadAll(host::Table& table, const std::vector<std::string>& fields,
                      std::vector<std::vector<host::Value>>* pRecords = nullptr,
                      const std::vector<std::string>& keys = {}) {
    // Turns field names into the table's field numbers. An unknown name fails the test, but its
    // number is still added, so positions keep matching the names.
    auto numbersOf = [&](const std::vector<std::string>& names) {
      std::vector<int> numbers;
      for (const auto& name : names) {
        numbers.push_back(table.FindField(name));
        EXPECT_GE(numbers.back(), 0) << name;
      }
      return numbers;
    };
    // The order of `fields` sets the order of the values in each record: r[0] belongs to the first
    // name. Fields selected as keys are not copied; a test fetches them from the table.
    const std::vector<int> numbers = numbersOf(fields);
    EXPECT_EQ(table.Select(numbers, numbersOf(keys), -1), zv::kResultOk);
    CReadResult result;
    // A bound in place of an endless loop: should the table never report its end, reading stops
    // after 100000 calls and the count checks fail.
    for (int nGuard = 0; nGuard < 100000; ++nGuard) {
      bool bRead = false;
      std::uint32_t n = 0;
      std::string error;
      if (table.Read(bRead, n, error) != zv::kResultOk) {
        // An error without text gets a placeholder, because callers take an empty strError to mean
        // that no read failed.
        result.strError = error.empty() ? "(no text)" : error;
        break;
      }
      // Added before the test for the end, because the call that finds no further record may still
      // have passed damaged items. A folder holding one broken file gives 0 records and 1 skipped
      // that way.
      result.nSkipped += n;
      if (!bRead) break;
      ++result.nRecords;
      if (pRecords != nullptr) {
        std::vector<host::Value> values;
        // ValueOf takes no record number and speaks for the current record, so the values are
        // copied before the next Read.
        for (int nField : numbers) values.push_back(table.ValueOf(nField));
        pRecords->push_back(std::move(values));
      }
    }
    return result;
  }
  // Every field of `table`: with `bLists` the multi-valued ones too, which expand the records.
  static std::vector<std::string> EveryField(const host::Table& table, bool bLists) {
    // One set serves all item types: a name that a table does not have simply never matches.
    static const std::set<std::string> kLists = {"Categories", "Children", "Task Company",
                                                 "Contacts"};
    std::vector<std::string> names;
    for (const host::FieldInfo& field : table.Fields())
      if (bLists || kLists.count(field.strName) == 0) names.push_back(field.strName);
    return names;
  }
  // Holds profiles.ini and the store directories some tests build. TearDown empties it of both.
  testsupport::TempDir m_dir;
  // Declared before m_tables, so that even without TearDown the tables would be destroyed first.
  std::unique_ptr<host::Connection> m_connection;
  std::vector<std::unique_ptr<host::Table>> m_tables;
  // Paths for TearDown to remove. In m_dirs a parent must come before its children.
  std::vector<std::string> m_files, m_dirs;
  // The state of each store file when a test first named it, keyed by path.
  std::map<std::string, testsupport::CFileState> m_watched;
};

// One folder opened as one item type. The same folder may appear under several types, as a contact
// folder read as Mail does.
struct CFolderCase {
  const char* pszFile;
  const char* pszPassword;
  const char* pszLocation;
  const char* pszType;
  int nRecords;
  std::uint32_t nSkipped;
};

// Every folder of the corpus files that holds items, and some that hold none, with the item
// counts their manifest gives (records read and damaged items skipped). Items of other kinds
// than their folder's (contacts kept in a mail folder, appointments and meeting requests among
// deleted mail, reports in an Inbox, posts) read with the members they lack as nulls.
const CFolderCase kFolders[] = {
    {"pst/aspose-java_Outlook.pst", "", "Outlook@Inbox", "Mail", 8, 0},
    {"pst/aspose-java_Outlook.pst", "", "Outlook@Inbox@SubInbox", "Mail", 0, 0},
    {"pst/aspose-java_Outlook.pst", "", "Outlook@Sent Items", "Mail", 6, 0},
    {"pst/aspose-java_Outlook.pst", "", "Outlook@Calendar", "Appointment", 1, 0},
    {"pst/aspose-java_Outlook.pst", "", "Outlook@Contacts", "Contact", 1, 0},
    {"pst/aspose-java_Outlook.pst", "", "Outlook@Journal", "Journal Entry", 0, 0},
    {"pst/aspose-java_Outlook.pst", "", "Outlook@Tasks", "Task", 0, 0},
    {"pst/aspose-java_Outlook.pst", "", "Outlook@Custom Folder 1", "Mail", 0, 0},
    {"pst/aspose-java_SampleContacts.pst", "", "Personal folders@Contacts", "Mail", 6, 0},
    {"pst/aspose-net_SampleOstFile.ost", "", "aspose-net_SampleOstFile@Inbox", "Mail", 12, 0},
    {"pst/aspose-net_SampleOstFile.ost", "", "aspose-net_SampleOstFile@Deleted Items", "Mail", 10,
     0},
    {"pst/aspose-net_SampleOstFile.ost", "", "aspose-net_SampleOstFile@Deleted Items",
     "Appointment", 10, 0},
    {"pst/aspose-net_SampleOstFile.ost", "", "aspose-net_SampleOstFile@Sync Issues", "Mail", 9, 0},
    {"pst/aspose-net_SampleOstFile.ost", "", "aspose-net_SampleOstFile@Inbox@sub1", "Mail", 25, 0},
    {"pst/aspose-net_SampleOstFile.ost", "", "aspose-net_SampleOstFile@Inbox@sub2", "Mail", 29, 0},
    {"pst/aspose-net_SampleOstFile.ost", "", "aspose-net_SampleOstFile@Sent Items", "Mail", 6, 0},
    {"pst/aspose-net_SampleOstFile.ost", "", "aspose-net_SampleOstFile@Calendar", "Appointment", 1,
     0},
    {"pst/aspose-net_Test_part1.pst", "", "Personal folders@Sent Items", "Mail", 31, 0},
    {"pst/aspose-net_Test_part1.pst", "", "Personal folders@Calendar", "Appointment", 9, 0},
    {"pst/aspose-net_Test_part1.pst", "", "Personal folders@Contacts", "Contact", 9, 12},
    {"pst/aspose-net_Test_part1.pst", "", "Personal folders@Contacts", "Mail", 9, 12},
    {"pst/aspose-java_MapiNoteToPST_out.pst", "", "Personal folders@Notes", "Mail", 3, 0},
    {"pst/go-pst_32-bit.pst", "", "Personal Folders@Calendar", "Appointment", 1, 0},
    {"pst/go-pst_support.pst", "", "support@Drafts", "Mail", 6, 0},
    {"pst/go-pst_support.pst", "", "support@Sent Messages", "Mail", 11, 0},
    {"pst/go-pst_support.pst", "", "support@Attività", "Task", 0, 0},
    {"pst/go-pst_support.pst", "", "support@Calendario", "Appointment", 0, 0},
    {"pst/go-pst_support.pst", "", "support@Contatti", "Contact", 0, 0},
    {"pst/go-pst_support.pst", "", "support@Journal", "Journal Entry", 0, 0},
    {"pst/go-pst_test-from-aspose.ost", "", "Personal folders@myInbox", "Mail", 18, 0},
    {"pst/go-pst_test-from-aspose.ost", "", "Personal folders@myInbox", "Contact", 18, 0},
    {"pst/java-libpst_dist-list.pst", "", "Personal Folders@Calendar", "Appointment", 1, 0},
    {"pst/java-libpst_dist-list.pst", "", "Personal Folders@Contacts", "Contact", 2, 0},
    {"pst/libyal-testdata_outlook.pst", "", "Personal Folders@Inbox", "Mail", 1, 0},
    {"pst/libyal-testdata_outlook.pst", "", "Personal Folders@Recovered_Group2", "Mail", 1, 0},
    {"pst/outlook-pst-rs_Empty.pst", "", "Empty@Deleted Items", "Mail", 0, 0},
    {"pst/pstsdk_sample1.pst", "", "sample1@Sample1", "Mail", 1, 0},
    {"pst/pstsdk_submessage.pst", "", "submessage@submessage", "Mail", 1, 0},
    {"pst/pstsdk_test_ansi.pst", "test", "Personal Folders@Folder", "Mail", 1, 0},
    {"pst/pstsdk_test_unicode.pst", "test", "Personal Folders@Folder", "Mail", 1, 0},
    {"pst/pstsdk_test_unicode.pst", "test", "Personal Folders", "Mail", 1, 0},
    {"pst/tghanem-PST_user1@test.lab.pst", "user1", "user1@test.lab@FolderWithSampleMessages",
     "Mail", 2, 0},
    {"pst/tghanem-PST_user1@test.lab.pst", "user1",
     "user1@test.lab@FolderWithTwoSubFolders@SubFolder1", "Mail", 0, 0},
    {"pst/tika_testPST_variousBodyTypes.pst", "", "Outlook Data File@Inbox@tmp", "Mail", 4, 0},
    {"pst/tika_testPST.pst", "", "hong-thai.nguyen", "Mail", 7, 0},
    {"pst/tghanem-PST_user1@test.lab.pst", "user1", "user1@test.lab@FolderWithSingleMessage",
     "Mail", 1, 0},
    {"pst/tghanem-PST_user1@test.lab.pst", "user1", "user1@test.lab@FolderWithSingleUnreadMessage",
     "Mail", 1, 0},
    {"pst/tghanem-PST_user1@test.lab.pst", "user1",
     "user1@test.lab@FolderWithMessagesWithAttachments", "Mail", 2, 0},
    {"pst/aspose-java_SampleContacts.pst", "", "Personal folders@Contacts", "Contact", 6, 0},
};

// Each row is opened and read twice, first with Subject alone for exact counts, then with every
// field of the table.
TEST_F(PstE2E, EveryCorpusFolderOpensAsItsTableAndReadsToTheEnd) {
  SKIP_WITHOUT_CORPUS();
  for (const CFolderCase& c : kFolders) {
    SCOPED_TRACE(std::string(c.pszFile) + " " + c.pszLocation);
    Profile({Corpus(c.pszFile)});
    host::Table* pTable = Open(c.pszLocation, c.pszType, c.pszPassword);
    ASSERT_NE(pTable, nullptr);
    const CReadResult result = ReadAll(*pTable, {"Subject"});
    EXPECT_EQ(result.nRecords, c.nRecords);
    EXPECT_EQ(result.nSkipped, c.nSkipped);
    EXPECT_EQ(result.strError, "");
    // Every field, the lists expanded: items of other kinds lack some members of the table's.
    pTable = Open(c.pszLocation, c.pszType, c.pszPassword);
    ASSERT_NE(pTable, nullptr);
    const CReadResult every = ReadAll(*pTable, EveryField(*pTable, true));
    // At least as many, because lists repeat an item once per element: the one mail of
    // pstsdk_sample1.pst becomes two records through its two categories. The skipped count stays
    // exact, as a damaged item is counted once whatever is selected.
    EXPECT_GE(every.nRecords, c.nRecords);
    EXPECT_EQ(every.nSkipped, c.nSkipped);
    EXPECT_EQ(every.strError, "");
  }
}

TEST_F(PstE2E, ADamagedItemIsSkippedAndCountedInEveryTableWhateverIsSelected) {
  SKIP_WITHOUT_CORPUS();
  // Test_part1's contacts 10 to 21 cannot be decoded by libpff: Items cannot hand them out. The
  // contact table opens without them (its field list reads every item's user properties), and
  // every read skips and counts them, with lists or key fields alone selected too.
  Profile({Corpus("pst/aspose-net_Test_part1.pst")});
  // `values` are read in value form and `keys` in key form. Rows with empty `values` make sure
  // that skipping does not depend on a value being fetched.
  struct {
    const char* pszType;
    std::vector<std::string> values, keys;
  } cases[] = {
      {"Mail", {"Subject"}, {}},      {"Mail", {"Subject", "Categories"}, {}},
      {"Mail", {}, {"Subject"}},      {"Contact", {"Full Name", "Categories", "Children"}, {}},
      {"Contact", {}, {"Full Name"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pszType) + " " + std::to_string(c.values.size()));
    host::Table* pTable = Open("Personal folders@Contacts", c.pszType);
    ASSERT_NE(pTable, nullptr);
    const CReadResult result = ReadAll(*pTable, c.values, nullptr, c.keys);
    // Of the 21 contacts the first 9 can be read and the other 12 cannot. The 9 holds with lists
    // selected too, so none of these contacts adds a record through them.
    EXPECT_EQ(result.nRecords, 9);
    EXPECT_EQ(result.nSkipped, 12u);
    EXPECT_EQ(result.strError, "");
  }
}

TEST_F(PstE2E, ADamagedMsgFileIsSkippedAndCountedAndLeavesTheOpenAlone) {
  // Two files that are no MSG files, in a mail folder and in a contact folder: each folder
  // opens as its table and reads to its end, the damaged item skipped and counted, lists
  // selected or not.
  const std::string strStore = m_dir.Path() + "/Damaged";
  m_dirs.push_back(strStore);
  ::mkdir(strStore.c_str(), 0700);
  for (const char* pszFolder : {"Inbox", "Contacts"}) {
    const std::string strDir = strStore + "/" + pszFolder;
    ::mkdir(strDir.c_str(), 0700);
    m_dirs.push_back(strDir);
    // The .folder file holds the folder's class. It is needed here because the only item in the
    // folder cannot be read.
    std::ofstream(strDir + "/.folder")
        << (std::string(pszFolder) == "Inbox" ? "IPF.Note\n" : "IPF.Contact\n");
    std::ofstream(strDir + "/broken.msg") << "not an OLE compound file";
    m_files.push_back(strDir + "/.folder");
    m_files.push_back(strDir + "/broken.msg");
  }
  // Called once the folders are complete. The store is a directory, so Profile does not watch it.
  Profile({strStore});
  struct {
    const char* pszLocation;
    const char* pszType;
    std::vector<std::string> values;
  } cases[] = {
      {"Damaged@Inbox", "Mail", {"Subject"}},
      {"Damaged@Inbox", "Mail", {"Subject", "Categories"}},
      {"Damaged@Contacts", "Contact", {"Full Name"}},
      {"Damaged@Contacts", "Contact", {"Categories", "Children"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pszLocation) + " " + std::to_string(c.values.size()));
    host::Table* pTable = Open(c.pszLocation, c.pszType);
    ASSERT_NE(pTable, nullptr);
    const CReadResult result = ReadAll(*pTable, c.values);
    // No record comes back, so the single skipped item is reported by the very read that finds the
    // end.
    EXPECT_EQ(result.nRecords, 0);
    EXPECT_EQ(result.nSkipped, 1u);
    EXPECT_EQ(result.strError, "");
  }
}

TEST_F(PstE2E, ItemsOfOtherKindsReadTheMembersTheyHaveAndNullsForTheRest) {
  SKIP_WITHOUT_CORPUS();
  // The OST's Deleted Items hold a mail, four appointments and five meeting requests; its Inbox
  // mail, a meeting request and a delivery report.
  Profile({Corpus("pst/aspose-net_SampleOstFile.ost")});
  host::Table* pTable = Open("aspose-net_SampleOstFile@Deleted Items", "Mail");
  ASSERT_NE(pTable, nullptr);
  std::vector<std::vector<host::Value>> records;
  const CReadResult result = ReadAll(
      *pTable,
      {"Message Class", "Subject", "Alternate Recipient Allowed", "From", "Have Replies Sent To"},
      &records);
  EXPECT_EQ(result.strError, "");
  std::map<std::string, int> classes;
  for (const auto& r : records) {
    const std::string& strClass = r[0].strText;
    // Drops the last part of the class: "IPM.Note" and "IPM.Appointment" both count under "IPM",
    // and every kind of meeting request under "IPM.Schedule.Meeting". One mail and four
    // appointments give 5 for "IPM".
    ++classes[strClass.substr(0, strClass.rfind('.'))];
    EXPECT_NE(r[1].nKind, host::Value::Kind::Null) << "every item has a Subject";
    const bool bMail = strClass == "IPM.Note";
    // rfind with position 0 looks at the start of the string only, so this asks whether the class
    // begins with the prefix.
    const bool bMeeting = strClass.rfind("IPM.Schedule.Meeting.", 0) == 0;
    SCOPED_TRACE(strClass + " " + r[1].strText);
    // AlternateRecipientAllowed and ReplyRecipientNames are MailItem's alone; meeting items
    // have a SenderName too.
    EXPECT_EQ(r[2].nKind == host::Value::Kind::Null, !bMail);
    // Comparing two truth values checks both directions: From must be null for the appointments
    // and must not be null for mail and meeting requests.
    EXPECT_EQ(r[3].nKind == host::Value::Kind::Null, !bMail && !bMeeting);
    EXPECT_EQ(r[4].nKind == host::Value::Kind::Null, !bMail);
  }
  EXPECT_EQ(classes["IPM"], 5) << "IPM.Note and the four IPM.Appointment";
  EXPECT_EQ(classes["IPM.Schedule.Meeting"], 5);

  pTable = Open("aspose-net_SampleOstFile@Inbox", "Mail");
  ASSERT_NE(pTable, nullptr);
  // ReadAll appends to the vector, so the records of the first folder have to go.
  records.clear();
  ReadAll(*pTable, {"Message Class", "Subject", "Sent On Date", "Conversation Topic"}, &records);
  int nReports = 0;
  for (const auto& r : records) {
    // Only the delivery report is checked in this folder; the other items are passed over.
    if (r[0].strText.rfind("REPORT.", 0) != 0) continue;
    ++nReports;
    EXPECT_EQ(r[2].nKind, host::Value::Kind::Null) << "a report has no SentOn";
    EXPECT_NE(r[3].nKind, host::Value::Kind::Null) << "but a conversation topic";
  }
  // Also proves that the loop did check a report: with none found, it would have passed without
  // testing anything.
  EXPECT_EQ(nReports, 1);
}

TEST_F(PstE2E, ADistributionListInAContactFolderHasNoContactMembers) {
  SKIP_WITHOUT_CORPUS();
  Profile({Corpus("pst/java-libpst_dist-list.pst")});
  host::Table* pTable = Open("Personal Folders@Contacts", "Contact");
  ASSERT_NE(pTable, nullptr);
  std::vector<std::vector<host::Value>> records;
  ReadAll(*pTable, {"Message Class", "Subject", "Full Name", "E-mail"}, &records);
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    SCOPED_TRACE(r[0].strText);
    const bool bList = r[0].strText == "IPM.DistList";
    EXPECT_NE(r[1].nKind, host::Value::Kind::Null);
    // Null exactly when the item is the list: the ordinary contact must have both members, and the
    // distribution list neither.
    EXPECT_EQ(r[2].nKind == host::Value::Kind::Null, bList);
    EXPECT_EQ(r[3].nKind == host::Value::Kind::Null, bList);
  }
}

TEST_F(PstE2E, MailReadsItsSendersRecipientsTimesAndCategoriesPerElement) {
  SKIP_WITHOUT_CORPUS();
  Profile({Corpus("pst/pstsdk_sample1.pst")});
  host::Table* pTable = Open("sample1@Sample1", "Mail");
  ASSERT_NE(pTable, nullptr);
  std::vector<std::vector<host::Value>> records;
  ReadAll(*pTable, {"Subject", "From", "To", "Categories", "Received Date"}, &records);
  // The folder holds one mail with two categories. Its other fields repeat in both records, which
  // is why the loop expects equal values.
  ASSERT_EQ(records.size(), 2u) << "one record per category";
  for (const auto& r : records) {
    EXPECT_EQ(r[0].strText, "Here is a sample message");
    EXPECT_EQ(r[1].strText, "Terry Mahaffey");
    EXPECT_EQ(r[2].strText, "Terry Mahaffey");
    // Dates are day numbers. On the scale where 2457602 is 2016-08-02, the bound 2455000 lies 2602
    // days earlier, in June 2009, so an empty or zero date fails.
    EXPECT_GT(r[4].nInteger, 2455000) << "a real day number, 2010";
  }
  // The records follow the order of the categories in the mail, so the two are told apart by
  // position.
  EXPECT_EQ(records[0][3].strText, "Green Category");
  EXPECT_EQ(records[1][3].strText, "Blue Category");
}

TEST_F(PstE2E, TheWeeklySeriesReadsWeeklyWithItsMaskIntervalAndRange) {
  SKIP_WITHOUT_CORPUS();
  Profile({Corpus("pst/java-libpst_dist-list.pst")});
  host::Table* pTable = Open("Personal Folders@Calendar", "Appointment");
  ASSERT_NE(pTable, nullptr);
  std::vector<std::vector<host::Value>> records;
  ReadAll(*pTable,
          {"Subject", "Recurring", "Recurrence", "Day of week (Recurrence)", "Recurrence Interval",
           "No end date (Recurrences)", "Recurrence Occurrences", "Recurrence Range Start Date"},
          &records);
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records[0];
  EXPECT_EQ(r[0].strText, "Test appointment");
  EXPECT_EQ(r[1].nInteger, 1);
  EXPECT_EQ(r[2].strText, "Weekly");
  EXPECT_EQ(r[3].strText, "Tuesday");
  // The day mask reads as the name of the day. It agrees with the range start checked below, since
  // 2016-08-02 was a Tuesday.
  EXPECT_EQ(r[4].nInteger, 1);
  EXPECT_EQ(r[5].nInteger, 1);
  // The flag and the missing count belong together: with "No end date" set to 1, there is no
  // number of occurrences to give.
  EXPECT_EQ(r[6].nKind, host::Value::Kind::Null) << "a series without end has no count";
  EXPECT_EQ(r[7].nInteger, 2457602) << "2016-08-02";
}

TEST_F(PstE2E, RichTextOnlyMailReadsAsItsTextThroughTheMemoField) {
  SKIP_WITHOUT_CORPUS();
  // The OST's synchronisation logs carry Word's RTF and no other body; they were once
  // delivered empty.
  Profile({Corpus("pst/aspose-net_SampleOstFile.ost")});
  host::Table* pTable = Open("aspose-net_SampleOstFile@Sync Issues", "Mail");
  ASSERT_NE(pTable, nullptr);
  std::vector<std::vector<host::Value>> records;
  const CReadResult result = ReadAll(*pTable, {"Subject", "Message"}, &records);
  EXPECT_EQ(result.nRecords, 9);
  EXPECT_EQ(result.strError, "");
  for (const auto& r : records) {
    EXPECT_TRUE(r[1].bMemo);
    // Every one of the nine logs must give real text, so an empty body or a mere fragment fails,
    // with its subject in the message.
    EXPECT_GT(r[1].strText.size(), 40u) << r[0].strText << ": " << r[1].strText;
  }
  ASSERT_FALSE(records.empty());
  // The first log is checked word for word at its start, carriage returns included, which would
  // show RTF control words left in the text or lost line breaks.
  EXPECT_EQ(records[0][1].strText.rfind("16:37:46 Synchronizer Version 12.0.6550\r\n"
                                        "16:37:46 Synchronizing Mailbox 'Saqib Razzaq'\r\n",
                                        0),
            0u)
      << records[0][1].strText;
}

TEST_F(PstE2E, ASeriesWrittenInAnotherZoneReadsItsPatternTimesInTheLocalZone) {
  SKIP_WITHOUT_CORPUS();
  // The weekly series was written in Pacific time (Tuesdays 08:00 to 08:30 PDT, 15:00 UTC): its
  // pattern's start date and times read on the local clock, as its Start does.
  struct {
    // From 15:00 UTC in summer, Berlin is two hours ahead (17:00), Los Angeles seven behind
    // (08:00) and Tokyo nine ahead. Tokyo's 00:00 falls on the next day, so the conversion has to
    // move the date as well as the time.
    const char* pszZone;
    const char* pszStart;
    const char* pszEnd;
  } cases[] = {{"Europe/Berlin", "17:00:00", "17:30:00"},
               {"America/Los_Angeles", "08:00:00", "08:30:00"},
               {"Asia/Tokyo", "00:00:00", "00:30:00"}};
  Profile({Corpus("pst/java-libpst_dist-list.pst")});
  const char* pszOld = std::getenv("TZ");
  // A copy, because setenv may overwrite or free the text that getenv pointed to. The pointer is
  // kept only to tell a TZ that was not set from one set to an empty string.
  const std::string strOld = pszOld != nullptr ? pszOld : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszZone);
    ::setenv("TZ", c.pszZone, 1);
    ::tzset();
    // Opened anew for every zone and only after tzset, so logon, table and reads all work with the
    // same local clock.
    host::Table* pTable = Open("Personal Folders@Calendar", "Appointment");
    ASSERT_NE(pTable, nullptr);
    std::vector<std::vector<host::Value>> records;
    // The range's end time is null in the flat record of a series without end; its key form
    // holds the pattern's EndTime, packed.
    ReadAll(
        *pTable,
        {"Start Date", "Start Time", "Recurrence Range Start Date", "Recurrence Range Start Time"},
        &records, {"Recurrence Range End Time"});
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    EXPECT_EQ(r[1].strText, c.pszStart);
    // Compared with the Start Date of the same record and not with a fixed day, since the day
    // depends on the zone.
    EXPECT_EQ(r[2].nInteger, r[0].nInteger) << "the range starts on the day of the first start";
    EXPECT_EQ(r[3].strText, c.pszStart);
    // Asked from the table directly, because ReadAll collects value forms only. The table still
    // stands on the record it read last.
    const std::int64_t nEnd =
        pTable->KeyValueOf(pTable->FindField("Recurrence Range End Time")).nInteger;
    char szEnd[16];
    // The key packs the hour above bit 16, the minute in bits 8 to 15 and the second in the low 8
    // bits. 17:30:00 is 17 * 65536 + 30 * 256 = 1121792; shifting and masking give back 17, 30 and
    // 0.
    std::snprintf(szEnd, sizeof szEnd, "%02d:%02d:%02d", static_cast<int>(nEnd >> 16),
                  static_cast<int>((nEnd >> 8) & 0xFF), static_cast<int>(nEnd & 0xFF));
    EXPECT_STREQ(szEnd, c.pszEnd);
  }
  if (pszOld != nullptr) {
    ::setenv("TZ", strOld.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST_F(PstE2E, PasswordsAndDamagedFilesRefuseTheLogon) {
  // The driver reports a failed logon as such; the stand-in's text naming the file and the
  // fault is checked where the stand-in raises it (tests/standin/pst_store_test.cpp).
  SKIP_WITHOUT_CORPUS();
  struct {
    const char* pszFile;
    const char* pszPassword;
    const char* pszLocation;
    zv::Result nResult;
  } cases[] = {
      {"pst/aspose-net_AddingBulkMessagesWithImprovedPerformance.pst", "", "Personal Folders@Inbox",
       zv::kResultLogonFailed},
      {"pst/java-libpst_passworded.pst", "", "Personal Folders@Inbox", zv::kResultLogonFailed},
      {"pst/pstsdk_test_ansi.pst", "wrong", "Personal Folders@Folder", zv::kResultLogonFailed},
      {"pst/pstsdk_test_ansi.pst", "test", "Personal Folders@Folder", zv::kResultOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pszFile) + " " + c.pszPassword);
    Profile({Corpus(c.pszFile)});
    // TryLogOn and not Open, because Open would record a test failure for every refused logon.
    zv::Result r = 0;
    std::string error;
    auto connection = TryLogOn(c.pszLocation, "Mail", c.pszPassword, r, error);
    EXPECT_EQ(r, c.nResult) << error;
    // A connection must come with success and only with success, so a refused logon may not hand
    // one out.
    EXPECT_EQ(connection != nullptr, c.nResult == zv::kResultOk);
    // An empty password has to be left out: find reports an empty string at position 0 of any
    // text, and the check would fail.
    if (*c.pszPassword != '\0') {
      EXPECT_EQ(error.find(c.pszPassword), std::string::npos) << "the password is never shown";
    }
  }
}

TEST_F(PstE2E, StoresGivenThroughTheEnvironmentNeedNoProfilesFile) {
  SKIP_WITHOUT_CORPUS();
  // Paths are separated by a line break. The test logs on to the second one, so a driver that took
  // only the first would fail.
  const std::string strStores =
      Corpus("pst/pstsdk_sample1.pst") + "\n" + Corpus("pst/pstsdk_submessage.pst");
  // Watched by hand, since this test does not call Profile, which does it elsewhere.
  m_watched.emplace(Corpus("pst/pstsdk_sample1.pst"),
                    testsupport::StateOf(Corpus("pst/pstsdk_sample1.pst")));
  ::setenv("ZEDOVOVA_STORES", strStores.c_str(), 1);
  ::setenv("ZEDOVOVA_PROFILES", (m_dir.Path() + "/no-such-file.ini").c_str(), 1);
  // No profile name is set, and the profiles path above points to a file that does not exist, so
  // the store list alone must be enough.
  host::Connection::Options options;
  options.strLocation = "submessage@submessage";
  options.strItemType = "Mail";
  zv::Result r = 0;
  std::string error;
  m_connection = host::Connection::LogOn(*s_pDriver, options, r, error);
  ASSERT_EQ(r, zv::kResultOk) << error;
  auto table = host::Table::Open(*m_connection, "submessage", r, error);
  ASSERT_NE(table, nullptr) << error;
  // Handed to the fixture so that TearDown releases the table before the connection.
  m_tables.push_back(std::move(table));
  EXPECT_EQ(ReadAll(*m_tables.back(), {"Subject"}).nRecords, 1);
}

TEST_F(PstE2E, MsgFilesInFoldersReadWithTheirItemKinds) {
  SKIP_WITHOUT_CORPUS();
  const std::string strStore = m_dir.Path() + "/Dragged";
  // Builds one folder of the store from corpus files. It returns nothing, as ASSERT_EQ requires; a
  // failed assertion leaves only this lambda, not the test.
  auto folder = [&](const std::string& strName, const std::vector<std::string>& files,
                    const std::string& strClass) {
    const std::string strDir = strStore + "/" + strName;
    ::mkdir(strStore.c_str(), 0700);
    ::mkdir(strDir.c_str(), 0700);
    // The store directory is entered once, with the first folder, and so stands before all its
    // folders as TearDown needs.
    if (m_dirs.empty()) m_dirs.push_back(strStore);
    m_dirs.push_back(strDir);
    for (const auto& f : files) {
      // Linked and not copied, so the driver reads the corpus file itself. The state is therefore
      // taken from the corpus path and not from the link.
      ASSERT_EQ(::symlink(Corpus("msg/" + f).c_str(), (strDir + "/" + f).c_str()), 0);
      m_files.push_back(strDir + "/" + f);
      m_watched.emplace(Corpus("msg/" + f), testsupport::StateOf(Corpus("msg/" + f)));
    }
    // With an empty class no .folder file is written. The Contacts, Tasks and Mail folders are
    // built that way and must still open as their item types.
    if (!strClass.empty()) {
      std::ofstream(strDir + "/.folder") << strClass << "\n";
      m_files.push_back(strDir + "/.folder");
    }
  };
  folder("Calendar",
         {"aspose-java_Meeting_with_Recurring_Occurrences.msg", "poi_msgClassAppointment.msg"},
         "IPF.Appointment");
  folder("Contacts",
         {"poi_msgClassContact.msg", "ruby-msg_contact-unicode.msg",
          "aspose-java_Bertha_A._Buell.msg"},
         "");
  folder("Tasks", {"aspose-java_MapiTask.msg", "poi_msgClassTask.msg"}, "");
  folder("Notes", {"poi_msgClassStickyNote.msg"}, "IPF.StickyNote");
  folder("Mail", {"poi_keywords.msg", "ruby-msg_qwerty_2-with_custom_properties.msg"}, "");
  // Comes after the folders are built, so the store is complete at the first logon.
  Profile({strStore});

  {
    host::Table* pTable = Open("Dragged@Calendar", "Appointment");
    ASSERT_NE(pTable, nullptr);
    std::vector<std::vector<host::Value>> records;
    ReadAll(*pTable, {"Subject", "Recurring", "Recurrence", "Recurrence Interval"}, &records);
    // One series and one single appointment, in the order of the file names; the checks below go
    // by position.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][0].strText, "Meeting with Recurring Occurrences");
    EXPECT_EQ(records[0][1].nInteger, 1);
    EXPECT_EQ(records[0][2].strText, "Weekly");
    EXPECT_EQ(records[1][0].strText, "Quick brown fox");
    EXPECT_EQ(records[1][1].nInteger, 0);
  }
  {
    host::Table* pTable = Open("Dragged@Contacts", "Contact");
    ASSERT_NE(pTable, nullptr);
    const CReadResult result = ReadAll(*pTable, {"Full Name"});
    // None of the three files is damaged, and no list field is selected, so records and files
    // match one to one.
    EXPECT_EQ(result.nRecords, 3);
    EXPECT_EQ(result.nSkipped, 0u);
  }
  {
    host::Table* pTable = Open("Dragged@Tasks", "Task");
    ASSERT_NE(pTable, nullptr);
    std::vector<std::vector<host::Value>> records;
    ReadAll(*pTable, {"Subject"}, &records);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][0].strText, "To Do");
  }
  {
    host::Table* pTable = Open("Dragged@Mail", "Mail");
    ASSERT_NE(pTable, nullptr);
    std::vector<std::vector<host::Value>> records;
    ReadAll(*pTable, {"Subject", "Categories"}, &records);
    // Two mails give five records: one per category for the mail that has four, and a single one
    // for the mail with none, which must not vanish for lack of an element.
    EXPECT_EQ(records.size(), 5u) << "four categories, then the mail without any";
    // User properties become fields under their own name with " (User Defined)" added. A negative
    // number would mean that the table has no such field.
    const int nField = pTable->FindField("MY_NAMED_PROPERTY (User Defined)");
    EXPECT_GE(nField, 0) << "the public-strings property is a user field";
  }
}

}  // namespace

#endif  // !defined(_WIN32)
