// tests/e2e/item_tables_e2e_test.cpp: the Appointment, Contact and Task tables read end to end
// through the built module, the Outlook stand-in and a fixture store, as an engine does.
#include <gtest/gtest.h>

#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "abi/test_control.h"
#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

namespace control = zv::test_control;

// A logon proves its profile through the Inbox, so the store has one besides the three folders.
const char kStore[] = R"({
  "store": "Personal Folders",
  "storeId": "pf",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "entryId": "inbox"},
    {"name": "Calendar", "itemType": "appointment", "entryId": "cal", "items": [
      {"Subject": "Single", "MeetingStatus": 2, "BusyStatus": 3, "ResponseStatus": 0,
       "Categories": ["Work", "Team"], "Start": {"date": "2004-03-01T09:15:00"}},
      {"Subject": "Daily", "Categories": [], "RecurrencePattern": {
         "RecurrenceType": 0, "DayOfWeekMask": 2, "Instance": 1, "MonthOfYear": 1,
         "Interval": 1, "Occurrences": 30, "NoEndDate": false,
         "PatternStartDate": {"date": "2004-03-01T00:00:00"},
         "PatternEndDate": {"date": "2004-03-30T00:00:00"},
         "StartTime": {"date": "1899-12-30T09:15:00"},
         "EndTime": {"date": "1899-12-30T09:30:00"}}},
      {"Subject": "Weekly MW", "Categories": ["Work"], "RecurrencePattern": {
         "RecurrenceType": 1, "DayOfWeekMask": 10, "Interval": 1, "Occurrences": 8,
         "PatternEndDate": {"date": "2004-04-26T00:00:00"}}},
      {"Subject": "Weekly M", "RecurrencePattern": {
         "RecurrenceType": 1, "DayOfWeekMask": 2, "Interval": 2, "Occurrences": 4,
         "PatternEndDate": {"date": "2004-05-03T00:00:00"}}},
      {"Subject": "Yearly nth", "RecurrencePattern": {
         "RecurrenceType": 6, "DayOfWeekMask": 16, "Instance": 2, "MonthOfYear": 9,
         "Interval": 1, "Occurrences": 7, "NoEndDate": true,
         "PatternEndDate": {"date": "2010-09-09T00:00:00"},
         "EndTime": {"date": "1899-12-30T18:00:00"}}},
      {"Subject": "Nth month", "RecurrencePattern": {
         "RecurrenceType": 3, "DayOfWeekMask": 64, "Instance": 9, "Interval": 1,
         "Occurrences": 12, "PatternEndDate": {"date": "2005-03-01T00:00:00"}}}
    ]},
    {"name": "Contacts", "itemType": "contact", "entryId": "con", "items": [
      {"FullName": "Ann Lee", "Categories": ["A", "B"], "Children": ["X", "Y", "Z"],
       "HomeAddressPostalCode": "80331", "HomeAddressPostOfficeBox": "PO 12",
       "UserProperties": [
         {"Name": "Photo", "Type": 1, "Value": {"vt": "VT_UNKNOWN"}},
         {"Name": "Call length", "Type": 7, "Value": 2.6},
         {"Name": "Fee", "Type": 14, "Value": {"vt": "VT_CY", "value": 12.5}},
         {"Name": "Share", "Type": 12, "Value": 0.25},
         {"Name": "Member", "Type": 6, "Value": true}]},
      {"FullName": "Bo Ng", "Categories": [], "Children": [],
       "UserProperties": [{"Name": "Photo", "Type": 1, "Value": {"vt": "VT_UNKNOWN"}}]}
    ]},
    {"name": "Tasks", "itemType": "task", "entryId": "tsk", "items": [
      {"Subject": "Plan", "Categories": ["A", "B"], "Companies": [], "Contacts": ["X", "Y"],
       "Status": 3, "Ownership": 2, "ActualWork": 90},
      {"Subject": "Ship", "Categories": [], "Companies": ["P", "Q", "R"], "Contacts": [],
       "Status": 1, "Ownership": 0}
    ]}
  ]
})";

// Both profiles are opened with this name, so it must match the "store" value in kStore and the
// name of the sample store's root as well.
const char kStoreName[] = "Personal Folders";

