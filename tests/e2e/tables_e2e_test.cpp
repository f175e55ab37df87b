// tests/e2e/tables_e2e_test.cpp: listing, opening, describing and reading Mail and Journal
// folders through the built module, the Outlook stand-in and fixture stores, as an engine does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "abi/test_control.h"
#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

namespace control = zv::test_control;

// A mailbox: an Inbox whose first three items cannot be read (their UserProperties collection
// raises) and whose last one neither; a Journal with categories; a folder with a long name.
const char kStore[] = R"({
  "store": "Personal Folders",
  "storeId": "pf",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "entryId": "inbox", "items": [
      {"Subject": "locked 1", "raise": ["UserProperties"]},
      {"Subject": "locked 2", "raise": ["UserProperties"]},
      {"Subject": "locked 3", "raise": ["UserProperties"]},
      {"Subject": "Quarterly figures", "Body": "Figures\tattached.", "Importance": 2,
       "RemoteStatus": 2, "Categories": ["Finance", "Urgent"], "Size": 2048,
       "ReceivedTime": {"date": "2000-01-01T12:34:56"}, "UnRead": true,
       "UserProperties": [
         {"Name": "Due", "Type": 5, "Value": {"date": "2001-02-03T04:05:06"}},
         {"Name": "Score", "Type": 3, "Value": 2.5},
         {"Name": "Done", "Type": 6, "Value": true},
         {"Name": "Owner", "Type": 1, "Value": "Ana"}]},
      {"Subject": "Party", "Body": "", "Importance": 0, "Categories": [],
       "ExpiryTime": {"date": "4501-01-01T00:00:00"},
       "UserProperties": [
         {"Name": "Owner", "Type": 1, "Value": "Ben"},
         {"Name": "Due", "Type": 5, "Value": {"date": "2002-03-04T05:06:07"}}]},
      {"Subject": "Quarterly figures", "Body": "Second copy", "Importance": 1,
       "UserProperties": [{"Name": "Owner", "Type": 6, "Value": false}]},
      {"Subject": "locked 4", "raise": ["UserProperties"]}
    ], "folders": [
      {"name": "Projects", "itemType": "mail", "entryId": "projects"}
    ]},
    {"name": "Journal", "itemType": "journal", "entryId": "journal", "items": [
      {"Subject": "Call", "Categories": ["A", "B", "C"], "Duration": 15},
      {"Subject": "Meeting", "Categories": []}
    ]}
  ]
})";

// Fixture that gives each test a freshly initialised driver, the store above behind a profile
// named Main, and helpers that go from logon to an open table. Connections and tables belong to
// the fixture, so a test holds references only. Tables are released before the connection they
// were opened on, both in TearDown and when a test opens a second one.
class TablesE2E : public e2e::DriverSuite {
 protected:
  // Runs before each test and pairs the driver's initialisation with the termination in TearDown.
  // The store and profile files must be in place before LogOn, since the logon finds the store
  // through them.
  void SetUp() override {
    ASSERT_EQ(0, s_pDriver->Calls().SQLInitPhysicalDatabase(0));
    std::string store = kStore;
    Write("pf.json", store);
    // The chain a logon follows: profile Main has its section "[Profile Main]", whose Store1 entry
    // names pf.json, the file written just before.
    Write("profiles.ini", "[Profiles]\nDefault=Main\n\n[Profile Main]\nStore1=pf.json\n");
    testsupport::SetEnvironment("ZEDOVOVA_PROFILES", m_dir.Path() + "/profiles.ini");
    // Clears any value left in the process environment, so the outcome doesn't depend on where the
    // suite runs.
    testsupport::UnsetEnvironment("ZEDOVOVA_CLASSES");
  }
  // The order matters: tables, then the connection, then the driver, and only then the checks.
  // Counting live allocations any earlier would include what the open tables and the connection
  // still hold.
  void TearDown() override {
    m_tables.clear();
    m_connection.reset();
    s_pDriver->Calls().SQLTermPhysicalDatabase(0);
    EXPECT_EQ(s_pDriver->TestControl(control::kLiveEngineAllocations, 0), 0);
    // Two entries are the files SetUp wrote; a third would be a temporary file that outlived its
    // data file.
    EXPECT_TRUE(m_dir.Entries().size() == 2) << "only the store and the profiles file remain";
  }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // driver reads a complete file.
    std::ofstream(m_dir.Path() + "/" + name) << text;
  }
  // Logs on with profile Main and stores the connection in the fixture. The reference it returns
  // ends with the next LogOn or Open, because both replace m_connection. Item type and location
  // are passed through unchecked, which lets tests log on with values that only a later open
  // refuses.
  host::Connection& LogOn(const std::string& location, const std::string& itemType) {
    host::Connection::Options options;
    options.strProfile = "Main";
    options.strLocation = location;
    options.strItemType = itemType;
    zv::Result r = 0;
    std::string error;
    m_connection = host::Connection::LogOn(*s_pDriver, options, r, error);
    EXPECT_EQ(r, zv::kResultOk) << error;
    return *m_connection;
  }
  // Logs on anew for each table, so a second call replaces the connection that an earlier table
  // was opened on; clear m_tables first. The returned reference survives growth of the vector,
  // because the vector holds pointers and the table itself doesn't move.
  host::Table& Open(const std::string& location, const std::string& itemType) {
    host::Connection& c = LogOn(location, itemType);
    zv::Result r = 0;
    std::string error;
    auto table = host::Table::Open(c, "table", r, error);
    EXPECT_EQ(r, zv::kResultOk) << error;
    m_tables.push_back(std::move(table));
    return *m_tables.back();
  }
  // Turns a field name into its index in Fields(), the number that Select, ValueOf and KeyValueOf
  // work with. A negative index means the name is absent, and the failure then prints that name.
  int Field(host::Table& table, const std::string& name) {
    int n = table.FindField(name);
    EXPECT_GE(n, 0) << name;
    return n;
  }
  testsupport::TempDir m_dir;
  // Declared before m_tables, so even plain member destruction, which runs in reverse order,
  // releases the tables first.
  std::unique_ptr<host::Connection> m_connection;
  std::vector<std::unique_ptr<host::Table>> m_tables;
};

