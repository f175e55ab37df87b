// host/cli/run_info.cpp: `zedovova info`: the driver's answers to the engine's questions.
#include "host/cli/commands.h"
#include "host/cli/messages.h"

namespace cli {

// Prints what the driver answers about itself, without logging on to a folder. The exported
// functions are called directly with outputs that start at zero, so a call that leaves its output
// alone shows as 0. A session is opened only for the last question, the database name; when that
// fails the name is shown as unavailable and the command still succeeds. Only a driver that does
// not load gives a failing exit code.
int RunInfo(CContext& c) {
  c.m_driver = LoadDriver(c.m_strDriverPath);
  if (!c.m_driver) return kExitNoDriver;
  const host::CDriverModule& driver = *c.m_driver;
  const host::CExports& x = driver.Calls();
  COutput& out = StandardOutput();
  out.Printf("driver: %s\n", driver.Path().c_str());
  std::uint16_t nMajor = 0, nMinor = 0;
  x.PhysSQLVersionNumber(&nMajor, &nMinor, 0);
  out.Printf("interface version: %u.%u\n", nMajor, nMinor);
  std::uint16_t a = 0, b = 0, d = 0;
  x.SQLServerCompatible(&a, &b, &d, 0);
  out.Printf("server compatible: %u %u %u\n", a, b, d);
  out.Printf("capabilities:");
  for (std::int32_t n = 0; n <= 16; ++n) {
    // Set to zero for each number, so no answer carries over to the next.
    std::int32_t nAnswer = 0;
    x.SQLGetCapability(0, 0, n, &nAnswer, 0);
    out.Printf(" %d=%d", n, nAnswer);
  }
  out.Printf("\n");
  std::int32_t nBuildIndex = 0, nIndexInfo = 0;
  x.SQLCanBuildIndex(&nBuildIndex, 0);
  x.SQLCanFetchDataFileIndexInfo(&nIndexInfo, 0);
  std::uint16_t nInfo = 0, nRecurring = 0, nRecognize = 0, nRange = 0, nSorted = 0;
  x.SQLCanFetchDataFileInfo(&nInfo, 0);
  x.SQLCanFetchNRecurringRecords(&nRecurring, 0);
  x.SQLCanRecognizeDataFile(&nRecognize, 0);
  x.SQLCanReadRangeOfValues(&nRange, 0);
  x.SQLCanReadSortedOrder(&nSorted, 0);
  std::uint16_t nFileLock1 = 0, nFileLock2 = 0;
  x.SQLCanUseFileLocking(&nFileLock1, &nFileLock2, 0);
  out.Printf(
      "can build index: %d\ncan fetch index info: %d\ncan fetch data-file info: %u\n"
      "can fetch recurring records: %u\ncan recognize data file: %u\n"
      "can read range of values: %u\ncan read sorted order: %u\n"
      "can use locking: %u %u\n",
      nBuildIndex, nIndexInfo, nInfo, nRecurring, nRecognize, nRange, nSorted, nFileLock1,
      nFileLock2);
  // The name is asked for within a session, unlike the questions above, which need none here.
  host::CSession session(driver);
  if (session.InitResult() != zv::kResultOk) {
    out.Printf("database name: unavailable (initialisation answered %d)\n", session.InitResult());
    return kExitOk;
  }
  char* names[1] = {nullptr};
  std::uint16_t nNames = 0;
  zv::Result r = x.SQLFetchDatabaseNameVer17(names, 0, &nNames, 0, 0);
  // All three are checked because the pointer goes to %s: a good result with no name must not be
  // printed.
  if (r == zv::kResultOk && nNames == 1 && names[0] != nullptr) {
    out.Printf("database name: %s\n", names[0]);
  } else {
    out.Printf("database name: unavailable (result %d)\n", r);
  }
  // Called on both outcomes with the driver's own count, and only after the name has been printed.
  x.SQLFreeDatabaseNameVer17(names, nNames, 0);
  return kExitOk;
}

}  // namespace cli
