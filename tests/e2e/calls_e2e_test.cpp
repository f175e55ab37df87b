// tests/e2e/calls_e2e_test.cpp: the automation calls the driver makes to open and read each
// table, counted by the stand-in (its Application's StandInCalls) in whichever process serves it.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "abi/test_control.h"
#include "automation/create_object.h"
#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/e2e/standin_calls.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

namespace control = zv::test_control;

struct CTableCase {
  const char* pszFolder;
  const char* pszItemType;  // the folder's item type in the store
  const char* pszTable;     // the table type the logon names
  const char* pszName;      // the item's member that names it ("Subject")
  // A text, a date and a time of one property (two gets), and a number.
  std::vector<std::string> builtIn;
};

const CTableCase kTables[] = {
    {"Inbox", "mail", "Mail", "Subject", {"Subject", "Received Date", "Received Time", "Size"}},
    {"Calendar", "appointment", "Appointment", "Subject",
     {"Subject", "Start Date", "Start Time", "Duration"}},
    {"Contacts", "contact", "Contact", "FullName", {"Full Name", "Birthday", "Company", "Mileage"}},
    {"Tasks", "task", "Task", "Subject", {"Subject", "Start Date", "Due Date", "Size"}},
    {"Journal", "journal", "Journal Entry", "Subject",
     {"Subject", "Start Date", "Start Time", "Duration"}},
};

// The same three items in every folder, whose user properties the open walks and whose
// "Project" the read looks for: behind another property, first, and none at all.
std::string ItemsText(const CTableCase& t) {
  const std::string name = std::string("{\"") + t.pszName + "\": ";
  return name + R"("one", "UserProperties": [{"Name": "Room", "Type": 1, "Value": "B"},
                                           {"Name": "Project", "Type": 1, "Value": "Apollo"}]},)" +
         name + R"("two", "UserProperties": [{"Name": "Project", "Type": 1, "Value": "Gemini"}]},)" +
         name + R"("three", "UserProperties": []})";
}

// A store with a folder for each table holding the three items, or them twice.
std::string StoreText(bool bTwice) {
  std::string text = R"({"store": "Personal Folders", "storeId": "pf", "folders": [)";
  bool bFirst = true;
  for (const CTableCase& t : kTables) {
    if (!bFirst) text += ",";
    bFirst = false;
    const std::string items = ItemsText(t);
    text += R"({"name": ")" + std::string(t.pszFolder) + R"(", "itemType": ")" + t.pszItemType +
            R"(", "entryId": ")" + t.pszFolder + R"(", "items": [)" + items +
            (bTwice ? "," + items : "") + "]}";
  }
  return text + "]}";
}