// Patterns follow SQL LIKE: "%" stands for any run of characters and "_" for exactly one. They are
// compared without regard to case, so "proj%" and "_rojects" both match "Projects", and an empty
// pattern lists the name too. "inbox" matches only the parent level of the location, which is not
// the table name.
TEST_F(TablesE2E, TheTableNameIsTheLastLevelAndPatternsFilterIt) {
  host::Connection& c = LogOn("Personal Folders@Inbox@Projects", "Mail");
  struct {
    const char* pszPattern;
    bool bListed;
  } cases[] = {{"", true}, {"proj%", true}, {"%", true}, {"_rojects", true}, {"inbox", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.pszPattern);
    // Starts at a value other than success, so a call that forgets to set the result fails the
    // check.
    zv::Result r = -1;
    auto name = c.TableName(k.pszPattern, r);
    EXPECT_EQ(r, zv::kResultOk);
    // A pattern that filters the name out is still a success; the missing name is the only sign of
    // it.
    ASSERT_EQ(name.has_value(), k.bListed);
    if (name) {
      EXPECT_EQ(*name, "Projects");
    }
  }
}

// Item type names must match exactly: "mail" in lower case fails where "Mail" works in the other
// tests, and an empty name doesn't fall back to a default. The logon itself succeeds, as LogOn
// checks, so the refusal comes from the open.
TEST_F(TablesE2E, AnUnknownItemTypeNameOpensNothing) {
  for (const char* pszType : {"mail", "Notes", ""}) {
    SCOPED_TRACE(pszType);
    host::Connection& c = LogOn("Personal Folders@Inbox", pszType);
    zv::Result r = 0;
    std::string error;
    EXPECT_EQ(host::Table::Open(c, "Inbox", r, error), nullptr);
    EXPECT_EQ(r, zv::kResultFailed);
  }
}

TEST_F(TablesE2E, ALocationThatNamesNoFolderGivesItsMessage) {
  // A valid logon comes first, so that the failure below can only stem from the changed record.
  host::Connection& c = LogOn("Personal Folders@Inbox", "Mail");
  // The logon resolved the stored location; the open resolves the record's location again.
  zv::LogonRecord record = c.Record();
  // Changes a local copy; the connection keeps its own location, "Personal Folders@Inbox".
  std::strcpy(record.szLocation, "Personal Folders@Nowhere");
  void* pHandle = nullptr;
  // Neither 0 nor 1, so the check for 0 below proves that the call wrote the flag.
  std::uint16_t bRecognised = 9;
  char szError[255] = "x";
  zv::Result r = s_pDriver->Calls().SQLOpenDataFileIfRecognizedVer19(
      c.Handle(), &record, "Nowhere", 0, 0, &bRecognised, &pHandle, szError);
  // This outcome is a message for the user, a different result from the plain failure that an
  // unknown item type gives.
  EXPECT_EQ(r, zv::kResultMessage);
  EXPECT_EQ(bRecognised, 0);
  EXPECT_NE(std::string(szError).find("Can't find the right folder"), std::string::npos);
  // The handle is set although the open did not succeed, so the caller owes a close here as well.
  // A caller that closes only after success would leave the data file behind.
  ASSERT_NE(pHandle, nullptr) << "a data file without a table stays for close";
  // Closing takes the address of the handle and resets the variable to null, as the next check
  // shows.
  EXPECT_EQ(s_pDriver->Calls().SQLCloseDataFile(c.Handle(), &pHandle, szError), zv::kResultOk);
  EXPECT_EQ(pHandle, nullptr);
}

