// host/cli/main.cpp: the zedovova command: Outlook folders as tables, through the driver's exports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/driver_module.h"

namespace {

const char kUsage[] =
    "usage: zedovova [--driver PATH] COMMAND [OPTIONS]\n"
    "\n"
    "Reads Outlook folders as tables through the zedovova driver, the way a report engine does.\n"
    "\n"
    "commands:\n"
    "  info     load the driver and print its version, capability and database answers\n"
    "\n"
    "options:\n"
    "  --driver PATH   the driver module to load (default: the one beside this program,\n"
    "                  or $ZEDOVOVA_DRIVER)\n"
    "  --help          this text; COMMAND --help for a command's own\n";

const char kInfoUsage[] =
    "usage: zedovova info\n"
    "\n"
    "Loads the driver and prints what it answers to the engine's version, capability and\n"
    "database-name calls.\n";

std::string DefaultDriverPath() {
  const char* env = std::getenv("ZEDOVOVA_DRIVER");
  if (env != nullptr && *env != '\0') return env;
  return host::ExecutableDirectory() + host::DriverFileName();
}

int RunInfo(const host::DriverModule& driver) {
  const host::Exports& x = driver.Calls();
  std::printf("driver: %s\n", driver.Path().c_str());

  std::uint16_t nMajor = 0, nMinor = 0;
  x.PhysSQLVersionNumber(&nMajor, &nMinor, 0);
  std::printf("interface version: %u.%u\n", nMajor, nMinor);

  std::uint16_t a = 0, b = 0, c = 0;
  x.SQLServerCompatible(&a, &b, &c, 0);
  std::printf("server compatible: %u %u %u\n", a, b, c);

  std::printf("capabilities:");
  for (std::int32_t n = 0; n <= 16; ++n) {
    std::int32_t nAnswer = 0;
    x.SQLGetCapability(0, 0, n, &nAnswer, 0);
    std::printf(" %d=%d", n, nAnswer);
  }
  std::printf("\n");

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
  std::printf("can build index: %d\ncan fetch index info: %d\ncan fetch data-file info: %u\n"
              "can fetch recurring records: %u\ncan recognize data file: %u\n"
              "can read range of values: %u\ncan read sorted order: %u\n"
              "can use locking: %u %u\n",
              nBuildIndex, nIndexInfo, nInfo, nRecurring, nRecognize, nRange, nSorted, nFileLock1,
              nFileLock2);

  zv::Result r = x.SQLInitPhysicalDatabase(0);
  if (r != zv::kResultOk) {
    std::printf("database name: unavailable (initialisation answered %d)\n", r);
    return 0;
  }
  char* names[1] = {nullptr};
  std::uint16_t nNames = 0;
  r = x.SQLFetchDatabaseNameVer17(names, 0, &nNames, 0, 0);
  if (r == zv::kResultOk && nNames == 1 && names[0] != nullptr) {
    std::printf("database name: %s\n", names[0]);
  } else {
    std::printf("database name: unavailable (result %d)\n", r);
  }
  x.SQLFreeDatabaseNameVer17(names, nNames, 0);
  x.SQLTermPhysicalDatabase(0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string driverPath;
  std::size_t i = 0;
  for (; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (args[i] == "--driver") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "zedovova: --driver needs a path\n");
        return 2;
      }
      driverPath = args[++i];
      continue;
    }
    break;
  }
  if (i >= args.size()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string command = args[i++];
  std::vector<std::string> rest(args.begin() + static_cast<long>(i), args.end());

  if (command != "info") {
    std::fprintf(stderr, "zedovova: unknown command '%s' (try zedovova --help)\n",
                 command.c_str());
    return 2;
  }
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      std::fputs(kInfoUsage, stdout);
      return 0;
    }
    std::fprintf(stderr, "zedovova info: unknown option '%s'\n", a.c_str());
    return 2;
  }

  if (driverPath.empty()) driverPath = DefaultDriverPath();
  std::string error;
  auto driver = host::DriverModule::Load(driverPath, error);
  if (!driver) {
    std::fprintf(stderr, "zedovova: %s\n", error.c_str());
    return 1;
  }
  return RunInfo(*driver);
}
