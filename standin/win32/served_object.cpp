// standin/win32/served_object.cpp: Win32 only. The wrapper every served object goes through, the
// count of its external connections, and the class registration both servers write.
#include "standin/win32/served_object.h"

#include <new>

#include "automation/win32/com_adapter.h"

#include <olectl.h>

#include "platform/platform.h"

namespace standin {
namespace {

// Wraps automation objects in reference-counted COM objects, hands them out through a class
// factory and writes or removes the class keys in the registry. ServeObject makes the first
// wrapper; from then on Invoke forwards to the inner object and wraps an object result before the
// caller sees it, so wrapping spreads along the path of calls. The wrappers share two process-wide
// counts, one of live wrappers and one of strong external connections, and the second calls the
// installed callback when it returns to zero. Registration reads the ProgID's current class before
// it writes, and removal reads it before it deletes the ProgID.
constexpr const char* kProgId = "Outlook.Application";

LONG g_nObjects = 0;
LONG g_nExternal = 0;
// Doubles as the switch for external counting: while it is null, wrappers refuse
// IExternalConnection.
void (*g_pfnLastReleased)() = nullptr;

// Answers IUnknown and IDispatch only (and IExternalConnection, which COM asks in this process
// and no client can reach, when a local server counts its clients), and wraps every object that
// a call returns. The client's COM adapter (the same code as this module's) then never
// recognises one of its own served objects and takes a C++ object of this module out from
// behind the interface.
class CServedDispatch final : public IDispatch, public IExternalConnection {
 public:
  // Takes over the reference `pInner` holds.
  explicit CServedDispatch(IDispatch* pInner) noexcept : m_pInner(pInner) {
    ::InterlockedIncrement(&g_nObjects);
  }
  // A copy would share m_pInner without a reference of its own, and the two destructors would
  // release it twice.
  CServedDispatch(const CServedDispatch&) = delete;
  CServedDispatch& operator=(const CServedDispatch&) = delete;