TEST_F(TablesE2E, FieldsComeSortedWithRunningKeyOffsetsAndUserFieldsOnce) {
  host::Table& table = Open("Personal Folders@Inbox", "Mail");
  const auto& fields = table.Fields();
  // Sum of the key sizes of the fields already visited. The first field must start at 0 and each
  // later one where its predecessor ends, leaving neither gap nor overlap in the key record.
  std::uint16_t nOffset = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    SCOPED_TRACE(fields[i].strName);
    EXPECT_EQ(fields[i].nKeyOffset, nOffset);
    // The sum is promoted to int, so it is cast back to the 16-bit width that the offsets have.
    nOffset = static_cast<std::uint16_t>(nOffset + fields[i].nKeySize);
    // Memo fields are the one kind without an index; every other field can serve as a key.
    EXPECT_EQ(fields[i].bIndexed, fields[i].nType != zv::kTypeMemo);
    if (i > 0) {
      // The order ignores case and allows equal neighbours. Code that inserts a field has to sort
      // before it assigns offsets, or the running sum above breaks.
      EXPECT_LE(strcasecmp(fields[i - 1].strName.c_str(), fields[i].strName.c_str()), 0);
    }
  }
  // The locked items add no user fields; "Owner" of type 6 on a later item adds nothing new
  // under the same name, the Date and Time halves of "Due" appear once each.
  int nUser = 0;
  // A string id of 0 marks a user-defined field; the 58 built-in Mail fields have a nonzero one.
  for (const auto& f : fields) nUser += f.nStringId == 0 ? 1 : 0;
  EXPECT_EQ(fields.size(), 58u + nUser);
  const int nDueDate = Field(table, "Due (Date) (User Defined)");
  const int nDueTime = Field(table, "Due (Time) (User Defined)");
  const int nOwner = Field(table, "Owner (User Defined)");
  const int nScore = Field(table, "Score (User Defined)");
  const int nDone = Field(table, "Done (User Defined)");
  // Four distinct properties give five fields: Due splits into a date and a time, while Score,
  // Done and Owner give one each.
  EXPECT_EQ(nUser, 5);
  EXPECT_EQ(fields[nDueDate].nType, 9);
  // The time half has the same field type as the text property Owner below, since times are
  // returned as text such as "04:05:06".
  EXPECT_EQ(fields[nDueTime].nType, 11);
  EXPECT_EQ(fields[nOwner].nType, 11) << "the first type seen decides the field";
  EXPECT_EQ(fields[nScore].nType, 6) << "a number property reads as a double";
  EXPECT_EQ(fields[nDone].nType, 8);
}

// An item that can't be read doesn't end the scan. Read moves on to the next readable one and
// reports how many it passed over on the way, so the count belongs to that single call and is not
// a running total.
TEST_F(TablesE2E, UnreadableMailItemsAreSkippedAndCounted) {
  host::Table& table = Open("Personal Folders@Inbox", "Mail");
  // One value field, no key fields, and -1 because no lookup follows. Selecting a value is what
  // makes the locked items count as unreadable, even though Subject itself doesn't raise.
  ASSERT_EQ(table.Select({Field(table, "Subject")}, {}, -1), zv::kResultOk);
  std::vector<std::pair<std::string, std::uint32_t>> read;
  for (;;) {
    bool bRead = false;
    // A start value no correct read produces here, so each call must write the count, including a
    // count of 0.
    std::uint32_t nSkipped = 99;
    std::string error;
    ASSERT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk) << error;
    // The end is recorded as a row too, because the last call carries the count of locked items
    // behind the final readable one.
    read.emplace_back(bRead ? table.Values()[0].strText : "<end>", nSkipped);
    if (!bRead) break;
  }
  // Three locked items precede the first mail, none lie between the readable ones, and "locked 4"
  // is reported with the end: 3 + 0 + 0 + 1 = 4 skipped in total.
  std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {"Quarterly figures", 3}, {"Party", 0}, {"Quarterly figures", 0}, {"<end>", 1}};
  EXPECT_EQ(read, expected);
}

