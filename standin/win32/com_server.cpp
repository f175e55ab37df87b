// standin/win32/com_server.cpp: Win32 only. The stand-in as an in-process COM server
// (outlook-standin.dll): the class factory behind "Outlook.Application" and its registration.
// It exists for tests, which need an Outlook to talk to through real COM; users have Outlook.
#include <new>
#include <string>

#include "automation/win32/com_adapter.h"
#include "automation/win32/ole.h"

#include <olectl.h>

#include "platform/platform.h"
#include "standin/objects.h"

namespace {

constexpr const char* kProgId = "Outlook.Application";
constexpr const char* kDescription = "Outlook stand-in (fixture stores, for tests)";
// The stand-in's own class identifier; never Outlook's, so a registration can tell them apart.
constexpr const char* kClsidText = "{774CCA62-148A-4025-A4F3-86C42AA75893}";
const CLSID kClsid = {0x774cca62, 0x148a, 0x4025, {0xa4, 0xf3, 0x86, 0xc4, 0x2a, 0xa7, 0x58, 0x93}};

// Factory locks; served objects are counted by their wrappers below.
LONG g_nLocks = 0;
LONG g_nObjects = 0;

// ---------------------------------------------------------------------------------------------
// Served objects
// ---------------------------------------------------------------------------------------------

// Every object handed out goes through this wrapper, which answers IUnknown and IDispatch only and
// wraps every object that a call returns. The client then sees a foreign server, as it sees
// Outlook: each call crosses IDispatch::Invoke with VARIANTs, and the client's COM adapter (the
// same code as this module's) never recognises one of its own served objects and takes a C++
// object of this module out from behind the interface.
class CServedDispatch final : public IDispatch {
 public:
  // Takes over the reference `pInner` holds.
  explicit CServedDispatch(IDispatch* pInner) noexcept : m_pInner(pInner) {
    ::InterlockedIncrement(&g_nObjects);
  }
  CServedDispatch(const CServedDispatch&) = delete;
  CServedDispatch& operator=(const CServedDispatch&) = delete;

  // A new reference to a wrapper over `pInner` (whose reference is taken over, or released when
  // memory runs out); null for null.
  static IDispatch* Wrap(IDispatch* pInner) noexcept {
    if (pInner == nullptr) return nullptr;
    auto* pWrapper = new (std::nothrow) CServedDispatch(pInner);
    if (pWrapper == nullptr) pInner->Release();
    return pWrapper;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *ppv = static_cast<IDispatch*>(this);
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
    if (FAILED(hr) || pResult == nullptr) return hr;
    if (pResult->vt == VT_DISPATCH && pResult->pdispVal != nullptr) {
      pResult->pdispVal = Wrap(pResult->pdispVal);
      if (pResult->pdispVal == nullptr) {
        pResult->vt = VT_EMPTY;
        return E_OUTOFMEMORY;
      }
    } else if (pResult->vt == VT_UNKNOWN && pResult->punkVal != nullptr) {
      IDispatch* pDispatch = nullptr;
      if (SUCCEEDED(pResult->punkVal->QueryInterface(IID_IDispatch,
                                                     reinterpret_cast<void**>(&pDispatch)))) {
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

 private:
  ~CServedDispatch() {
    m_pInner->Release();
    ::InterlockedDecrement(&g_nObjects);
  }

  IDispatch* m_pInner;
  LONG m_nRefs = 1;
};

// ---------------------------------------------------------------------------------------------
// The class factory
// ---------------------------------------------------------------------------------------------

// One static factory for the module's life; its references only keep the count COM expects.
class CApplicationFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 2; }
  ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pOuter, REFIID riid,
                                           void** ppv) noexcept override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (pOuter != nullptr) return CLASS_E_NOAGGREGATION;
    IDispatch* pApplication = nullptr;
    try {
      pApplication =
          CServedDispatch::Wrap(automation::MakeComDispatch(standin::CreateApplication()));
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    if (pApplication == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = pApplication->QueryInterface(riid, ppv);
    pApplication->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL bLock) noexcept override {
    if (bLock) {
      ::InterlockedIncrement(&g_nLocks);
    } else {
      ::InterlockedDecrement(&g_nLocks);
    }
    return S_OK;
  }
};

CApplicationFactory g_factory;

// ---------------------------------------------------------------------------------------------
// Registration in HKEY_CLASSES_ROOT, as regsvr32 servers register: the tests register it in a
// Wine prefix of their own, whose class registry does not see per-user classes
// (HKCU\Software\Classes)
// ---------------------------------------------------------------------------------------------

bool SetValue(const std::string& strKey, const char* pszName, const std::string& strValue) {
  HKEY hKey = nullptr;
  if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, strKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const LONG nResult =
      ::RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                       static_cast<DWORD>(strValue.size() + 1));
  ::RegCloseKey(hKey);
  return nResult == ERROR_SUCCESS;
}

// The CLSID the class registry gives the ProgID; empty for none.
std::string RegisteredClsid() {
  char szValue[64] = "";
  LONG nSize = sizeof szValue;
  const std::string strKey = std::string(kProgId) + "\\CLSID";
  if (::RegQueryValueA(HKEY_CLASSES_ROOT, strKey.c_str(), szValue, &nSize) != ERROR_SUCCESS)
    return {};
  return szValue;
}

void DeleteTree(const std::string& strKey) { ::RegDeleteTreeA(HKEY_CLASSES_ROOT, strKey.c_str()); }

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
  return g_nLocks == 0 && g_nObjects == 0 ? S_OK : S_FALSE;
}

HRESULT STDAPICALLTYPE DllRegisterServer() {
  // The ProgID may already belong to Outlook itself: taking it over would break the user's own
  // Outlook automation, so that registration is refused and left as it is.
  const std::string strExisting = RegisteredClsid();
  if (!strExisting.empty() && ::lstrcmpiA(strExisting.c_str(), kClsidText) != 0)
    return SELFREG_E_CLASS;
  const std::string strPath = platform::GetOwnModulePath();
  if (strPath.empty()) return SELFREG_E_CLASS;
  const std::string strClass = std::string("CLSID\\") + kClsidText;
  const std::string strProgId = std::string(kProgId);
  const bool bOk = SetValue(strClass, nullptr, kDescription) &&
                   SetValue(strClass + "\\ProgID", nullptr, kProgId) &&
                   SetValue(strClass + "\\InprocServer32", nullptr, strPath) &&
                   SetValue(strClass + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                   SetValue(strProgId, nullptr, kDescription) &&
                   SetValue(strProgId + "\\CLSID", nullptr, kClsidText);
  if (!bOk) {
    DeleteTree(strClass);
    DeleteTree(strProgId);
    return SELFREG_E_CLASS;
  }
  return S_OK;
}

HRESULT STDAPICALLTYPE DllUnregisterServer() {
  DeleteTree(std::string("CLSID\\") + kClsidText);
  // The ProgID goes only while it still names the stand-in.
  const std::string strProgId = std::string(kProgId);
  char szValue[64] = "";
  LONG nSize = sizeof szValue;
  if (::RegQueryValueA(HKEY_CLASSES_ROOT, (strProgId + "\\CLSID").c_str(), szValue, &nSize) ==
          ERROR_SUCCESS &&
      ::lstrcmpiA(szValue, kClsidText) == 0) {
    DeleteTree(strProgId);
  }
  return S_OK;
}

}  // extern "C"
