// tests/windows/local_server_test.cpp: Win32 only, in the local server's prefix. The driver
// against Outlook in a process of its own (outlook-standin.exe): attaching to a running server,
// starting one, the server dying in the middle of a read or refusing to start, and calls from a
// thread other than the one that logged on.
#include <gtest/gtest.h>

#include "automation/win32/ole.h"

#include <olectl.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "automation/create_object.h"
#include "host/engine.h"
#include "tests/e2e/driver_suite.h"
#include "tests/e2e/standin_calls.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

const char kServerName[] = "outlook-standin.exe";
const char kServerPath[] = ZEDOVOVA_BIN_DIR "/outlook-standin.exe";
const char kSample[] = ZEDOVOVA_BIN_DIR "/samples/personal-folders.json";
const wchar_t kServerClsid[] = L"{9F781FB6-75FE-4F8D-99F9-9BB19ABAF1E4}";
const char kNotInstalledText[] = "Microsoft Outlook is not properly installed.";
constexpr int kSampleInboxItems = 20;

// The process ids of the stand-in servers running in this prefix.
std::vector<DWORD> ServerProcesses() {
  std::vector<DWORD> ids;
  HANDLE hSnapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (hSnapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL b = ::Process32First(hSnapshot, &entry); b; b = ::Process32Next(hSnapshot, &entry)) {
    if (::lstrcmpiA(entry.szExeFile, kServerName) == 0) ids.push_back(entry.th32ProcessID);
  }
  ::CloseHandle(hSnapshot);
  return ids;
}

// Waits (at most 30 seconds) until `condition` holds; whether it did.
bool WaitFor(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    ::Sleep(50);
  }
  return true;
}

// Whether a server has entered its Application in the running object table. Asked without
// taking the object: a reference of the test's would be one more client keeping it alive.
bool IsInRunningObjectTable() {
  IRunningObjectTable* pTable = nullptr;
  if (FAILED(::GetRunningObjectTable(0, &pTable))) return false;
  IMoniker* pMoniker = nullptr;
  bool bRunning = false;
  if (SUCCEEDED(::CreateItemMoniker(L"!", kServerClsid, &pMoniker))) {
    bRunning = pTable->IsRunning(pMoniker) == S_OK;
    pMoniker->Release();
  }
  pTable->Release();
  return bRunning;
}

// A server started by the test, as a user starts Outlook; ended by the test if it still runs
// when the object goes.
class CStartedServer {
 public:
  CStartedServer() {
    std::string strCommand = std::string("\"") + kServerPath + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (::CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                         nullptr, nullptr, &startup, &info)) {
      ::CloseHandle(info.hThread);
      m_hProcess = info.hProcess;
      m_nId = info.dwProcessId;
    }
  }
  ~CStartedServer() {
    if (m_hProcess == nullptr) return;
    if (::WaitForSingleObject(m_hProcess, 0) == WAIT_TIMEOUT) ::TerminateProcess(m_hProcess, 9);
    ::CloseHandle(m_hProcess);
  }
  CStartedServer(const CStartedServer&) = delete;
  CStartedServer& operator=(const CStartedServer&) = delete;

  bool IsStarted() const { return m_hProcess != nullptr; }
  DWORD Id() const { return m_nId; }
  // Whether the process ended within 30 seconds.
  bool WaitForEnd() const { return ::WaitForSingleObject(m_hProcess, 30000) == WAIT_OBJECT_0; }

 private:
  HANDLE m_hProcess = nullptr;
  DWORD m_nId = 0;
};