// Holds one connection and one table at a time, and the helpers share them. Each test starts from
// its own freshly written store and ends with a termination and an allocation check.
class ItemTablesE2E : public e2e::DriverSuite {
 protected:
  void SetUp() override {
    // The driver is initialised here and terminated in TearDown, so every logon of a test falls
    // between the two calls.
    ASSERT_EQ(0, s_pDriver->Calls().SQLInitPhysicalDatabase(0));
    Write("pf.json", kStore);
    // Main names its store file by bare name, and the file lies in the same directory as the
    // profile file. Sample uses a path under ZEDOVOVA_BIN_DIR, so its store does not depend on
    // what the test writes.
    Write("profiles.ini",
          "[Profiles]\nDefault=Main\n\n[Profile Main]\nStore1=pf.json\n\n"
          "[Profile Sample]\nStore1=" ZEDOVOVA_BIN_DIR "/samples/personal-folders.json\n");
    testsupport::SetEnvironment("ZEDOVOVA_PROFILES", m_dir.Path() + "/profiles.ini");
    // Removes a value inherited from the shell that runs the tests, so the result does not depend
    // on it.
    testsupport::UnsetEnvironment("ZEDOVOVA_CLASSES");
  }
  void TearDown() override {
    // The table was opened on the connection, so it goes first. Both must be gone before the
    // termination that follows.
    m_pTable.reset();
    m_pConnection.reset();
    s_pDriver->Calls().SQLTermPhysicalDatabase(0);
    // Counted after the table, the connection and the driver's own state are released, so whatever
    // one of them still holds fails the test that left it behind.
    EXPECT_EQ(s_pDriver->TestControl(control::kLiveEngineAllocations, 0), 0);
  }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(m_dir.Path() + "/" + name) << text;
  }
  // Logs on to `folder` of the store as a table of `itemType` and opens it.
  host::Table& Open(const std::string& folder, const std::string& itemType,
                    const std::string& profile = "Main") {
    // The old table must go before the assignment below replaces the connection it was opened on.
    // A reference returned by an earlier call is dead from here on, so a test that calls Open in a
    // loop must take the new one each time.
    m_pTable.reset();
    host::Connection::Options options;
    options.strProfile = profile;
    options.strLocation = std::string(kStoreName) + "@" + folder;
    options.strItemType = itemType;
    zv::Result r = 0;
    std::string error;
    // The previous connection is released by this assignment, after the new logon has returned, so
    // in a loop of Open calls the two overlap for a moment.
    m_pConnection = host::Connection::LogOn(*s_pDriver, options, r, error);
    EXPECT_EQ(r, zv::kResultOk) << error;
    // ASSERT_ macros need a function returning void, and this one returns a reference. The
    // exception ends the test body instead; googletest reports it as a failure and still runs
    // TearDown.
    if (m_pConnection == nullptr) throw std::runtime_error("no logon");
    // The table name is the last part of the path: "Inbox@Projects@Archive 2023" gives "Archive
    // 2023". Without an "@", rfind gives npos, and npos + 1 wraps to 0, so the whole name is
    // taken.
    m_pTable = host::Table::Open(*m_pConnection, folder.substr(folder.rfind('@') + 1), r, error);
    EXPECT_EQ(r, zv::kResultOk) << error;
    if (m_pTable == nullptr) throw std::runtime_error("no table");
    return *m_pTable;
  }
  // Turns names into field numbers in the same order. A name that is not found fails the test but
  // still takes its place with its negative number, so positions stay in step with `names`.
  std::vector<int> Fields(host::Table& table, const std::vector<std::string>& names) {
    std::vector<int> fields;
    for (const std::string& name : names) {
      int n = table.FindField(name);
      EXPECT_GE(n, 0) << name;
      fields.push_back(n);
    }
    return fields;
  }
  // Selects `names` in both forms and reads every record: per record the value form of each
  // field as text ("-" for null, numbers in decimal), joined with "|" in the order of `names`.
  std::vector<std::string> ReadAll(host::Table& table, const std::vector<std::string>& names,
                                   std::vector<std::vector<host::Value>>* pKeys = nullptr) {
    std::vector<int> fields = Fields(table, names);
    // The first list asks for value forms, the second for key forms. The -1 stands where a lookup
    // passes the number of its key field; here the records are read in sequence.
    EXPECT_EQ(table.Select(fields, fields, -1), zv::kResultOk);
    std::vector<std::string> rows;
    // Keeps a table that never reports its end from hanging the test. The read that finds no
    // record counts too, so at most 99 records fit.
    for (int nGuard = 0; nGuard < 100; ++nGuard) {
      bool bRead = false;
      std::uint32_t nSkipped = 0;
      std::string error;
      EXPECT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk) << error;
      if (!bRead) return rows;
      std::string row;
      std::vector<host::Value> keys;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        host::Value v = table.ValueOf(fields[i]);
        if (i != 0) row += "|";
        switch (v.nKind) {
          case host::Value::Kind::Null:
            row += "-";
            break;
          case host::Value::Kind::Integer:
            row += std::to_string(v.nInteger);
            break;
          case host::Value::Kind::Double:
            // std::to_string writes six decimals, which is why a fee of 12.5 is expected as
            // "12.500000".
            row += std::to_string(v.dDouble);
            break;
          case host::Value::Kind::Text:
            row += v.strText;
            break;
          case host::Value::Kind::NotDeliverable:
            // A mark of its own, so that an undeliverable value cannot pass for the "-" of a null.
            row += "?";
            break;
        }
        // Taken from the same record as the value form, so keys[r][i] belongs to row r and to the
        // i-th name.
        keys.push_back(table.KeyValueOf(fields[i]));
      }
      rows.push_back(row);
      if (pKeys != nullptr) pKeys->push_back(std::move(keys));
    }
    ADD_FAILURE() << "the table never ran out of records";
    return rows;
  }
  // Declared before the connection and the table, so it is destroyed after them.
  testsupport::TempDir m_dir;
  std::unique_ptr<host::Connection> m_pConnection;
  std::unique_ptr<host::Table> m_pTable;
};

