// standin/win32/com_server.cpp: Win32 only. The stand-in as an in-process COM server
// (outlook-standin.dll): the class factory behind "Outlook.Application" and its registration.
// It exists for tests, which need an Outlook to talk to through real COM; users have Outlook.
#include <string>

#include "automation/win32/ole.h"

#include <olectl.h>

#include "platform/platform.h"
#include "standin/objects.h"
#include "standin/win32/served_object.h"

namespace {

// The stand-in's own class identifier; never Outlook's, so a registration can tell them apart.
constexpr standin::CServerClass kClass = {"{774CCA62-148A-4025-A4F3-86C42AA75893}",
                                          "Outlook stand-in (fixture stores, for tests)"};
const CLSID kClsid = {0x774cca62, 0x148a, 0x4025, {0xa4, 0xf3, 0x86, 0xc4, 0x2a, 0xa7, 0x58, 0x93}};

// Every client gets an Application of its own.
IDispatch* NewApplication() noexcept {
  try {
    return standin::ServeObject(standin::CreateApplication());
  } catch (...) {
    return nullptr;
  }
}

standin::CApplicationFactory g_factory(NewApplication);

}  // namespace

// The signatures are COM's; each is exported undecorated through outlook-standin.def.
extern "C" {

HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, kClsid)) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return g_factory.CountLocks() == 0 && standin::CountServedObjects() == 0 ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllRegisterServer() {
  const std::string strPath = platform::GetOwnModulePath();
  if (strPath.empty()) return SELFREG_E_CLASS;
  return standin::RegisterServerClass(kClass, "InprocServer32", strPath, "Apartment");
}

HRESULT STDAPICALLTYPE DllUnregisterServer() { return standin::UnregisterServerClass(kClass); }

}  // extern "C"
