// tests/e2e/exports_e2e_test.cpp: the driver module's fixed answers, seen through host/ exactly as
// an engine sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "abi/test_control.h"
#include "host/driver_module.h"
#include "tests/e2e/driver_suite.h"

namespace {

// Calls the module's exports directly, with no logon, open table or SQLInitPhysicalDatabase, so
// each answer checked here must hold without a session.
class ExportsE2E : public e2e::DriverSuite {
 protected:
  // Runs after each test body, so a test that fetches driver memory must free it before it ends.
  // An ASSERT that returns early can therefore add a failure here too.
  void TearDown() override {
    EXPECT_EQ(s_pDriver->TestControl(zv::test_control::kLiveEngineAllocations, 0), 0)
        << "driver memory not given back";
  }
  // Valid only while the suite's module is loaded: s_pDriver is null before SetUpTestSuite and
  // after TearDownTestSuite.
  const host::Exports& X() { return s_pDriver->Calls(); }
};

TEST_F(ExportsE2E, VersionAndServerCompatibility) {
  std::uint16_t nMajor = 0, nMinor = 0;
  EXPECT_EQ(X().PhysSQLVersionNumber(&nMajor, &nMinor, 0), 0);
  EXPECT_EQ(nMajor, 1);
  EXPECT_EQ(nMinor, 12);
  // Start values differ from the expected answers, so an output the driver leaves unwritten fails
  // the test.
  std::uint16_t a = 9, b = 9, c = 9;
  EXPECT_EQ(X().SQLServerCompatible(&a, &b, &c, 0), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(c, 0);
}

// Numbers outside the known ones still succeed and answer 3, at the edges (0 and 16) as well as
// far out (1000, INT32_MIN).
TEST_F(ExportsE2E, CapabilityTable) {
  struct {
    std::int32_t nCapability, nAnswer;
  } cases[] = {{-1, 3}, {0, 3}, {1, 1},  {2, 2},  {7, 2},  {12, 2},
               {13, 1}, {14, 2}, {15, 2}, {16, 3}, {1000, 3}, {INT32_MIN, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nCapability);
    // -7 is no expected answer and is set again for each case, so an answer left from the case
    // before cannot pass.
    std::int32_t nAnswer = -7;
    EXPECT_EQ(X().SQLGetCapability(0, 0, c.nCapability, &nAnswer, 0), 0);
    EXPECT_EQ(nAnswer, c.nAnswer);
  }
}

TEST_F(ExportsE2E, CanAnswersThroughEveryName) {
  std::int32_t n = -1;
  EXPECT_EQ(X().SQLCanBuildIndex(&n, 0), 0);
  EXPECT_EQ(n, 0);
  // n holds 0 from the call before, so reading 3 shows that this call wrote it.
  EXPECT_EQ(X().SQLCanFetchDataFileIndexInfo(&n, 0), 0);
  EXPECT_EQ(n, 3);
  for (auto call : {X().SQLCanFetchDataFileInfo, X().SQLCanFetchNRecurringRecords,
                    X().SQLCanRecognizeDataFile}) {
    // Starts at 0 because the expected answer is 1; the "no" answers below start at 9 for the same
    // reason.
    std::uint16_t w = 0;
    EXPECT_EQ(call(&w, 0), 0);
    EXPECT_EQ(w, 1);
  }
  for (auto call : {X().SQLCanReadRangeOfValues, X().SQLCanReadSortedOrder}) {
    std::uint16_t w = 9;
    EXPECT_EQ(call(&w, 0), 0);
    EXPECT_EQ(w, 0);
  }
  for (auto call : {X().SQLCanUseFileLocking, X().SQLCanUseRecordLocking}) {
    std::uint16_t w1 = 9, w2 = 9;
    EXPECT_EQ(call(&w1, &w2, 0), 0);
    EXPECT_EQ(w1, 0);
    EXPECT_EQ(w2, 0);
  }
  std::uint16_t nJoin = 9;
  EXPECT_EQ(X().SQLFetchJoinOptionInfo(0, 0, &nJoin, 0), 0);
  EXPECT_EQ(nJoin, 0);
  EXPECT_EQ(X().SQLFreeJoinOptionInfo(0, 0, 0), 0);
}

// One address means one function behind several names: changing the body for one name changes the
// answer of the others in its group.
TEST_F(ExportsE2E, NamesThatShareABodyShareOneAddress) {
  EXPECT_EQ(reinterpret_cast<void*>(X().SQLCanFetchDataFileInfo),
            reinterpret_cast<void*>(X().SQLCanFetchNRecurringRecords));
  EXPECT_EQ(reinterpret_cast<void*>(X().SQLCanFetchDataFileInfo),
            reinterpret_cast<void*>(X().SQLCanRecognizeDataFile));
  EXPECT_EQ(reinterpret_cast<void*>(X().SQLCanReadRangeOfValues),
            reinterpret_cast<void*>(X().SQLCanReadSortedOrder));
  EXPECT_EQ(reinterpret_cast<void*>(X().SQLCanUseFileLocking),
            reinterpret_cast<void*>(X().SQLCanUseRecordLocking));
  EXPECT_EQ(reinterpret_cast<void*>(X().SQLChooseSQLTable),
            reinterpret_cast<void*>(X().SQLLogOnSQLServerWithPrivateInfo));
  EXPECT_EQ(reinterpret_cast<void*>(X().SQLUseFileLocking),
            reinterpret_cast<void*>(X().SQLUseRecordLocking));
}

TEST_F(ExportsE2E, NotSupportedCallsAnswerEightOrTheirFixedNo) {
  EXPECT_EQ(X().SQLChooseSQLTable(0, 0, 0, 0), 8);
  EXPECT_EQ(X().SQLLogOnSQLServerWithPrivateInfo(0, 0, 0, 0), 8);
  EXPECT_EQ(X().SQLUseFileLocking(0, 0), 8);
  EXPECT_EQ(X().SQLUseRecordLocking(0, 0), 8);
  std::uint16_t bRecognised = 9;
  std::uint32_t nOut = 9;
  // Unlike the calls above, this one succeeds and says no through its outputs, both of which it
  // must set to 0.
  EXPECT_EQ(X().SQLOpenDataAndIndexFileIfRecog(0, 0, 0, 0, &bRecognised, 0, &nOut, 0), 0);
  EXPECT_EQ(bRecognised, 0);
  EXPECT_EQ(nOut, 0u);
  EXPECT_EQ(X().SQLOpenDataFileAndIndexChoice(0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(X().SQLFreeSQLQueryVer110(0, 0), 0);
}

// A null table is accepted, and the count is still written: 9 becomes 0.
TEST_F(ExportsE2E, RecurringRecordCountIsZeroWithoutATable) {
  std::int32_t n = 9;
  EXPECT_EQ(X().SQLNRecurringRecordsToRead(nullptr, &n, 0), 0);
  EXPECT_EQ(n, 0);
}

TEST_F(ExportsE2E, FreeTableNameListFreesOnlyBelowAPositiveCount) {
  char* names[2] = {nullptr, nullptr};
  // The memo call serves here as a source of driver-allocated strings; the array itself is on the
  // stack, so only its elements are freed.
  ASSERT_EQ(X().SQLFetchMemoField("one", &names[0], 0), 0);
  ASSERT_EQ(X().SQLFetchMemoField("two", &names[1], 0), 0);
  EXPECT_EQ(X().SQLFreeTableNameList(names, 0, 0), 0);
  EXPECT_EQ(X().SQLFreeTableNameList(names, -5, 0), 0);
  EXPECT_NE(names[0], nullptr);
  // Count 1 frees and nulls names[0] alone; count 2 below then meets that null first and must
  // still go on to free names[1].
  EXPECT_EQ(X().SQLFreeTableNameList(names, 1, 0), 0);
  EXPECT_EQ(names[0], nullptr);
  ASSERT_NE(names[1], nullptr);
  EXPECT_EQ(X().SQLFreeTableNameList(names, 2, 0), 0) << "a null element is skipped";
  EXPECT_EQ(names[1], nullptr);
}

TEST_F(ExportsE2E, FreeDatabaseNameListReadsOnlyTheLow16BitsOfItsCount) {
  char* names[2] = {nullptr, nullptr};
  ASSERT_EQ(X().SQLFetchMemoField("one", &names[0], 0), 0);
  ASSERT_EQ(X().SQLFetchMemoField("two", &names[1], 0), 0);
  // The engine passes the count in a 32-bit slot; only its low half counts.
  using Wide = zv::Result(ZVH_CALL*)(char**, std::uint32_t, std::uintptr_t);
  // Calling through the wider type carries all 32 bits to the driver instead of having the caller
  // cut the count down.
  Wide wide = reinterpret_cast<Wide>(reinterpret_cast<void*>(X().SQLFreeDatabaseNameVer17));
  // 0x10001 has the low half 1, so only names[0] goes; 0x20000 has the low half 0, so nothing
  // does.
  EXPECT_EQ(wide(names, 0x10001u, 0), 0);
  EXPECT_EQ(names[0], nullptr);
  EXPECT_NE(names[1], nullptr);
  EXPECT_EQ(wide(names, 0x20000u, 0), 0);
  EXPECT_NE(names[1], nullptr);
  EXPECT_EQ(X().SQLFreeDatabaseNameVer17(names, 2, 0), 0);
  EXPECT_EQ(names[1], nullptr);
}

// The first three take the address of a null pointer, the last a null pointer itself; each must
// answer 0.
TEST_F(ExportsE2E, FreeCallsAcceptNullRecords) {
  zv::DataFileInfo* pInfo = nullptr;
  EXPECT_EQ(X().SQLFreeDataFileInfo(&pInfo, 0), 0);
  zv::IndexInfo* pIndex = nullptr;
  EXPECT_EQ(X().SQLFreeDataFileIndexInfo(&pIndex, 0), 0);
  char* pszName = nullptr;
  EXPECT_EQ(X().SQLFreeMemoField(&pszName, 0), 0);
  EXPECT_EQ(X().SQLTermDataFileForReading(nullptr, 0), 0);
}

}  // namespace