// The counterpart of the test above: Subject is selected as a key only. With no value fields the
// locked items still yield records, so a scan for keys alone sees the whole folder.
TEST_F(TablesE2E, WithoutValueFieldsNoItemIsSkipped) {
  host::Table& table = Open("Personal Folders@Inbox", "Mail");
  ASSERT_EQ(table.Select({}, {Field(table, "Subject")}, -1), zv::kResultOk);
  int nRecords = 0;
  for (;;) {
    bool bRead = false;
    std::uint32_t nSkipped = 0;
    std::string error;
    ASSERT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk);
    if (!bRead) break;
    EXPECT_EQ(nSkipped, 0u);
    ++nRecords;
  }
  // Three readable items plus four locked ones.
  EXPECT_EQ(nRecords, 7);
}

// Selects the same fields as values and as keys, since the two forms differ: values are meant for
// display, while keys keep a form that can be compared. The first record has most properties set;
// the second shows what a far-off date and a missing property give.
TEST_F(TablesE2E, ValuesAndKeysOfEveryKind) {
  host::Table& table = Open("Personal Folders@Inbox", "Mail");
  std::vector<std::string> names = {"Subject",       "Message",      "Importance",
                                    "Remote Status", "Size",         "Read",
                                    "Received Date", "Received Time", "Expiry Date",
                                    "Due (Date) (User Defined)", "Due (Time) (User Defined)",
                                    "Score (User Defined)", "Done (User Defined)"};
  std::vector<int> fields;
  // Keeps the order of names, so position i below means names[i] and not field number i.
  for (const auto& n : names) fields.push_back(Field(table, n));
  // The first field, Subject, also serves as the lookup field, though this test only reads on.
  ASSERT_EQ(table.Select(fields, fields, fields[0]), zv::kResultOk);
  bool bRead = false;
  std::uint32_t nSkipped = 0;
  std::string error;
  // The three locked items are passed over, so the first record is the fourth item of the Inbox.
  ASSERT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk);
  ASSERT_TRUE(bRead);
  // Both helpers ask the table on each call, so after the next Read the same expressions describe
  // the new record.
  auto v = [&](int i) { return table.ValueOf(fields[i]); };
  auto k = [&](int i) { return table.KeyValueOf(fields[i]); };
  EXPECT_EQ(v(0).strText, "Quarterly figures");
  EXPECT_TRUE(v(1).bMemo);
  // The tab becomes eight spaces whatever its column. Expansion to tab stops of eight would add
  // just one space after the seven letters of "Figures".
  EXPECT_EQ(v(1).strText, "Figures        attached.") << "tab expanded in the memo text";
  EXPECT_EQ(v(2).strText, "High importance");
  EXPECT_EQ(k(2).nInteger, 2);
  // The text is cut at 17 characters, whereas the key keeps the number 2. Compare keys, not the
  // display text.
  EXPECT_EQ(v(3).strText, "Marked for downlo");
  EXPECT_EQ(k(3).nInteger, 2);
  EXPECT_EQ(v(4).nInteger, 2048);
  // The store holds UnRead as true; the field reports the opposite flag.
  EXPECT_EQ(v(5).nInteger, 0) << "an unread item reads 0 in the read flag";
  // Dates are returned as a day number that grows by one per day, with 2451544 for 2000-01-01.
  EXPECT_EQ(v(6).nInteger, 2451544);
  // A date key packs year, month and day into one integer: 2000 * 65536 + 1 * 256 + 1 = 131072257.
  // With the year in the highest bits, comparing integers orders dates by time.
  EXPECT_EQ(k(6).nInteger, (2000 << 16) | (1 << 8) | 1);
  EXPECT_EQ(v(7).strText, "12:34:56");
  // Time keys are packed alike from hour, minute and second: 12 * 65536 + 34 * 256 + 56 = 795192.
  EXPECT_EQ(k(7).nInteger, (12 << 16) | (34 << 8) | 56);
  EXPECT_EQ(v(9).nInteger, 2451943);  // 2001-02-03: 366 + 31 + 2 days after 2000-01-01
  EXPECT_EQ(v(10).strText, "04:05:06");
  EXPECT_DOUBLE_EQ(v(11).dDouble, 2.5);
  EXPECT_EQ(v(12).nInteger, 1);

  ASSERT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk);
  EXPECT_EQ(v(0).strText, "Party");
  EXPECT_EQ(v(2).strText, "Low importance");
  // Outlook uses 4501-01-01 to mean that no date is set. The value turns into -1, so a caller must
  // test for that before doing arithmetic with day numbers.
  EXPECT_EQ(v(8).nInteger, -1) << "a date in 4501 has no day number";
  EXPECT_EQ(k(8).nInteger, (4501 << 16) | (1 << 8) | 1) << "but its key still holds its parts";
  // Party has no Score. The field exists for the whole folder because another item defines it, so
  // reading it here gives null, not an error and not 0.
  EXPECT_EQ(v(11).nKind, host::Value::Kind::Null) << "a user property the item lacks is null";
}

