// tests/e2e/fault_loop_test.cpp: a whole engine session run again and again with the nth engine
// allocation, the nth heap allocation or the nth fallible OS call failing, until a run reaches
// its end without meeting the fault: every run ends in success or one of the driver's result
// codes, gives back every engine block, leaks nothing (LeakSanitizer checks at exit) and leaves
// no temporary file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "abi/test_control.h"
#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

namespace control = zv::test_control;

// Two mails with bodies (memo texts), categories that expand into records, a user property and
// an unreadable item; a subfolder, so that the location has two levels.
const char kStore[] = R"({
  "store": "Mailbox",
  "storeId": "mailbox",
  "folders": [
    {"name": "Inbox", "itemType": "mail", "entryId": "inbox", "items": [
      {"Subject": "Figures", "Body": "Figures\tattached.", "Importance": 2,
       "Categories": ["Finance", "Urgent"], "ReceivedTime": {"date": "2000-01-01T12:34:56"},
       "UserProperties": [{"Name": "Owner", "Type": 1, "Value": "Ana"}]},
      {"Subject": "locked", "raise": ["UserProperties"]},
      {"Subject": "Party", "Body": "Saturday", "Categories": []}
    ], "folders": [{"name": "Projects", "itemType": "mail", "entryId": "projects"}]}
  ]
})";

const char kProfiles[] = "[Profiles]\nDefault=Main\n\n[Profile Main]\nStore1=mailbox.json\n";

// What one session saw: each step's result in order, and the records it read.
struct Session {
  std::vector<std::pair<std::string, zv::Result>> results;
  std::string strRecords;
  int nRecords = 0;        // records read, lookups' included
  bool bComplete = false;  // every step ran and succeeded
};

bool IsDriverResult(zv::Result r) {
  return r == zv::kResultOk || r == zv::kResultMessage || r == zv::kResultFailed ||
         r == zv::kResultLogonFailed || r == zv::kResultBadArgument;
}

class FaultLoop : public e2e::DriverSuite {
 protected:
  void SetUp() override {
    if (!s_pDriver->HasTestControl()) GTEST_SKIP() << "a build without test hooks";
    std::ofstream(m_dir.Path() + "/mailbox.json") << kStore;
    std::ofstream(m_dir.Path() + "/profiles.ini") << kProfiles;
    testsupport::SetEnvironment("ZEDOVOVA_PROFILES", m_dir.Path() + "/profiles.ini");
    testsupport::UnsetEnvironment("ZEDOVOVA_CLASSES");
  }
  void TearDown() override {
    Control(control::kFailEngineAllocation, 0);
    Control(control::kFailHeapAllocation, 0);
    Control(control::kFailOsCall, 0);
    testsupport::UnsetEnvironment("ZEDOVOVA_PROFILES");
  }
  static std::int32_t Control(std::int32_t nOperation, std::int32_t nArgument = 0) {
    return s_pDriver->TestControl(nOperation, nArgument);
  }

  // Init, logon, table name, open and describe, a query with a memo field, reading every
  // record with its memo text, lookups, end of reading, close, log-off, term. Stops at the first
  // step that fails, after undoing what was done.
  Session RunSession() {
    Session s;
    const host::Exports& x = s_pDriver->Calls();
    auto step = [&](const char* pszName, zv::Result r) {
      s.results.emplace_back(pszName, r);
      return r == zv::kResultOk;
    };
    std::ostringstream records;
    bool bOk = step("init", x.SQLInitPhysicalDatabase(0));
    if (bOk) {
      host::Connection::Options options;
      options.strProfile = "Main";
      options.strLocation = "Mailbox@Inbox";
      options.strItemType = "Mail";
      zv::Result r = 0;
      std::string error;
      std::unique_ptr<host::Connection> connection =
          host::Connection::LogOn(*s_pDriver, options, r, error);
      bOk = step("logon", r);
      if (bOk) bOk = Completed(s, "table name", connection->TableName("In%", r), r);
      std::unique_ptr<host::Table> table;
      if (bOk) {
        table = host::Table::Open(*connection, "Inbox", r, error);
        bOk = step("open", r) && table != nullptr;
      }
      if (bOk) bOk = ReadTable(s, *table, records);
      if (bOk) bOk = step("term for reading", table->TermForReading());
      table.reset();       // closes the data file
      connection.reset();  // logs off (GuardExport: nothing that could escape is lost)
    }
    x.SQLTermPhysicalDatabase(0);
    s.strRecords += records.str();
    s.bComplete = bOk;
    return s;
  }

  bool Completed(Session& s, const char* pszName, const std::optional<std::string>& value,
                 zv::Result r) {
    s.results.emplace_back(pszName, r);
    return r == zv::kResultOk && value.has_value();
  }

