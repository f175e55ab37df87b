// host/cli/main.cpp: the zedovova command: Outlook folders as tables, through the driver's exports.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "automation/create_object.h"
#include "automation/dispatch_driver.h"
#include "automation/dispids.h"
#include "host/driver_module.h"

namespace {

namespace dispid = automation::dispid;

const char kUsage[] =
    "usage: zedovova [--driver PATH] COMMAND [OPTIONS]\n"
    "\n"
    "Reads Outlook folders as tables through the zedovova driver, the way a report engine does.\n"
    "\n"
    "commands:\n"
    "  info     load the driver and print its version, capability and database answers\n"
    "  folders  log on to a profile and print its folder tree: each folder's item type and\n"
    "           data-source location\n"
    "  choose   log on through the driver with the Choose Folder dialog and print the location\n"
    "           and item type it chose\n"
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

const char kFoldersUsage[] =
    "usage: zedovova folders [--profile NAME] [--password-stdin]\n"
    "\n"
    "Logs on to an Outlook profile (default: the default profile) and prints every folder of\n"
    "every store, indented by level, with its item type and its data-source location (folder\n"
    "names joined by '@').\n"
    "\n"
    "options:\n"
    "  --profile NAME     the profile to log on to\n"
    "  --password-stdin   read the profile's password from the first line of standard input\n";

const char kChooseUsage[] =
    "usage: zedovova choose [--profile NAME] [--password-stdin] [--location LOCATION]\n"
    "\n"
    "Logs on through the driver the way a report engine does when the user is to pick the data\n"
    "source: the driver shows its Choose Folder dialog (on a terminal: arrow keys move, Right\n"
    "opens, Enter opens or chooses, Esc cancels). Prints the location and the item-type name the\n"
    "driver wrote back into the logon record, then logs off. Without a terminal the dialog counts\n"
    "as cancelled.\n"
    "\n"
    "options:\n"
    "  --profile NAME       the profile to log on to\n"
    "  --password-stdin     read the profile's password from the first line of standard input\n"
    "  --location LOCATION  the stored location the dialog starts at\n";

std::string DefaultDriverPath() {
  const char* env = std::getenv("ZEDOVOVA_DRIVER");
  if (env != nullptr && *env != '\0') return env;
  return host::ExecutableDirectory() + host::DriverFileName();
}

// The options `folders` and `choose` share.
struct LogonOptions {
  std::string strProfile;
  std::string strPassword;
  std::string strLocation;
  bool bHasLocation = false;
};

// Reads the password from the first line of standard input, without its line end.
bool ReadPassword(std::string& password) {
  if (!std::getline(std::cin, password) && password.empty()) return false;
  while (!password.empty() && (password.back() == '\r' || password.back() == '\n')) {
    password.pop_back();
  }
  return true;
}

// Parses a command's options; `usage` answers --help. Returns -1 to go on, else the exit code.
int ParseLogonOptions(const char* command, const char* usage, bool bAllowLocation,
                      const std::vector<std::string>& args, LogonOptions& options) {
  bool bPasswordFromStdin = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (a == "--password-stdin") {
      bPasswordFromStdin = true;
      continue;
    }
    if (a == "--profile" || (bAllowLocation && a == "--location")) {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "zedovova %s: %s needs a value\n", command, a.c_str());
        return 2;
      }
      if (a == "--profile") {
        options.strProfile = args[++i];
      } else {
        options.strLocation = args[++i];
        options.bHasLocation = true;
      }
      continue;
    }
    if (a == "--password") {
      std::fprintf(stderr,
                   "zedovova %s: a password is never taken from the command line; use "
                   "--password-stdin\n",
                   command);
      return 2;
    }
    std::fprintf(stderr, "zedovova %s: unknown option '%s'\n", command, a.c_str());
    return 2;
  }
  if (bPasswordFromStdin && !ReadPassword(options.strPassword)) {
    std::fprintf(stderr, "zedovova %s: no password on standard input\n", command);
    return 2;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// info
// ---------------------------------------------------------------------------------------------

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
  std::printf(
      "can build index: %d\ncan fetch index info: %d\ncan fetch data-file info: %u\n"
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

// ---------------------------------------------------------------------------------------------
// folders
// ---------------------------------------------------------------------------------------------

// Outlook's item-type numbers, as the folder tree shows them.
const char* ItemTypeName(std::int32_t nItemType) {
  switch (nItemType) {
    case dispid::kItemTypeMail:
      return "Mail";
    case dispid::kItemTypeAppointment:
      return "Appointment";
    case dispid::kItemTypeContact:
      return "Contact";
    case dispid::kItemTypeTask:
      return "Task";
    case dispid::kItemTypeJournal:
      return "Journal Entry";
    case dispid::kItemTypeNote:
      return "Note";
    default:
      return "Other";
  }
}

// Prints the folders of `folders` and, below each, its own; `strParent` is the location of the
// folder that holds them (empty at the top level).
void PrintFolders(automation::DispatchDriver& folders, const std::string& strParent, int nDepth) {
  for (std::int32_t i = 1; i <= folders.GetCount(); ++i) {
    std::unique_ptr<automation::DispatchDriver> pFolder = folders.GetItem(i);
    std::string indent(static_cast<std::size_t>(2 * nDepth), ' ');
    if (!pFolder) {
      std::printf("%s(folder %d: no object)\n", indent.c_str(), i);
      continue;
    }
    std::string strName;
    try {
      strName = pFolder->GetString(dispid::kName);
    } catch (const CException& e) {
      std::printf("%s(folder %d: name unreadable: %s)\n", indent.c_str(), i, e.what());
      continue;
    }
    std::string strLocation = strParent.empty() ? strName : strParent + "@" + strName;
    std::string strType;
    try {
      std::int32_t nType = pFolder->GetLong(dispid::kDefaultItemType);
      strType = std::string(ItemTypeName(nType)) + " (" + std::to_string(nType) + ")";
    } catch (const CException&) {
      strType = "unreadable";
    }
    std::printf("%s%s  [%s]  %s\n", indent.c_str(), strName.c_str(), strType.c_str(),
                strLocation.c_str());
    std::unique_ptr<automation::DispatchDriver> pSubfolders;
    try {
      pSubfolders = pFolder->GetObject(dispid::kFolders);
    } catch (const CException& e) {
      std::printf("%s  (subfolders unreadable: %s)\n", indent.c_str(), e.what());
      continue;
    }
    if (pSubfolders) PrintFolders(*pSubfolders, strLocation, nDepth + 1);
  }
}

int RunFolders(const LogonOptions& options) {
  automation::DispatchPtr app = automation::CreateObject("Outlook.Application");
  if (!app) {
    std::fprintf(stderr, "zedovova folders: Outlook.Application cannot be created\n");
    return 1;
  }
  automation::DispatchDriver application(app);
  try {
    std::unique_ptr<automation::DispatchDriver> pNameSpace =
        application.CallObjectMethod(dispid::kGetNamespace, {automation::StringArg("MAPI")});
    if (!pNameSpace) {
      std::fprintf(stderr, "zedovova folders: Outlook gave no MAPI namespace\n");
      return 1;
    }
    try {
      // Profile, password, no profile dialog, a session of its own.
      pNameSpace->CallMethod(
          dispid::kLogon,
          {automation::StringArg(options.strProfile), automation::StringArg(options.strPassword),
           automation::Variant::Bool(0), automation::Variant::Bool(1)});
    } catch (const CException& e) {
      std::fprintf(stderr, "zedovova folders: the logon to profile '%s' failed: %s\n",
                   options.strProfile.c_str(), e.what());
      return 1;
    }
    int nResult = 0;
    try {
      std::unique_ptr<automation::DispatchDriver> pTop = pNameSpace->GetObject(dispid::kFolders);
      if (pTop) PrintFolders(*pTop, "", 0);
    } catch (const CException& e) {
      std::fprintf(stderr, "zedovova folders: %s\n", e.what());
      nResult = 1;
    }
    pNameSpace->CallMethod(dispid::kLogoff);
    return nResult;
  } catch (const CException& e) {
    std::fprintf(stderr, "zedovova folders: %s\n", e.what());
    return 1;
  }
}

// ---------------------------------------------------------------------------------------------
// choose
// ---------------------------------------------------------------------------------------------

void CopyField(char* pszField, std::size_t nSize, const std::string& text) {
  std::size_t n = std::min(text.size(), nSize - 1);
  std::memcpy(pszField, text.data(), n);
  pszField[n] = '\0';
}

std::string FieldText(const char* pszField, std::size_t nSize) {
  return std::string(pszField, strnlen(pszField, nSize));
}

int RunChoose(const host::DriverModule& driver, const LogonOptions& options) {
  const host::Exports& x = driver.Calls();
  zv::Result r = x.SQLInitPhysicalDatabase(0);
  if (r != zv::kResultOk) {
    std::fprintf(stderr, "zedovova choose: the driver did not initialise (result %d)\n", r);
    return 1;
  }
  auto pRecord = std::make_unique<zv::LogonRecord>();
  std::memset(pRecord.get(), 0, sizeof(zv::LogonRecord));
  CopyField(pRecord->szProfile, sizeof pRecord->szProfile, options.strProfile);
  if (options.bHasLocation) {
    CopyField(pRecord->szLocation, sizeof pRecord->szLocation, options.strLocation);
  }
  zv::ExtendableOptions logonOptions{};
  logonOptions.nSize = sizeof logonOptions;
  logonOptions.nLogonMode = 2;  // always the Choose Folder dialog
  char szError[255] = "";
  void* hConnection = nullptr;
  r = x.SQLLogOnSQLServerWithExtendableOptions(
      pRecord.get(), &hConnection, options.strPassword.c_str(), 0, &logonOptions, szError);
  int nExit = 0;
  if (r == zv::kResultOk) {
    std::printf("location: %s\n",
                FieldText(pRecord->szLocation, sizeof pRecord->szLocation).c_str());
    std::printf("item type: %s\n",
                FieldText(pRecord->szItemType, sizeof pRecord->szItemType).c_str());
    x.SQLLogOffSQLServer(hConnection, 0);
  } else if (r == 6) {
    std::fprintf(stderr, "zedovova choose: no folder was chosen, or the logon failed (result 6)\n");
    nExit = 1;
  } else {
    szError[sizeof szError - 1] = '\0';
    std::fprintf(stderr, "zedovova choose: the logon failed (result %d)%s%s\n", r,
                 szError[0] != '\0' ? ": " : "", szError);
    nExit = 1;
  }
  x.SQLTermPhysicalDatabase(0);
  return nExit;
}

std::unique_ptr<host::DriverModule> LoadDriver(std::string path) {
  if (path.empty()) path = DefaultDriverPath();
  std::string error;
  auto driver = host::DriverModule::Load(path, error);
  if (!driver) std::fprintf(stderr, "zedovova: %s\n", error.c_str());
  return driver;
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

  if (command == "info") {
    for (const std::string& a : rest) {
      if (a == "--help" || a == "-h") {
        std::fputs(kInfoUsage, stdout);
        return 0;
      }
      std::fprintf(stderr, "zedovova info: unknown option '%s'\n", a.c_str());
      return 2;
    }
    auto driver = LoadDriver(driverPath);
    return driver ? RunInfo(*driver) : 1;
  }
  if (command == "folders") {
    LogonOptions options;
    int nExit = ParseLogonOptions("folders", kFoldersUsage, false, rest, options);
    if (nExit >= 0) return nExit;
    return RunFolders(options);
  }
  if (command == "choose") {
    LogonOptions options;
    int nExit = ParseLogonOptions("choose", kChooseUsage, true, rest, options);
    if (nExit >= 0) return nExit;
    auto driver = LoadDriver(driverPath);
    return driver ? RunChoose(*driver, options) : 1;
  }
  std::fprintf(stderr, "zedovova: unknown command '%s' (try zedovova --help)\n", command.c_str());
  return 2;
}