// Checks the count, uniqueness and order of the field list for each table type. The driver's order
// is compared without regard to case.
TEST_F(ItemTablesE2E, EachTableHasItsBuiltInFieldsSortedByName) {
  struct Case {
    const char* pszFolder;
    const char* pszType;
    std::size_t nBuiltIn;
    std::size_t nUser;
  };
  // The contacts carry four user properties besides the object-valued "Photo".
  const Case kCases[] = {{"Calendar", "Appointment", 55, 0},
                         {"Contacts", "Contact", 116, 4},
                         {"Tasks", "Task", 46, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszType);
    host::Table& table = Open(c.pszFolder, c.pszType);
    const std::vector<host::FieldInfo>& fields = table.Fields();
    std::size_t nUser = 0;
    std::set<std::string> names;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // A string id of 0 counts as user-defined; the built-in count checked below is whatever
      // remains.
      nUser += fields[i].nStringId == 0 ? 1 : 0;
      EXPECT_TRUE(names.insert(fields[i].strName).second) << fields[i].strName;
      if (i > 0) {
        // The comparison is strict, so two neighbours that differ only in case fail as well as two
        // in the wrong order.
        EXPECT_LT(strcasecmp(fields[i - 1].strName.c_str(), fields[i].strName.c_str()), 0)
            << fields[i - 1].strName << " / " << fields[i].strName;
      }
    }
    EXPECT_EQ(fields.size() - nUser, c.nBuiltIn);
    EXPECT_EQ(nUser, c.nUser);
  }
}

// Categories is not selected here, so "Single" gives one record despite its two categories; an
// item is multiplied only by the list fields that are selected.
TEST_F(ItemTablesE2E, AppointmentsGiveOneRecordEachWithTheirRecurrence) {
  host::Table& table = Open("Calendar", "Appointment");
  std::vector<std::vector<host::Value>> keys;
  std::vector<std::string> rows =
      ReadAll(table,
              {"Subject", "Recurring", "Recurrence", "Day of week (Recurrence)",
               "Recurrence Instance", "Month of year (Recurrence)", "Recurrence Occurrences",
               "No end date (Recurrences)", "Recurrence Range End Date"},
              &keys);
  // A weekday text needs a single bit in the mask: 2 is Monday, 16 Thursday, 64 Saturday, while 10
  // (2 + 8) gives "Unknown". The daily pattern has mask 2 but shows null. With NoEndDate set,
  // occurrences and end date are null. End dates are day counts: 30 March 2004 is 2453094, and 26
  // April, 27 days later, is 2453121.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Single|0|-|-|-|-|-|-|-",
                      "Daily|1|Daily|-|-|-|30|0|2453094",
                      "Weekly MW|1|Weekly|Unknown|-|-|8|0|2453121",
                      "Weekly M|1|Weekly|Monday|-|-|4|0|2453128",
                      "Yearly nth|1|Every Nth year|Thursday|Second|September|-|1|-",
                      "Nth month|1|Every Nth month|Saturday|Unknow|-|12|0|2453430",
                  }));
  // Fatal, because the checks below index the records up to 5.
  ASSERT_EQ(keys.size(), 6u);
  // A single appointment: keys 0 and not null.
  for (std::size_t i = 2; i < keys[0].size(); ++i) {
    SCOPED_TRACE(i);
    // The value forms of these columns are null, so the kind matters as much as the number: the
    // key is a real integer 0.
    EXPECT_EQ(keys[0][i].nKind, host::Value::Kind::Integer);
    EXPECT_EQ(keys[0][i].nInteger, 0);
  }
  // The key forms apply no condition: the masks, instance, month and the ended pattern's values.
  EXPECT_EQ(keys[1][3].nInteger, 2);  // the daily pattern's mask
  // The value form says "Unknown" for this mask; the key keeps both day bits.
  EXPECT_EQ(keys[2][3].nInteger, 10);
  EXPECT_EQ(keys[3][3].nInteger, 2);
  EXPECT_EQ(keys[4][2].nInteger, 6);
  EXPECT_EQ(keys[4][4].nInteger, 2);
  EXPECT_EQ(keys[4][5].nInteger, 9);
  // NoEndDate turns the value form into null, but the key still carries the 7 occurrences from the
  // store.
  EXPECT_EQ(keys[4][6].nInteger, 7);
  // The date key packs the year above bit 16, the month above bit 8 and the day below, so
  // comparing keys as numbers compares dates. 9 September 2010 gives 131729673.
  EXPECT_EQ(keys[4][8].nInteger, (2010 << 16) | (9 << 8) | 9);
  // Instance 9 has no name of its own and reads "Unknow" as text, while the key keeps the 9.
  EXPECT_EQ(keys[5][4].nInteger, 9);
}