  bool ReadTable(Session& s, host::Table& table, std::ostringstream& records) {
    const int nSubject = table.FindField("Subject");
    const int nBody = table.FindField("Message");
    const int nCategories = table.FindField("Categories");
    const int nOwner = table.FindField("Owner (User Defined)");
    if (nSubject < 0 || nBody < 0 || nCategories < 0 || nOwner < 0) {
      s.results.emplace_back("describe", -1);
      for (const auto& f : table.Fields()) s.strRecords += "[" + f.strName + "]";
      return false;
    }
    auto step = [&](const char* pszName, zv::Result r) {
      s.results.emplace_back(pszName, r);
      return r == zv::kResultOk;
    };
    if (!step("query", table.Select({nSubject, nBody, nCategories, nOwner}, {nSubject}, nSubject)))
      return false;
    for (;;) {
      bool bRead = false;
      std::uint32_t nSkipped = 0;
      std::string error;
      if (!step("read", table.Read(bRead, nSkipped, error))) return false;
      records << "skipped " << nSkipped << ";";
      if (!bRead) break;
      if (!Record(s, table, records)) return false;
    }
    auto key = host::KeyBytes("Party", 256);
    bool bFound = false;
    std::string error;
    if (!step("lookup", table.Lookup(&key, true, bFound, error))) return false;
    records << "found " << bFound << ";";
    if (bFound && !Record(s, table, records)) return false;
    if (!step("lookup null", table.Lookup(nullptr, true, bFound, error))) return false;
    records << "found " << bFound << ";";
    return true;
  }

  // One record's values; its memo text through the driver.
  bool Record(Session& s, host::Table& table, std::ostringstream& records) {
    ++s.nRecords;
    for (const host::Value& v : table.Values()) {
      if (v.bMemo) {
        zv::Result r = zv::kResultOk;
        std::optional<std::string> text = table.FetchMemo(v.memo, r);
        s.results.emplace_back("memo", r);
        if (r != zv::kResultOk) return false;
        records << "memo " << (text ? *text : "<null>") << "|";
      } else if (v.nKind == host::Value::Kind::Null) {
        records << "<null>|";
      } else {
        records << v.strText << "|";
      }
    }
    records << ";";
    return true;
  }

  // Runs the session with the nth fault of one kind, for n = 1, 2, … until a run ends without
  // the fault being reached; that run must then give what the fault-free run gives.
  // `bStrict` also asks that a run whose every step succeeded lost no record and no field name.
  void Loop(std::int32_t nFailOperation, std::int32_t nCountOperation, bool bStrict = true) {
    const Session clean = RunSession();
    ASSERT_TRUE(clean.bComplete);
    EXPECT_NE(clean.strRecords.find("memo Saturday"), std::string::npos) << clean.strRecords;
    ExpectNothingLeft("the fault-free run");
    const std::int32_t kLimit = 100000;
    std::int32_t n = 1;
    for (; n < kLimit; ++n) {
      const std::int32_t nBefore = Control(nCountOperation);
      Control(nFailOperation, n);
      Session s = RunSession();
      Control(nFailOperation, 0);
      const bool bReached = Control(nCountOperation) - nBefore >= n;
      std::ostringstream trace;
      trace << "fault " << n << ":";
      for (const auto& [name, r] : s.results) trace << " " << name << "=" << r;
      SCOPED_TRACE(trace.str());
      for (const auto& [name, r] : s.results) {
        if (name == "describe") {
          if (bStrict) ADD_FAILURE() << "the open succeeded without the fields it always has: "
                        << s.strRecords;
        } else {
          EXPECT_TRUE(IsDriverResult(r)) << name << " gave " << r;
        }
      }
      ExpectNothingLeft(trace.str());
      if (HasFailure()) return;
      if (bStrict && s.bComplete) {
        // Values that cannot be delivered read as null by design; records and names never go.
        EXPECT_EQ(s.nRecords, clean.nRecords) << "records lost: " << s.strRecords;
      }
      if (!bReached) {
        EXPECT_TRUE(s.bComplete);
        EXPECT_EQ(s.strRecords, clean.strRecords);
        break;
      }
    }
    EXPECT_LT(n, kLimit) << "the session never got past its faults";
    RecordProperty("faults", n - 1);
  }

  void ExpectNothingLeft(const std::string& where) {
    EXPECT_EQ(Control(control::kLiveEngineAllocations), 0) << where << ": engine blocks kept";
    std::vector<std::string> expected = {"mailbox.json", "profiles.ini"};
    EXPECT_EQ(m_dir.Entries(), expected) << where << ": files left behind";
  }
  testsupport::TempDir m_dir;
};

TEST_F(FaultLoop, EveryEngineAllocationFailingInTurn) {
  Loop(control::kFailEngineAllocation, control::kEngineAllocations);
}

// Through real COM, the adapter's own allocation failures are memory errors too, never an
// automation error that the guarded UserProperties read of Mail would take for a failing member.
TEST_F(FaultLoop, EveryHeapAllocationFailingInTurn) {
  Loop(control::kFailHeapAllocation, control::kHeapAllocations);
}

// Strict: every run that succeeds throughout gives every record and every field name. Found by
// this loop: a failed conversion of string 4000 once described the user field "Owner" without
// " (User Defined)", and a failed conversion of a Categories element once lost that element's
// record without counting it; both now fail their call with a message instead.
TEST_F(FaultLoop, EveryFallibleOsCallFailingInTurn) {
  Loop(control::kFailOsCall, control::kOsCalls, true);
}

}  // namespace
