// tests/windows/cli_export_test.cpp: Win32 only. The zedovova command of the Windows build
// exporting the sample store to SQLite through the driver and real COM, read back as read gives it.
#include <gtest/gtest.h>

#include "platform/win32/win32.h"

#include <string>
#include <thread>
#include <vector>

#include "tests/host/export_check.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

using json = nlohmann::json;

const char kCli[] = ZEDOVOVA_BIN_DIR "/zedovova.exe";
const char kSample[] = ZEDOVOVA_BIN_DIR "/samples/personal-folders.json";

struct Outcome {
  DWORD nExit = static_cast<DWORD>(-1);
  std::string strOut;
  std::string strErr;
};

// Everything `hPipe` gives until it closes.
std::string ReadAll(HANDLE hPipe) {
  std::string text;
  char ab[4096];
  DWORD n = 0;
  while (::ReadFile(hPipe, ab, sizeof ab, &n, nullptr) && n > 0) text.append(ab, n);
  return text;
}

// Runs the command with `args` (none holds a quote), its output and errors captured.
Outcome RunCli(const std::vector<std::string>& args) {
  std::string strCommand = std::string("\"") + kCli + "\"";
  for (const std::string& arg : args) strCommand += " \"" + arg + "\"";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE hOutRead, hOutWrite, hErrRead, hErrWrite;
  Outcome o;
  if (!::CreatePipe(&hOutRead, &hOutWrite, &inherit, 0)) return o;
  if (!::CreatePipe(&hErrRead, &hErrWrite, &inherit, 0)) return o;
  ::SetHandleInformation(hOutRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(hErrRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = hOutWrite;
  startup.hStdError = hErrWrite;
  PROCESS_INFORMATION info{};
  const BOOL bStarted = ::CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, TRUE,
                                         CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  ::CloseHandle(hOutWrite);
  ::CloseHandle(hErrWrite);
  if (bStarted) {
    // Both pipes at once, so that neither can fill up while the other is read.
    std::thread errors([&] { o.strErr = ReadAll(hErrRead); });
    o.strOut = ReadAll(hOutRead);
    errors.join();
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::GetExitCodeProcess(info.hProcess, &o.nExit);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
  }
  ::CloseHandle(hOutRead);
  ::CloseHandle(hErrRead);
  return o;
}

TEST(CliExportUnderWine, TheWholeSampleExportsAsReadGivesIt) {
  testsupport::TempDir files;
  testsupport::SetEnvironment("ZEDOVOVA_STORES", kSample);
  const std::string db = files.Path() + "\\sample.db";
  Outcome o = RunCli({"export", "--sqlite", db, "--memo"});
  ASSERT_EQ(0u, o.nExit) << o.strErr;

  Outcome folders = RunCli({"folders", "--format", "json"});
  ASSERT_EQ(0u, folders.nExit) << folders.strErr;
  sqlite3* pDb = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(db.c_str(), &pDb, SQLITE_OPEN_READONLY, nullptr));
  int nTables = 0;
  for (const json& folder : exportcheck::JsonLines(folders.strOut)) {
    if (folder["Item Type"] == "Note") continue;  // no table type reads notes
    const std::string location = folder["Location"];
    SCOPED_TRACE(location);
    Outcome read = RunCli({"read", "--location", location, "--format", "json", "--memo"});
    ASSERT_EQ(0u, read.nExit) << read.strErr;
    exportcheck::ExpectTableHoldsRecords(pDb, location, exportcheck::JsonLines(read.strOut));
    ++nTables;
  }
  sqlite3_close(pDb);
  EXPECT_EQ(11, nTables);
  EXPECT_EQ(std::vector<std::string>{"sample.db"}, files.Entries()) << "memo files left behind";
  testsupport::UnsetEnvironment("ZEDOVOVA_STORES");
}

}  // namespace