TEST_F(ItemTablesE2E, AppointmentCategoriesAndStatusTexts) {
  host::Table& table = Open("Calendar", "Appointment");
  std::vector<std::vector<host::Value>> keys;
  std::vector<std::string> rows = ReadAll(
      table, {"Subject", "Categories", "Meeting Status", "Busy Status", "Response Status"}, &keys);
  // Two records for "Single" and one for each of the other five items, whether their category list
  // is filled, empty or absent.
  ASSERT_EQ(rows.size(), 7u) << "Single has two categories; every other item one record";
  // The status text arrives cut after 17 characters; the key checked below is the full number 2.
  EXPECT_EQ(rows[0], "Single|Work|Tentatively accep|Out of office|Unknown");
  EXPECT_EQ(rows[1], "Single|Team|Tentatively accep|Out of office|Unknown");
  // Compares just the subject and category, as this item sets none of the three statuses.
  EXPECT_EQ(rows[2].substr(0, 8), "Daily|-|");
  EXPECT_EQ(rows[3].substr(0, 15), "Weekly MW|Work|");
  EXPECT_EQ(keys[0][2].nInteger, 2);
  EXPECT_EQ(keys[0][3].nInteger, 3);
}

TEST_F(ItemTablesE2E, AppointmentLookupByRecurrenceTypeKey) {
  host::Table& table = Open("Calendar", "Appointment");
  std::vector<int> fields = Fields(table, {"Subject", "Recurrence"});
  // Both fields are wanted as values, but only Recurrence as a key, and it is also the field to
  // look up by.
  ASSERT_EQ(table.Select(fields, {fields[1]}, fields[1]), zv::kResultOk);
  // The key is the number of the recurrence type, not its text. "Yearly nth" is the one item in
  // the store with type 6, so the match is unambiguous.
  std::vector<std::uint8_t> key = host::KeyBytes(6);
  bool bFound = false;
  std::string error;
  ASSERT_EQ(table.Lookup(&key, true, bFound, error), zv::kResultOk) << error;
  ASSERT_TRUE(bFound);
  EXPECT_EQ(table.ValueOf(fields[0]).strText, "Yearly nth");
}

// Children vary fastest within each category: 2 x 3 gives six records for Ann Lee. Two empty lists
// still leave Bo Ng one record with nulls.
TEST_F(ItemTablesE2E, ContactsExpandCategoriesThenChildren) {
  host::Table& table = Open("Contacts", "Contact");
  EXPECT_EQ(ReadAll(table, {"Full Name", "Categories", "Children"}),
            (std::vector<std::string>{"Ann Lee|A|X", "Ann Lee|A|Y", "Ann Lee|A|Z", "Ann Lee|B|X",
                                      "Ann Lee|B|Y", "Ann Lee|B|Z", "Bo Ng|-|-"}));
}