class LocalServer : public e2e::DriverSuite {
 protected:
  void SetUp() override {
    ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_EQ(0, s_pDriver->Calls().SQLInitPhysicalDatabase(0));
    // A store where the sample's folders are not: a logon served from it cannot resolve them.
    std::ofstream(m_dir.Path() + "/other.json")
        << R"({"store": "Other Folders", "storeId": "other", "folders": [
               {"name": "Inbox", "itemType": "mail", "entryId": "other-inbox"}]})";
    testsupport::SetEnvironment("ZEDOVOVA_STORES", kSample);
    testsupport::UnsetEnvironment("ZEDOVOVA_PROFILES");
    ASSERT_TRUE(ServerProcesses().empty()) << "a server of an earlier test is still running";
  }
  void TearDown() override {
    m_pTable.reset();
    m_pConnection.reset();
    s_pDriver->Calls().SQLTermPhysicalDatabase(0);
    testsupport::UnsetEnvironment("ZEDOVOVA_STORES");
    testsupport::UnsetEnvironment("ZEDOVOVA_STANDIN_REFUSE_START");
    testsupport::UnsetEnvironment("ZEDOVOVA_STANDIN_CALL_DELAY_US");
    EXPECT_TRUE(WaitFor([] { return ServerProcesses().empty(); }))
        << "the server outlived its clients";
    ::CoUninitialize();
  }

  // Logs on to the sample's Inbox; the result and the driver's text.
  zv::Result LogOn(std::string& error) {
    host::CConnection::COptions options;
    options.m_strLocation = "Personal Folders@Inbox";
    options.m_strItemType = "Mail";
    zv::Result r = 0;
    m_pConnection = host::CConnection::LogOn(*s_pDriver, options, r, error);
    return r;
  }
  // Logs on and opens the Inbox with its Subject selected; false on failure (reported).
  bool OpenInbox() {
    std::string error;
    EXPECT_EQ(zv::kResultOk, LogOn(error)) << error;
    if (m_pConnection == nullptr) return false;
    zv::Result r = 0;
    m_pTable = host::CTable::Open(*m_pConnection, "Inbox", r, error);
    EXPECT_EQ(zv::kResultOk, r) << error;
    if (m_pTable == nullptr) return false;
    const int nSubject = m_pTable->FindField("Subject");
    EXPECT_GE(nSubject, 0);
    return m_pTable->Select({nSubject}, {}, -1) == zv::kResultOk;
  }
  // One read: its result, whether it gave a record, and the driver's text.
  zv::Result ReadOne(bool& bRead, std::string& error) {
    std::uint32_t nSkipped = 0;
    bRead = false;
    return m_pTable->Read(bRead, nSkipped, error);
  }
  // Reads to the end; the records read, -1 when a read fails (reported).
  int ReadToEnd() {
    int nRecords = 0;
    for (;;) {
      bool bRead = false;
      std::string error;
      const zv::Result r = ReadOne(bRead, error);
      EXPECT_EQ(zv::kResultOk, r) << error;
      if (r != zv::kResultOk) return -1;
      if (!bRead) return nRecords;
      ++nRecords;
    }
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<host::CConnection> m_pConnection;
  std::unique_ptr<host::CTable> m_pTable;
};

// This prefix's "Outlook.Application" belongs to the local server; the in-process server's
// registration leaves it as it is.
TEST_F(LocalServer, TheProgIdNamesTheLocalServerAndTheInProcessServerLeavesItAlone) {
  CLSID clsid;
  ASSERT_EQ(S_OK, ::CLSIDFromProgID(L"Outlook.Application", &clsid));
  OLECHAR szClsid[40];
  ASSERT_NE(0, ::StringFromGUID2(clsid, szClsid, 40));
  EXPECT_STREQ(kServerClsid, szClsid);
  char szServer[MAX_PATH + 3] = "";
  LONG nSize = sizeof szServer;
  ASSERT_EQ(ERROR_SUCCESS,
            ::RegQueryValueA(HKEY_CLASSES_ROOT,
                             "CLSID\\{9F781FB6-75FE-4F8D-99F9-9BB19ABAF1E4}\\LocalServer32",
                             szServer, &nSize));
  EXPECT_NE(nullptr, std::strstr(szServer, kServerName)) << szServer;

  HMODULE hDll = ::LoadLibraryA(ZEDOVOVA_BIN_DIR "/outlook-standin.dll");
  ASSERT_NE(nullptr, hDll);
  using Register = HRESULT(STDAPICALLTYPE*)();
  auto pfnRegister = reinterpret_cast<Register>(::GetProcAddress(hDll, "DllRegisterServer"));
  auto pfnUnregister = reinterpret_cast<Register>(::GetProcAddress(hDll, "DllUnregisterServer"));
  ASSERT_NE(nullptr, pfnRegister);
  ASSERT_NE(nullptr, pfnUnregister);
  EXPECT_EQ(SELFREG_E_CLASS, pfnRegister());
  EXPECT_EQ(S_OK, pfnUnregister());
  ::FreeLibrary(hDll);
  ASSERT_EQ(S_OK, ::CLSIDFromProgID(L"Outlook.Application", &clsid));
  ASSERT_NE(0, ::StringFromGUID2(clsid, szClsid, 40));
  EXPECT_STREQ(kServerClsid, szClsid);
}

