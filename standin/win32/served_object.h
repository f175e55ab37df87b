// standin/win32/served_object.h: Win32 only. What the stand-in's two COM servers share: its
// objects served through IUnknown and IDispatch alone, and the registration of
// "Outlook.Application" in the class registry.
#pragma once

#include <string>

#include "automation/dispatch.h"
#include "automation/win32/ole.h"

namespace standin {

// `object` behind the served wrapper (a new reference for the caller); null for null or when
// memory runs out. Every object a call on it returns is wrapped the same way, so a client sees a
// foreign server, as it sees Outlook: each call crosses IDispatch::Invoke with VARIANTs.
IDispatch* ServeObject(const automation::DispatchPtr& object) noexcept;

// The number of served wrappers alive in this process.
LONG CountServedObjects() noexcept;

// Makes every served wrapper answer IExternalConnection, through which COM reports the strong
// references that other processes hold (a local server's only way to see its clients: the stubs
// hold one reference each, however many proxies point at them). `pfnLastReleased` runs, on the
// thread of the call that released it, whenever the count of those references falls to zero.
// Call before serving any object.
void CountExternalConnections(void (*pfnLastReleased)()) noexcept;
// The strong references that other processes hold on served objects.
LONG CountExternalReferences() noexcept;

// The class factory of "Outlook.Application", one static object for the server's life (its
// references only keep the count COM expects). CreateInstance answers the object that
// `pfnApplication` gives (a new reference, null when memory runs out) without aggregation.
class CApplicationFactory final : public IClassFactory {
 public:
  explicit CApplicationFactory(IDispatch* (*pfnApplication)()) noexcept
      : m_pfnApplication(pfnApplication) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override;
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 2; }
  ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pOuter, REFIID riid,
                                           void** ppv) noexcept override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL bLock) noexcept override;

  // The locks clients hold through LockServer.
  LONG CountLocks() const noexcept { return m_nLocks; }

 private:
  IDispatch* (*m_pfnApplication)();
  LONG m_nLocks = 0;
};

// The class identifier of one server, as text ("{...}").
struct CServerClass {
  const char* pszClsid;
  const char* pszDescription;
};

// Registers `serverClass` as the class of "Outlook.Application" in HKEY_CLASSES_ROOT, with
// `pszServerKey` ("InprocServer32" or "LocalServer32") holding `strServer` and, when given,
// `pszThreadingModel`. The ProgID may already belong to Outlook itself or to the other stand-in
// server: taking it over would break that registration, so it is refused (SELFREG_E_CLASS) and
// left as it is. A half-written registration is removed again.
HRESULT RegisterServerClass(const CServerClass& serverClass, const char* pszServerKey,
                            const std::string& strServer, const char* pszThreadingModel);
// Removes the class's key, and the ProgID while it still names that class.
HRESULT UnregisterServerClass(const CServerClass& serverClass);
// The class identifier the class registry gives "Outlook.Application"; empty for none.
std::string RegisteredClassOfProgId();

}  // namespace standin
