// standin/win32/local_server.cpp: Win32 only. The stand-in as an out-of-process COM server
// (outlook-standin.exe), the local server of "Outlook.Application": one Application object for
// the process, entered in the running object table while it runs, as Outlook's is; the process
// ends when the last reference that other processes hold is released. It exists for tests, which
// need an Outlook in a process of its own; users have Outlook.
//
//   outlook-standin.exe [/regserver | /unregserver | -Embedding]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "automation/win32/ole.h"

#include <olectl.h>

#include "automation/dispids.h"
#include "platform/platform.h"
#include "standin/objects.h"
#include "standin/win32/served_object.h"

namespace {

// Its own class identifier, apart from Outlook's and from the in-process server's.
constexpr standin::CServerClass kClass = {
    "{9F781FB6-75FE-4F8D-99F9-9BB19ABAF1E4}",
    "Outlook stand-in, local server (fixture stores, for tests)"};
const CLSID kClsid = {0x9f781fb6, 0x75fe, 0x4f8d, {0x99, 0xf9, 0x9b, 0xb1, 0x9a, 0xba, 0xf1, 0xe4}};

// Makes the server refuse to start, with the variable's text as its reason (for the tests of a
// logon whose Outlook does not start).
constexpr const char* kRefuseVariable = "ZEDOVOVA_STANDIN_REFUSE_START";
// A server that COM started for a client that never connected (it ended first) waits this long.
constexpr UINT kFirstClientMs = 60000;
// Posted to the main thread whenever the clients' last reference may have gone.
constexpr UINT kCheckIdle = WM_APP + 1;

// The one Application of the process, as Outlook has one. Its clients are the connections of
// separate engines (and the tests run one after another against it), so unlike Outlook's single
// MAPI session each GetNamespace starts a session of its own: no connection's Logoff logs another
// off or changes the profile another reads. Everything else is the stand-in's own Application.
class CServerApplication final : public automation::Dispatch {
 public:
  void AddRef() noexcept override { ::InterlockedIncrement(&m_nRefs); }
  void Release() noexcept override {
    if (::InterlockedDecrement(&m_nRefs) == 0) delete this;
  }
  automation::Variant Invoke(automation::DispId nDispId, automation::InvokeKind nKind,
                             const std::vector<automation::Variant>& args) override {
    if (nDispId == automation::dispid::kGetNamespace)
      return standin::CreateApplication()->Invoke(nDispId, nKind, args);
    return m_application->Invoke(nDispId, nKind, args);
  }

 private:
  ~CServerApplication() override = default;

  LONG m_nRefs = 1;
  automation::DispatchPtr m_application = standin::CreateApplication();
};

DWORD g_nMainThread = 0;
IDispatch* g_pApplication = nullptr;

IDispatch* ServeTheApplication() noexcept {
  g_pApplication->AddRef();
  return g_pApplication;
}

standin::CApplicationFactory g_factory(ServeTheApplication);

void OnLastReleased() { ::PostThreadMessageA(g_nMainThread, kCheckIdle, 0, 0); }

bool IsIdle() {
  return standin::CountExternalReferences() == 0 && g_factory.CountLocks() == 0;
}

void PrintUsage(std::FILE* pStream) {
  std::fputs(
      "usage: outlook-standin.exe [/regserver | /unregserver | -Embedding]\n"
      "  /regserver    register as the local server of \"Outlook.Application\" (refused while\n"
      "                the ProgID belongs to another class)\n"
      "  /unregserver  remove that registration (the ProgID only while it names this server)\n"
      "  -Embedding    serve the client that COM started the server for\n"
      "  (none)        serve until the last client that connected has released it\n",
      pStream);
}

int Register() {
  const std::string strPath = platform::GetOwnModulePath();
  if (strPath.empty()) {
    std::fputs("outlook-standin: cannot find its own path\n", stderr);
    return 1;
  }
  if (FAILED(standin::RegisterServerClass(kClass, "LocalServer32", "\"" + strPath + "\"",
                                          nullptr))) {
    std::fprintf(stderr,
                 "outlook-standin: \"Outlook.Application\" is not registered: it belongs to "
                 "another class (%s) or the class registry refused the keys\n",
                 standin::RegisteredClassOfProgId().c_str());
    return 1;
  }
  return 0;
}

// Serves until no other process holds a reference; the exit status of the process.
int Serve(bool bEmbedding) {
  if (const char* pszReason = std::getenv(kRefuseVariable); pszReason != nullptr && *pszReason) {
    std::fprintf(stderr, "outlook-standin: refusing to start: %s\n", pszReason);
    return 1;
  }
  g_nMainThread = ::GetCurrentThreadId();
  // The message queue exists before any client can post to it.
  MSG msg;
  ::PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  standin::CountExternalConnections(OnLastReleased);
  try {
    g_pApplication =
        standin::ServeObject(automation::DispatchPtr::Adopt(new CServerApplication()));
  } catch (...) {
    g_pApplication = nullptr;
  }
  DWORD nClassCookie = 0;
  DWORD nActiveCookie = 0;
  bool bRegistered = g_pApplication != nullptr &&
                     SUCCEEDED(::CoRegisterClassObject(kClsid, &g_factory, CLSCTX_LOCAL_SERVER,
                                                       REGCLS_SINGLEUSE, &nClassCookie));
  // Weak, as Outlook's entry: the table's own reference must not count as a client.
  if (bRegistered &&
      FAILED(::RegisterActiveObject(g_pApplication, kClsid, ACTIVEOBJECT_WEAK, &nActiveCookie))) {
    ::CoRevokeClassObject(nClassCookie);
    bRegistered = false;
  }
  if (!bRegistered) {
    std::fputs("outlook-standin: cannot register its class or its running object\n", stderr);
    if (g_pApplication != nullptr) g_pApplication->Release();
    ::CoUninitialize();
    return 1;
  }

  if (bEmbedding) ::SetTimer(nullptr, 0, kFirstClientMs, nullptr);
  while (::GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.hwnd == nullptr && (msg.message == kCheckIdle || msg.message == WM_TIMER)) {
      if (!IsIdle()) continue;
      // Out of the tables first, so that a client arriving now starts a server of its own; one
      // that attached meanwhile is served until it too lets go.
      if (bRegistered) {
        ::RevokeActiveObject(nActiveCookie, nullptr);
        ::CoRevokeClassObject(nClassCookie);
        bRegistered = false;
      }
      if (IsIdle()) break;
      continue;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  if (bRegistered) {
    ::RevokeActiveObject(nActiveCookie, nullptr);
    ::CoRevokeClassObject(nClassCookie);
  }
  ::CoDisconnectObject(g_pApplication, 0);
  g_pApplication->Release();
  ::CoUninitialize();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    PrintUsage(stderr);
    return 2;
  }
  const std::string strArg = argc == 2 ? argv[1] : "";
  const auto is = [&strArg](const char* pszName) {
    return (strArg.size() > 1 && (strArg[0] == '/' || strArg[0] == '-')) &&
           ::lstrcmpiA(strArg.c_str() + 1, pszName) == 0;
  };
  if (strArg.empty()) return Serve(false);
  if (is("Embedding") || is("Automation")) return Serve(true);
  if (is("regserver")) return Register();
  if (is("unregserver")) return FAILED(standin::UnregisterServerClass(kClass)) ? 1 : 0;
  if (is("?") || is("help") || strArg == "--help") {
    PrintUsage(stdout);
    return 0;
  }
  std::fprintf(stderr, "outlook-standin: unknown argument '%s'\n", argv[1]);
  PrintUsage(stderr);
  return 2;
}