TEST_F(LocalServer, TheDriverAttachesToTheServerAlreadyRunning) {
  CStartedServer server;  // serves the sample: it takes this environment
  ASSERT_TRUE(server.IsStarted());
  ASSERT_TRUE(WaitFor(IsInRunningObjectTable)) << "the server never entered its Application";
  // A server the driver started now would serve the other store, where the Inbox is not.
  testsupport::SetEnvironment("ZEDOVOVA_STORES", m_dir.Path() + "/other.json");
  ASSERT_TRUE(OpenInbox());
  EXPECT_EQ(kSampleInboxItems, ReadToEnd());
  EXPECT_EQ(std::vector<DWORD>{server.Id()}, ServerProcesses());
  // The driver was its last client.
  m_pTable.reset();
  m_pConnection.reset();
  EXPECT_TRUE(server.WaitForEnd());
}

TEST_F(LocalServer, TheDriverStartsAServerWhenNoneRuns) {
  ASSERT_FALSE(IsInRunningObjectTable());
  ASSERT_TRUE(OpenInbox());
  const std::vector<DWORD> started = ServerProcesses();
  EXPECT_EQ(1u, started.size());
  EXPECT_TRUE(IsInRunningObjectTable()) << "the server's Application is not in the table";
  // What another process reaches of it: IUnknown and IDispatch, nothing else.
  {
    CLSID clsid;
    ASSERT_EQ(S_OK, ::CLSIDFromString(kServerClsid, &clsid));
    IUnknown* pRunning = nullptr;
    ASSERT_EQ(S_OK, ::GetActiveObject(clsid, nullptr, &pRunning));
    const struct {
      const char* pszName;
      const IID& iid;
      HRESULT hExpected;
    } kInterfaces[] = {
        {"IDispatch", IID_IDispatch, S_OK},
        {"IExternalConnection", IID_IExternalConnection, E_NOINTERFACE},
        {"IClassFactory", IID_IClassFactory, E_NOINTERFACE},
        {"IPersist", IID_IPersist, E_NOINTERFACE},
    };
    for (const auto& c : kInterfaces) {
      SCOPED_TRACE(c.pszName);
      void* p = nullptr;
      EXPECT_EQ(c.hExpected, pRunning->QueryInterface(c.iid, &p));
      if (p != nullptr) static_cast<IUnknown*>(p)->Release();
    }
    pRunning->Release();
  }
  // A second connection meanwhile attaches to the same server, whose sessions stay apart: the
  // second one's log-off leaves the first one reading.
  {
    std::string error;
    host::CConnection::COptions options;
    options.m_strLocation = "Personal Folders@Calendar";
    zv::Result r = 0;
    std::unique_ptr<host::CConnection> pSecond =
        host::CConnection::LogOn(*s_pDriver, options, r, error);
    EXPECT_EQ(zv::kResultOk, r) << error;
    EXPECT_EQ(started, ServerProcesses());
  }
  EXPECT_EQ(kSampleInboxItems, ReadToEnd());
  m_pTable.reset();
  m_pConnection.reset();
  EXPECT_TRUE(WaitFor([] { return ServerProcesses().empty(); }));
  EXPECT_FALSE(IsInRunningObjectTable());
}