// An item with several categories yields one record for each, with its other fields repeated. An
// item without categories still yields one record, with a null category, so it doesn't vanish from
// the result.
TEST_F(TablesE2E, CategoriesExpandPerElementInMailAndJournal) {
  {
    host::Table& table = Open("Personal Folders@Journal", "Journal Entry");
    const int nSubject = Field(table, "Subject");
    const int nCategories = Field(table, "Categories");
    ASSERT_EQ(table.Select({nSubject, nCategories}, {}, -1), zv::kResultOk);
    std::vector<std::string> records;
    for (;;) {
      bool bRead = false;
      std::uint32_t nSkipped = 0;
      std::string error;
      ASSERT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk);
      if (!bRead) break;
      host::Value category = table.ValueOf(nCategories);
      // Null is written as a visible marker, which keeps it distinct from a category that is an
      // empty text.
      records.push_back(table.ValueOf(nSubject).strText + "/" +
                        (category.nKind == host::Value::Kind::Null ? "<null>" : category.strText));
    }
    // Call has three categories and gives three records; Meeting has an empty list and gives one.
    EXPECT_EQ(records, (std::vector<std::string>{"Call/A", "Call/B", "Call/C", "Meeting/<null>"}));
  }
  // The next Open replaces the connection, so the Journal table has to go first, in the same order
  // as in TearDown.
  m_tables.clear();
  host::Table& mail = Open("Personal Folders@Inbox", "Mail");
  ASSERT_EQ(mail.Select({Field(mail, "Categories")}, {}, -1), zv::kResultOk);
  std::vector<std::string> categories;
  for (;;) {
    bool bRead = false;
    std::uint32_t nSkipped = 0;
    std::string error;
    ASSERT_EQ(mail.Read(bRead, nSkipped, error), zv::kResultOk);
    if (!bRead) break;
    auto v = mail.Values();
    categories.push_back(v[0].nKind == host::Value::Kind::Null ? "<null>" : v[0].strText);
  }
  // Finance and Urgent come from one mail. The first null is Party with its empty list, the second
  // is the other "Quarterly figures", which has no Categories property at all. The locked items
  // add nothing, because a value field is selected.
  EXPECT_EQ(categories, (std::vector<std::string>{"Finance", "Urgent", "<null>", "<null>"}));
}

// Lookup keeps its position between calls. With the restart flag false it goes on behind the
// previous match; with true it begins again at the first record. Subject is the key that is
// matched, and the message text tells the two mails with the same subject apart.
TEST_F(TablesE2E, LookupsFindTheNextMatchAndRestart) {
  host::Table& table = Open("Personal Folders@Inbox", "Mail");
  const int nSubject = Field(table, "Subject");
  const int nBody = Field(table, "Message");
  ASSERT_EQ(table.Select({nBody}, {nSubject}, nSubject), zv::kResultOk);
  auto key = host::KeyBytes("Quarterly figures", 256);
  std::vector<std::string> found;
  for (int i = 0; i < 3; ++i) {
    bool bFound = false;
    std::string error;
    // Finding nothing is a successful call with bFound false, so the third pass must also return
    // kResultOk.
    ASSERT_EQ(table.Lookup(&key, false, bFound, error), zv::kResultOk) << error;
    found.push_back(bFound ? table.Values()[0].strText : "<none>");
  }
  EXPECT_EQ(found, (std::vector<std::string>{"Figures        attached.", "Second copy", "<none>"}));
  bool bFound = false;
  std::string error;
  // The scan had run out by now, so without the restart flag this call would find nothing.
  ASSERT_EQ(table.Lookup(&key, true, bFound, error), zv::kResultOk);
  EXPECT_TRUE(bFound) << "a restart scans from the first record again";
  ASSERT_EQ(table.Lookup(nullptr, true, bFound, error), zv::kResultOk);
  EXPECT_FALSE(bFound) << "a null key matches no record";
}