TEST_F(ItemTablesE2E, ContactPostalCodesAndUserValues) {
  host::Table& table = Open("Contacts", "Contact");
  EXPECT_LT(table.FindField("Photo (User Defined)"), 0) << "an object value is never offered";
  std::vector<std::vector<host::Value>> keys;
  std::vector<std::string> rows =
      ReadAll(table,
              {"Home Address PO Box", "Home Address Post Office Box",
               "Call length (minutes) (User Defined)", "Fee (User Defined)", "Share (User Defined)",
               "Member (User Defined)"},
              &keys);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "80331|PO 12|3|12.500000|25.000000|1");
  // The inner find gives the first bar and the outer one the second, so the text compared starts
  // after the two address columns. The four user fields are null because this contact has no user
  // property but "Photo".
  EXPECT_EQ(rows[1].substr(rows[1].find("|", rows[1].find("|") + 1)), "|-|-|-|-");
  EXPECT_EQ(keys[0][3].nInteger, 1250) << "the key form: the amount in whole cents";
}

// Each list multiplies the records, and an empty one counts as a single null: Plan gives 2 x 1 x 2
// = 4, Ship 1 x 3 x 1 = 3. Contacts vary fastest, categories slowest.
TEST_F(ItemTablesE2E, TasksExpandThreeListsAndCutTheirStatus) {
  host::Table& table = Open("Tasks", "Task");
  std::vector<std::vector<host::Value>> keys;
  std::vector<std::string> rows = ReadAll(table,
                                          {"Subject", "Categories", "Task Company", "Contacts",
                                           "Status", "Ownership", "Actual Work (hours)"},
                                          &keys);
  // The status text ends after 23 characters. Ship has no ActualWork in the store, and the column
  // gives 0 rather than null.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Plan|A|-|X|Waiting for someone els|Own task|90",
                      "Plan|A|-|Y|Waiting for someone els|Own task|90",
                      "Plan|B|-|X|Waiting for someone els|Own task|90",
                      "Plan|B|-|Y|Waiting for someone els|Own task|90",
                      "Ship|-|P|-|In progress|New task|0",
                      "Ship|-|Q|-|In progress|New task|0",
                      "Ship|-|R|-|In progress|New task|0",
                  }));
  ASSERT_FALSE(keys.empty());
  // The key keeps the status number 3, which the cut text does not affect.
  EXPECT_EQ(keys[0][4].nInteger, 3);
  EXPECT_EQ(keys[1][1].strText, "A") << "Categories in the key buffer is the record's category";
  EXPECT_EQ(keys[2][1].strText, "B");
}

// The embedded sample store: every folder of a table type opens and reads to its end with every
// field selected in both forms, so every list field is expanded.
TEST_F(ItemTablesE2E, EveryFolderOfTheSampleReadsToTheEnd) {
  struct Case {
    const char* pszFolder;
    const char* pszType;
    // 0 is a real expectation: the folder must open and have no records.
    int nRecords;  // -1: not counted here
  };
  const Case kCases[] = {
      // One record per (category, child) pair, at least one per contact.
      {"Contacts", "Contact", 19},
      // One record per (category, company, contact) combination, at least one per task.
      {"Tasks", "Task", 16},
      // One record per category; recurring appointments are one item each.
      {"Calendar", "Appointment", 14},
      {"Journal", "Journal Entry", -1},
      {"Inbox", "Mail", -1},
      {"Inbox@Projects", "Mail", -1},
      {"Inbox@Projects@Archive 2023", "Mail", 0},
      {"Inbox@Newsletters", "Mail", -1},
      {"Sent Items", "Mail", -1},
      {"Deleted Items", "Mail", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszFolder);
    // The list includes subfolders, whose path parts are joined with "@"; Open puts the store name
    // in front.
    host::Table& table = Open(c.pszFolder, c.pszType, "Sample");
    std::vector<int> all;
    for (std::size_t i = 0; i < table.Fields().size(); ++i) all.push_back(static_cast<int>(i));
    ASSERT_EQ(table.Select(all, all, -1), zv::kResultOk);
    int nRecords = 0;
    for (;;) {
      bool bRead = false;
      std::uint32_t nSkipped = 0;
      std::string error;
      ASSERT_EQ(table.Read(bRead, nSkipped, error), zv::kResultOk) << error;
      // Checked on the final read too, so records passed over just before the end are noticed.
      EXPECT_EQ(nSkipped, 0u);
      if (!bRead) break;
      // Counts the record and bounds the loop at once: the 1000th record ends the test, since the
      // loop has no other limit.
      ASSERT_LT(++nRecords, 1000);
    }
    if (c.nRecords >= 0) {
      EXPECT_EQ(nRecords, c.nRecords);
    }
  }
}

}  // namespace