TEST_F(LocalServer, AServerKilledInTheMiddleOfAReadEndsThatReadWithAClearText) {
  ASSERT_TRUE(OpenInbox());
  bool bRead = false;
  std::string error;
  ASSERT_EQ(zv::kResultOk, ReadOne(bRead, error)) << error;
  ASSERT_TRUE(bRead);
  const std::vector<DWORD> servers = ServerProcesses();
  ASSERT_EQ(1u, servers.size());
  HANDLE hServer = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, servers[0]);
  ASSERT_NE(nullptr, hServer);
  ASSERT_TRUE(::TerminateProcess(hServer, 9));
  EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(hServer, 30000));
  ::CloseHandle(hServer);

  EXPECT_EQ(zv::kResultMessage, ReadOne(bRead, error));
  EXPECT_NE(std::string::npos, error.find("Outlook has gone away")) << error;
  EXPECT_LE(error.size(), 254u);
  // Closing and logging off what is left neither hangs nor crashes.
  m_pTable.reset();
  m_pConnection.reset();

  // The engine's next logon starts a new server.
  ASSERT_TRUE(OpenInbox());
  EXPECT_EQ(kSampleInboxItems, ReadToEnd());
  const std::vector<DWORD> restarted = ServerProcesses();
  ASSERT_EQ(1u, restarted.size());
  EXPECT_NE(servers[0], restarted[0]);
}

TEST_F(LocalServer, AServerThatRefusesToStartFailsTheLogonWithMessage3000) {
  testsupport::SetEnvironment("ZEDOVOVA_STANDIN_REFUSE_START", "its store is locked");
  std::string error;
  EXPECT_EQ(zv::kResultMessage, LogOn(error));
  EXPECT_EQ(nullptr, m_pConnection);
  EXPECT_EQ(kNotInstalledText, error);
  EXPECT_TRUE(ServerProcesses().empty());
  // Once it starts again, so does the logon.
  testsupport::UnsetEnvironment("ZEDOVOVA_STANDIN_REFUSE_START");
  EXPECT_EQ(zv::kResultOk, LogOn(error)) << error;
}

TEST_F(LocalServer, TheServerSpendsItsCallDelayOnEachCallAndABadSettingFailsTheLogon) {
  // The server takes the setting from the environment it starts in, the test's.
  testsupport::SetEnvironment("ZEDOVOVA_STANDIN_CALL_DELAY_US", "fast");
  std::string error;
  EXPECT_NE(zv::kResultOk, LogOn(error));
  EXPECT_EQ(nullptr, m_pConnection);
  EXPECT_NE(std::string::npos, error.find("ZEDOVOVA_STANDIN_CALL_DELAY_US")) << error;
  ASSERT_TRUE(WaitFor([] { return ServerProcesses().empty(); }));

  // A lower bound only: the delay is the behaviour here, not a speed.
  constexpr double kDelayMs = 5;
  testsupport::SetEnvironment("ZEDOVOVA_STANDIN_CALL_DELAY_US", "5000");
  ASSERT_TRUE(OpenInbox());
  // The server the driver started (from the running object table), released before the logoff.
  const automation::DispatchPtr application = automation::CreateObject("Outlook.Application");
  ASSERT_TRUE(application);
  const std::uint32_t nBefore = e2e::StandInCalls(application);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(kSampleInboxItems, ReadToEnd());
  const double dElapsedMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The questions of the count itself are neither counted nor delayed.
  const std::uint32_t nCalls = e2e::StandInCalls(application) - nBefore;
  EXPECT_GE(nCalls, 3u * kSampleInboxItems);
  EXPECT_GE(dElapsedMs, nCalls * kDelayMs);
}

TEST_F(LocalServer, CallsFromAnotherThreadFailAtOnceWithAClearText) {
  ASSERT_TRUE(OpenInbox());
  zv::Result nOther = zv::kResultOk;
  std::string otherError;
  // A thread that has initialised COM and one that has not.
  for (bool bComOnThread : {true, false}) {
    SCOPED_TRACE(bComOnThread ? "COM initialised" : "no COM");
    std::thread other([&] {
      if (bComOnThread) (void)::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      bool bRead = false;
      nOther = ReadOne(bRead, otherError);
      if (bComOnThread) ::CoUninitialize();
    });
    other.join();
    EXPECT_EQ(zv::kResultMessage, nOther);
    EXPECT_NE(std::string::npos, otherError.find("belong to the thread that logged on"))
        << otherError;
  }
  // The thread that logged on reads on.
  bool bRead = false;
  std::string error;
  EXPECT_EQ(zv::kResultOk, ReadOne(bRead, error)) << error;
  EXPECT_TRUE(bRead);
}

}  // namespace