  // A new reference to a wrapper over `pInner` (whose reference is taken over, or released when
  // memory runs out); null for null.
  static IDispatch* Wrap(IDispatch* pInner) noexcept {
    if (pInner == nullptr) return nullptr;
    auto* pWrapper = new (std::nothrow) CServedDispatch(pInner);
    // No wrapper exists to own the reference here, so it is dropped at once and callers need no
    // cleanup of their own.
    if (pWrapper == nullptr) pInner->Release();
    return pWrapper;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (ppv == nullptr) return E_POINTER;
    // Both bases derive from IUnknown, so the cast must name one. Using the IDispatch side for
    // both identifiers gives the object a single IUnknown pointer, by which COM judges identity.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    if (g_pfnLastReleased != nullptr && IsEqualIID(riid, IID_IExternalConnection)) {
      *ppv = static_cast<IExternalConnection*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() noexcept override {
    return static_cast<ULONG>(::InterlockedIncrement(&m_nRefs));
  }
  ULONG STDMETHODCALLTYPE Release() noexcept override {
    // The result comes from the decrement itself, because m_nRefs is gone once the object has
    // deleted itself.
    const LONG n = ::InterlockedDecrement(&m_nRefs);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pnCount) noexcept override {
    return m_pInner->GetTypeInfoCount(pnCount);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT nInfo, LCID lcid,
                                        ITypeInfo** ppInfo) noexcept override {
    return m_pInner->GetTypeInfo(nInfo, lcid, ppInfo);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* pNames, UINT nNames, LCID lcid,
                                          DISPID* pIds) noexcept override {
    return m_pInner->GetIDsOfNames(riid, pNames, nNames, lcid, pIds);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID nId, REFIID riid, LCID lcid, WORD nFlags,
                                   DISPPARAMS* pParams, VARIANT* pResult, EXCEPINFO* pException,
                                   UINT* pnArgError) noexcept override {
    HRESULT hr =
        m_pInner->Invoke(nId, riid, lcid, nFlags, pParams, pResult, pException, pnArgError);
    // A failed call or a caller that wants no result leaves nothing to wrap.
    if (FAILED(hr) || pResult == nullptr) return hr;
    if (pResult->vt == VT_DISPATCH && pResult->pdispVal != nullptr) {
      // The reference held by the result moves into the wrapper, and the wrapper's first reference
      // takes its place, so no AddRef or Release is needed.
      pResult->pdispVal = Wrap(pResult->pdispVal);
      if (pResult->pdispVal == nullptr) {
        // Wrap has already released the inner object, so the result is marked empty and the caller
        // has nothing to clear.
        pResult->vt = VT_EMPTY;
        return E_OUTOFMEMORY;
      }
    } else if (pResult->vt == VT_UNKNOWN && pResult->punkVal != nullptr) {
      // An object returned as IUnknown is wrapped only if it also offers IDispatch; otherwise it
      // passes through unchanged.
      IDispatch* pDispatch = nullptr;
      if (SUCCEEDED(pResult->punkVal->QueryInterface(IID_IDispatch,
                                                     reinterpret_cast<void**>(&pDispatch)))) {
        // QueryInterface added a second reference, which the wrapper will own, so the result's
        // original one is released here.
        pResult->punkVal->Release();
        pResult->punkVal = Wrap(pDispatch);
        if (pResult->punkVal == nullptr) {
          pResult->vt = VT_EMPTY;
          return E_OUTOFMEMORY;
        }
      }
    }
    return hr;
  }

  // Weak connections (a running object table entry made weak) keep no client alive.
  DWORD STDMETHODCALLTYPE AddConnection(DWORD nType, DWORD) noexcept override {
    if ((nType & EXTCONN_STRONG) == 0) return 0;
    // The count covers all wrappers together: one strong connection on each of two objects makes
    // 2, and the callback runs only after both have ended.
    return static_cast<DWORD>(::InterlockedIncrement(&g_nExternal));
  }
  DWORD STDMETHODCALLTYPE ReleaseConnection(DWORD nType, DWORD, BOOL) noexcept override {
    if ((nType & EXTCONN_STRONG) == 0) return 0;
    const LONG n = ::InterlockedDecrement(&g_nExternal);
    // The callback runs inside COM's release call, so it should stay short; the local server's
    // only posts a message and checks for idleness later.
    if (n == 0 && g_pfnLastReleased != nullptr) g_pfnLastReleased();
    return static_cast<DWORD>(n);
  }

 private:
  ~CServedDispatch() {
    m_pInner->Release();
    ::InterlockedDecrement(&g_nObjects);
  }

  IDispatch* m_pInner;
  // Starts at 1 for the caller of Wrap, who must release it.
  LONG m_nRefs = 1;
};

// ---------------------------------------------------------------------------------------------
// Registration in HKEY_CLASSES_ROOT, as self-registering servers register: the tests register
// the servers in Wine prefixes of their own, whose class registry does not see per-user classes
// (HKCU\Software\Classes)
// ---------------------------------------------------------------------------------------------

bool SetValue(const std::string& strKey, const char* pszName, const std::string& strValue) {
  HKEY hKey = nullptr;
  // Opens the key if it exists and creates it, with any missing parent keys, if it does not. A
  // null pszName then writes the key's default value.
  if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, strKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The size counts the terminating null, as REG_SZ data requires.
  const LONG nResult =
      ::RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                       static_cast<DWORD>(strValue.size() + 1));
  ::RegCloseKey(hKey);
  return nResult == ERROR_SUCCESS;
}

// The result is ignored, so a key that is already absent does not stop the caller.
void DeleteTree(const std::string& strKey) { ::RegDeleteTreeA(HKEY_CLASSES_ROOT, strKey.c_str()); }

}  // namespace

IDispatch* ServeObject(const automation::DispatchPtr& object) noexcept {
  return CServedDispatch::Wrap(automation::MakeComDispatch(object));
}

LONG CountServedObjects() noexcept { return g_nObjects; }

void CountExternalConnections(void (*pfnLastReleased)()) noexcept {
  g_pfnLastReleased = pfnLastReleased;
}

LONG CountExternalReferences() noexcept { return g_nExternal; }

HRESULT STDMETHODCALLTYPE CApplicationFactory::QueryInterface(REFIID riid, void** ppv) noexcept {
  if (ppv == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CApplicationFactory::CreateInstance(IUnknown* pOuter, REFIID riid,
                                                              void** ppv) noexcept {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (pOuter != nullptr) return CLASS_E_NOAGGREGATION;
  IDispatch* pApplication = m_pfnApplication();
  if (pApplication == nullptr) return E_OUTOFMEMORY;
  // QueryInterface takes the client's own reference; the one from m_pfnApplication is then
  // released whether or not the interface was found.
  const HRESULT hr = pApplication->QueryInterface(riid, ppv);
  pApplication->Release();
  return hr;
}

HRESULT STDMETHODCALLTYPE CApplicationFactory::LockServer(BOOL bLock) noexcept {
  if (bLock) {
    ::InterlockedIncrement(&m_nLocks);
  } else {
    ::InterlockedDecrement(&m_nLocks);
  }
  return S_OK;
}

std::string RegisteredClassOfProgId() {
  // A class identifier in braces takes 38 characters and a null, 39 bytes in all, so it fits.
  char szValue[64] = "";
  LONG nSize = sizeof szValue;
  const std::string strKey = std::string(kProgId) + "\\CLSID";
  if (::RegQueryValueA(HKEY_CLASSES_ROOT, strKey.c_str(), szValue, &nSize) != ERROR_SUCCESS)
    return {};
  return szValue;
}

HRESULT RegisterServerClass(const CServerClass& serverClass, const char* pszServerKey,
                            const std::string& strServer, const char* pszThreadingModel) {
  const std::string strExisting = RegisteredClassOfProgId();
  // The comparison ignores case because hexadecimal digits may be stored in either. An empty or
  // matching class lets the same server register again over its own keys.
  if (!strExisting.empty() && ::lstrcmpiA(strExisting.c_str(), serverClass.pszClsid) != 0)
    return SELFREG_E_CLASS;
  const std::string strClass = std::string("CLSID\\") + serverClass.pszClsid;
  const std::string strServerKey = strClass + "\\" + pszServerKey;
  const std::string strProgId = kProgId;
  // The chain stops at the first failed write. The ProgID's CLSID value comes last, so on a first
  // registration the ProgID names the class only once the class's own keys are complete.
  const bool bOk =
      SetValue(strClass, nullptr, serverClass.pszDescription) &&
      SetValue(strClass + "\\ProgID", nullptr, kProgId) &&
      SetValue(strServerKey, nullptr, strServer) &&
      (pszThreadingModel == nullptr ||
       SetValue(strServerKey, "ThreadingModel", pszThreadingModel)) &&
      SetValue(strProgId, nullptr, serverClass.pszDescription) &&
      SetValue(strProgId + "\\CLSID", nullptr, serverClass.pszClsid);
  if (!bOk) {
    DeleteTree(strClass);
    DeleteTree(strProgId);
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT UnregisterServerClass(const CServerClass& serverClass) {
  DeleteTree(std::string("CLSID\\") + serverClass.pszClsid);
  // With no class registered the text is empty and matches nothing, so the ProgID key is left
  // alone.
  if (::lstrcmpiA(RegisteredClassOfProgId().c_str(), serverClass.pszClsid) == 0)
    DeleteTree(kProgId);
  return S_OK;
}

}  // namespace standin