// The engine may log off without closing its data files. The log-off then has to release them
// along with their temporary files, which is why the raw exports are used here: the handles have
// no owner that would close them first.
TEST_F(TablesE2E, LogOffClosesWhatIsStillOpen) {
  host::Connection& c = LogOn("Personal Folders@Inbox", "Mail");
  // Two data files the engine never closes, one of them with a memo file.
  void* handles[2] = {nullptr, nullptr};
  for (void*& h : handles) {
    std::uint16_t bRecognised = 0;
    char szError[255] = {};
    ASSERT_EQ(s_pDriver->Calls().SQLOpenDataFileIfRecognizedVer19(c.Handle(), &c.Record(), "Inbox",
                                                                   0, 0, &bRecognised, &h, szError),
              zv::kResultOk);
  }
  zv::DataFileInfo* pInfo = nullptr;
  char szError[255] = {};
  ASSERT_EQ(s_pDriver->Calls().SQLFetchDataFileInfo(handles[0], 0, &pInfo, szError), 0);
  for (std::uint16_t i = 0; i < pInfo->nFields; ++i) {
    zv::FieldDescription& d = pInfo->pFields[i];
    // Puts just the memo fields into the flat record. Selecting a memo is what makes the query
    // below need a spill file.
    if (d.nType == zv::kTypeMemo) d.bInFlat = 1;
  }
  zv::IndexInfo* pIndex = nullptr;
  ASSERT_EQ(s_pDriver->Calls().SQLFetchDataFileIndexInfo(handles[0], 0, &pIndex, 0), 0);
  void* files[1] = {handles[0]};
  zv::DataFileInfo* infos[1] = {pInfo};
  zv::IndexInfo* indexes[1] = {pIndex};
  std::uint8_t b36[36], b34[34];
  // Runs a query on the first handle only. The second stays open without one, so log-off meets a
  // data file in each state.
  ASSERT_EQ(s_pDriver->Calls().SQLBuildAndExecSQLQueryVer110(0, 0, files, infos, 0, indexes, 1, 0,
                                                             0, 0, 0, 0, 0, b36, b34, 0),
            0);
  // One file, because only handles[0] has a running query.
  EXPECT_EQ(m_dir.OpenSpillFiles().size(), 1u) << "the memo spill file exists while the query runs";
  // The field and index descriptions are separate allocations that the caller returns through
  // their own exports. Log-off is expected to clean up the data files, and TearDown checks that no
  // allocation is left.
  s_pDriver->Calls().SQLFreeDataFileInfo(&pInfo, 0);
  s_pDriver->Calls().SQLFreeDataFileIndexInfo(&pIndex, 0);
  // Both handles are dead from here on and must not be closed again. The reset in TearDown then
  // finds nothing to do.
  m_connection.reset();  // logs off
  EXPECT_TRUE(m_dir.OpenSpillFiles().empty()) << "log-off closed the spill file";
  EXPECT_EQ(m_dir.Entries().size(), 2u) << "only the store and the profiles file remain";
}

