// tests/windows/choose_folder.cpp: Win32 only. A logon in mode 2 through the built module, as the
// engine makes it when the user is to pick the folder: it shows the Choose Folder dialog, then
// prints the result and what the logon wrote back, for screenshot_test.sh.
//   choose_folder DRIVER LOCATION
#include <cstdio>
#include <cstring>
#include <string>

#include "host/driver_module.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: choose_folder DRIVER LOCATION\n");
    return 100;
  }
  std::string error;
  std::unique_ptr<host::CDriverModule> driver = host::CDriverModule::Load(argv[1], error);
  if (driver == nullptr) {
    std::fprintf(stderr, "choose_folder: %s\n", error.c_str());
    return 101;
  }
  const host::CExports& x = driver->Calls();
  if (x.SQLInitPhysicalDatabase(0) != 0) return 102;

  zv::LogonRecord logon;
  std::memset(&logon, 0, sizeof logon);
  std::snprintf(logon.szLocation, sizeof logon.szLocation, "%s", argv[2]);
  zv::ExtendableOptions options{};
  options.nSize = 8;
  options.nLogonMode = 2;
  host::H hConnection = nullptr;
  char szError[255] = "";
  const zv::Result nResult =
      x.SQLLogOnSQLServerWithExtendableOptions(&logon, &hConnection, "", 0, &options, szError);
  std::printf("result %d\nlocation %s\nitem type %s\nmessage %s\n", static_cast<int>(nResult),
              logon.szLocation, logon.szItemType, szError);
  std::fflush(stdout);
  if (nResult == zv::kResultOk) x.SQLLogOffSQLServer(hConnection, 0);
  x.SQLTermPhysicalDatabase(0);
  return static_cast<int>(nResult);
}