class CallsE2E : public e2e::DriverSuite {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, s_pDriver->Calls().SQLInitPhysicalDatabase(0));
    std::ofstream(m_dir.Path() + "/once.json") << StoreText(false);
    std::ofstream(m_dir.Path() + "/twice.json") << StoreText(true);
    std::ofstream(m_dir.Path() + "/profiles.ini")
        << "[Profiles]\nDefault=Once\n\n[Profile Once]\nStore1=once.json\n\n"
           "[Profile Twice]\nStore1=twice.json\n";
    testsupport::SetEnvironment("ZEDOVOVA_PROFILES", m_dir.Path() + "/profiles.ini");
    testsupport::UnsetEnvironment("ZEDOVOVA_CLASSES");
  }
  void TearDown() override {
    s_pDriver->Calls().SQLTermPhysicalDatabase(0);
    EXPECT_EQ(s_pDriver->TestControl(control::kLiveEngineAllocations, 0), 0);
  }

  struct CCounts {
    std::uint32_t nOpen = 0;
    std::uint32_t nRead = 0;
    std::vector<std::string> records;  // each record's values joined with "|"
  };
  // Logs on to `t`'s folder of `profile`'s store, opens it and reads `fields` in value form, counting the open's and the
  // read's calls.
  CCounts OpenAndRead(const std::string& profile, const CTableCase& t,
                      const std::vector<std::string>& fields) {
    const std::string folder = t.pszFolder;
    CCounts counts;
    host::CConnection::COptions options;
    options.m_strProfile = profile;
    options.m_strLocation = "Personal Folders@" + folder;
    options.m_strItemType = t.pszTable;
    zv::Result r = 0;
    std::string error;
    std::unique_ptr<host::CConnection> pConnection =
        host::CConnection::LogOn(*s_pDriver, options, r, error);
    if (pConnection == nullptr) throw std::runtime_error("logon: " + error);
    // After the logon, so that it is the Outlook the driver reached (a server of another process
    // serves both), and released before the logoff.
    const automation::DispatchPtr application = automation::CreateObject("Outlook.Application");
    if (!application) throw std::runtime_error("no stand-in Application to count with");
    std::uint32_t nBefore = e2e::StandInCalls(application);
    std::unique_ptr<host::CTable> pTable = host::CTable::Open(*pConnection, folder, r, error);
    if (pTable == nullptr) throw std::runtime_error("open: " + error);
    counts.nOpen = e2e::StandInCalls(application) - nBefore;
    std::vector<int> selected;
    for (const std::string& name : fields) {
      selected.push_back(pTable->FindField(name));
      EXPECT_GE(selected.back(), 0) << name;
    }
    EXPECT_EQ(pTable->Select(selected, {}, -1), zv::kResultOk);
    nBefore = e2e::StandInCalls(application);
    for (int nGuard = 0; nGuard < 20; ++nGuard) {
      bool bRead = false;
      std::uint32_t nSkipped = 0;
      EXPECT_EQ(pTable->Read(bRead, nSkipped, error), zv::kResultOk) << error;
      EXPECT_EQ(nSkipped, 0u);
      if (!bRead) break;
      std::string row;
      for (int n : selected) {
        const host::CValue v = pTable->ValueOf(n);
        row += (row.empty() ? "" : "|") + (v.m_nKind == host::CValue::Kind::kNull ? "-"
                                           : v.m_nKind == host::CValue::Kind::kText
                                               ? v.m_strText
                                               : std::to_string(v.m_nInteger));
      }
      counts.records.push_back(row);
    }
    counts.nRead = e2e::StandInCalls(application) - nBefore;
    return counts;
  }

  testsupport::TempDir m_dir;
};

TEST_F(CallsE2E, EachTableMakesTheCallsItsValuesAndItsBoundReadingNeedAndNoMore) {
  // Per item of the open (the field list): the walk's Items.Count and Item, the item's
  // UserProperties, for each property its collection's Count, Item, Type and Name, and the Count
  // that ends the walk: 4 + 2 * 4, 4 + 4 and 4 for the three items.
  const std::uint32_t kOpenPerThreeItems = 12 + 8 + 4;
  // Per record of the read, beyond one get per built-in value: the walk's Items.Count and Item,
  // the item's UserProperties (fetched once for the record), and the search for "Project": for
  // each property looked at its Count, Item, Type and Name, then the Value of the one found, or
  // the Count that ends the search: 3 + 2 * 4 + 1, 3 + 4 + 1 and 3 + 1.
  const std::uint32_t kReadPerThreeItems = 12 + 8 + 4;
  // The end of the data: one more Items.Count.
  const std::uint32_t kReadEnd = 1;
  for (const CTableCase& t : kTables) {
    SCOPED_TRACE(t.pszTable);
    std::vector<std::string> fields = t.builtIn;
    fields.push_back("Project (User Defined)");
    const CCounts once = OpenAndRead("Once", t, fields);
    const CCounts twice = OpenAndRead("Twice", t, fields);
    ASSERT_EQ(once.records.size(), 3u);
    ASSERT_EQ(twice.records.size(), 6u);
    EXPECT_EQ(once.records[0].substr(once.records[0].rfind('|')), "|Apollo");
    EXPECT_EQ(once.records[1].substr(once.records[1].rfind('|')), "|Gemini");
    EXPECT_EQ(once.records[2].substr(once.records[2].rfind('|')), "|-");

    const std::uint32_t nBuiltIn = static_cast<std::uint32_t>(t.builtIn.size());
    EXPECT_EQ(once.nRead, kReadPerThreeItems + 3 * nBuiltIn + kReadEnd);
    EXPECT_EQ(twice.nRead - once.nRead, kReadPerThreeItems + 3 * nBuiltIn);
    // The open's own calls (finding the folder and the like) are the same for both stores. The
    // contact table's field list also reads each property's Value, to leave out object values.
    const bool bContact = std::string(t.pszItemType) == "contact";
    EXPECT_EQ(twice.nOpen - once.nOpen, kOpenPerThreeItems + (bContact ? 3 : 0));
  }
}

}  // namespace