// Every export that takes a handle or an out-pointer answers 7 for a null one, and writes
// nothing; before, most of these crashed.
TEST_F(TablesE2E, NullHandlesAndOutPointersAnswerSeven) {
  // The connection a failed logon hands back is null.
  const host::H hFailed = nullptr;
  // Real connection, data file and query come first, so that most cases below can pass valid
  // arguments except for the one they test.
  host::Connection& connection = LogOn("Personal Folders@Inbox", "Mail");
  const host::H hConnection = connection.Handle();
  zv::LogonRecord record = connection.Record();
  const host::Exports& x = s_pDriver->Calls();
  host::H hFile = nullptr;
  std::uint16_t bFlag = 9;
  char szError[zv::kErrorBufferSize] = {};
  ASSERT_EQ(x.SQLOpenDataFileIfRecognizedVer19(hConnection, &record, "Inbox", 0, 0, &bFlag, &hFile,
                                               szError),
            zv::kResultOk);
  zv::DataFileInfo* pInfo = nullptr;
  ASSERT_EQ(x.SQLFetchDataFileInfo(hFile, 0, &pInfo, szError), zv::kResultOk);
  zv::IndexInfo* pIndex = nullptr;
  ASSERT_EQ(x.SQLFetchDataFileIndexInfo(hFile, 0, &pIndex, 0), zv::kResultOk);
  // Selects the Message memo and nothing else, which the case of reading without a flat record
  // relies on.
  for (std::uint16_t i = 0; i < pInfo->nFields; ++i)
    pInfo->pFields[i].bInFlat = std::strcmp(pInfo->pFields[i].pszName, "Message") == 0;
  host::H files[1] = {hFile};
  zv::DataFileInfo* infos[1] = {pInfo};
  zv::IndexInfo* indexes[1] = {pIndex};
  std::uint8_t b36[36], b34[34];
  ASSERT_EQ(x.SQLBuildAndExecSQLQueryVer110(0, 0, files, infos, 0, indexes, 1, 0, 0, 0, 0, 0, 0,
                                            b36, b34, 0),
            zv::kResultOk);
  // Buffers shared by all cases. They serve as valid arguments next to the null one, so a refusal
  // can't be blamed on them.
  std::uint8_t flat[64] = {};
  std::uint16_t nulls[4] = {}, keyNulls[4] = {};
  std::uint8_t key[64] = {};
  std::uint32_t nSkipped = 0;
  std::int32_t n32 = 0;
  std::uint16_t n16 = 0, n16b = 0, n16c = 0;
  char* psz = nullptr;
  zv::MemoReference reference{11, 1, 0};
  std::vector<char> request(sizeof(zv::TableNameRequest), '\0');
  const auto* pRequest = reinterpret_cast<const zv::TableNameRequest*>(request.data());

  // Each entry pairs a description for the failure trace with a call. The lambdas capture by
  // reference and share the locals above, so they run in this scope and a case that depends on a
  // variable's content must set it itself.
  const struct {
    const char* pszWhat;
    std::function<zv::Result()> call;
  } kCases[] = {
      {"open with the failed logon's null connection",
       [&] {
         // A recognisable non-null value that is never dereferenced; it shows whether the call
         // stored anything, even a null.
         host::H h = reinterpret_cast<host::H>(0x1);
         zv::Result r = x.SQLOpenDataFileIfRecognizedVer19(hFailed, &record, "Inbox", 0, 0, &bFlag,
                                                           &h, szError);
         EXPECT_EQ(h, reinterpret_cast<host::H>(0x1)) << "the handle variable is not written";
         return r;
       }},
      {"open without a recognised flag",
       [&] {
         host::H h = nullptr;
         return x.SQLOpenDataFileIfRecognizedVer19(hConnection, &record, "Inbox", 0, 0, nullptr, &h,
                                                   szError);
       }},
      {"open without a handle variable",
       [&] {
         return x.SQLOpenDataFileIfRecognizedVer19(hConnection, &record, "Inbox", 0, 0, &bFlag,
                                                   nullptr, szError);
       }},
      {"read a null data file",
       [&] {
         return x.SQLReadFlatRecord(0, nullptr, flat, nulls, key, keyNulls, &bFlag, szError);
       }},
      {"read without a record-read flag",
       [&] { return x.SQLReadFlatRecord(0, hFile, flat, nulls, key, keyNulls, nullptr, szError); }},
      {"read without a skipped count",
       [&] {
         return x.SQLReadNextRecurringRecord(0, hFile, flat, nulls, key, keyNulls, &bFlag, nullptr,
                                             szError);
       }},
      {"read a memo selection without a flat record",
       [&] {
         return x.SQLReadNextRecurringRecord(0, hFile, nullptr, nulls, key, keyNulls, &bFlag,
                                             &nSkipped, szError);
       }},
      {"look up in a null data file",
       [&] {
         return x.SQLLookupMatchingRecurringRecord(0, nullptr, key, &n16, 0, 1, flat, nulls, key,
                                                   keyNulls, &bFlag, szError);
       }},
      {"look up without a record-found flag",
       [&] {
         return x.SQLLookupMatchingRecurringRecord(0, hFile, key, &n16, 0, 1, flat, nulls, key,
                                                   keyNulls, nullptr, szError);
       }},
      {"look up a key that is not null without its value",
       [&] {
         // A null indicator of 0 says that a key value is present, which contradicts the null key
         // pointer. It is set here because other cases share n16. A key flagged as null is a
         // different matter: it is valid and simply matches no record.
         n16 = 0;
         return x.SQLLookupMatchingRecurringRecord(0, hFile, nullptr, &n16, 0, 1, flat, nulls, key,
                                                   keyNulls, &bFlag, szError);
       }},
      {"field descriptions of a null data file",
       [&] {
         zv::DataFileInfo* p = nullptr;
         return x.SQLFetchDataFileInfo(nullptr, 0, &p, szError);
       }},
      {"field descriptions without a place for them",
       [&] { return x.SQLFetchDataFileInfo(hFile, 0, nullptr, szError); }},
      {"index descriptions of a null data file",
       [&] {
         zv::IndexInfo* p = nullptr;
         zv::Result r = x.SQLFetchDataFileIndexInfo(nullptr, 0, &p, 0);
         EXPECT_EQ(p, nullptr) << "nothing allocated";
         return r;
       }},
      {"index descriptions without a place for them",
       [&] { return x.SQLFetchDataFileIndexInfo(hFile, 0, nullptr, 0); }},
      {"a memo text of a null data file",
       [&] { return x.SQLFetchPersistentMemoField(nullptr, &reference, &psz, 0); }},
      {"a memo text of a null reference",
       [&] { return x.SQLFetchPersistentMemoField(hFile, nullptr, &psz, 0); }},
      {"a memo text without a place for it",
       [&] { return x.SQLFetchPersistentMemoField(hFile, &reference, nullptr, 0); }},
      {"a memo copy without a place for it",
       [&] { return x.SQLFetchMemoField("text", nullptr, 0); }},
      {"freeing a memo copy through a null pointer",
       [&] { return x.SQLFreeMemoField(nullptr, 0); }},
      {"a query over null arrays",
       [&] {
         return x.SQLBuildAndExecSQLQueryVer110(0, 0, nullptr, nullptr, 0, nullptr, 1, 0, 0, 0, 0,
                                                0, 0, b36, b34, 0);
       }},
      {"a table name list without a request",
       [&] {
         return x.SQLFetchTableNameListVer19(0, &record, &psz, &n16, 0, &n32, nullptr, szError);
       }},
      {"a table name list without a logon record",
       [&] {
         return x.SQLFetchTableNameListVer19(0, nullptr, &psz, &n16, 0, &n32, pRequest, szError);
       }},
      {"a table name list without a place for the names",
       [&] {
         return x.SQLFetchTableNameListVer19(0, &record, nullptr, &n16, 0, &n32, pRequest, szError);
       }},
      {"freeing a null table name list", [&] { return x.SQLFreeTableNameList(nullptr, 1, 0); }},
      {"closing through a null handle variable",
       [&] { return x.SQLCloseDataFile(hConnection, nullptr, szError); }},
      {"freeing field descriptions through a null pointer",
       [&] { return x.SQLFreeDataFileInfo(nullptr, 0); }},
      {"freeing index descriptions through a null pointer",
       [&] { return x.SQLFreeDataFileIndexInfo(nullptr, 0); }},
      {"the version without its out-values",
       [&] { return x.PhysSQLVersionNumber(nullptr, &n16, 0); }},
      {"a capability without its answer", [&] { return x.SQLGetCapability(0, 0, 1, nullptr, 0); }},
      {"compatibility without its answers",
       [&] { return x.SQLServerCompatible(&n16, nullptr, &n16c, 0); }},
      {"index building without its answer", [&] { return x.SQLCanBuildIndex(nullptr, 0); }},
      {"index info capability without its answer",
       [&] { return x.SQLCanFetchDataFileIndexInfo(nullptr, 0); }},
      {"data-file info capability without its answer",
       [&] { return x.SQLCanFetchDataFileInfo(nullptr, 0); }},
      {"range reading without its answer", [&] { return x.SQLCanReadRangeOfValues(nullptr, 0); }},
      {"locking without its answers", [&] { return x.SQLCanUseFileLocking(&n16b, nullptr, 0); }},
      {"join options without their count",
       [&] { return x.SQLFetchJoinOptionInfo(0, 0, nullptr, 0); }},
      {"the data-and-index open without its flag",
       [&] { return x.SQLOpenDataAndIndexFileIfRecog(0, 0, 0, 0, nullptr, 0, nullptr, 0); }},
      {"the bitmap without a place for its module",
       [&] { return x.SQLFetchDatabasebitmap(nullptr, &psz, 0); }},
      {"freeing the bitmap name through a null pointer",
       [&] { return x.SQLFreeDatabasebitmap(nullptr, 0); }},
      {"the database name without its count",
       [&] { return x.SQLFetchDatabaseNameVer17(&psz, 0, nullptr, 0, 0); }},
      {"freeing a null database name list",
       [&] { return x.SQLFreeDatabaseNameVer17(nullptr, 1, 0); }},
      {"the count of records to read without its out-value",
       [&] { return x.SQLNRecurringRecordsToRead(hFile, nullptr, 0); }},
      {"a logon without a handle variable",
       [&] { return x.SQLLogOnSQLServerVer16(&record, nullptr, "", 1, szError); }},
  };
  // Uses EXPECT, not ASSERT, so one wrong answer doesn't hide the remaining cases; the trace names
  // the case that failed.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszWhat);
    EXPECT_EQ(c.call(), zv::kResultBadArgument);
  }
  // Many cases pass the address of psz as a valid out-value, so null here shows that none of them
  // handed out a text despite refusing the call.
  EXPECT_EQ(psz, nullptr);
  x.SQLFreeDataFileInfo(&pInfo, 0);
  x.SQLFreeDataFileIndexInfo(&pIndex, 0);
  // Closing succeeds after all the refused calls, so none of them released or damaged the data
  // file.
  EXPECT_EQ(x.SQLCloseDataFile(hConnection, &hFile, szError), zv::kResultOk);
}

}  // namespace
