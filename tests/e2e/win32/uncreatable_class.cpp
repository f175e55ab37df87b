// tests/e2e/win32/uncreatable_class.cpp: Win32 only. An uncreatable class through a class
// object registered in this process, which COM finds before the registry of the prefix (shared
// by every test running in parallel, so never changed by one).
#include "tests/e2e/uncreatable_class.h"

#include <stdexcept>

#include "automation/win32/ole.h"

namespace testsupport {
namespace {

// A factory whose objects can never be made, as when the server fails to start.
class CFailingFactory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() noexcept override { return 2; }
  ULONG STDMETHODCALLTYPE Release() noexcept override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** ppv) noexcept override {
    if (ppv != nullptr) *ppv = nullptr;
    return CO_E_SERVER_EXEC_FAILURE;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) noexcept override { return S_OK; }
};

CFailingFactory g_failingFactory;

}  // namespace

ScopedUncreatableClass::ScopedUncreatableClass(const std::string&, const std::string& strProgId) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    throw std::runtime_error("CoInitializeEx failed");
  std::wstring wideProgId(strProgId.begin(), strProgId.end());  // ProgIDs are ASCII
  CLSID clsid;
  DWORD nCookie = 0;
  if (FAILED(::CLSIDFromProgID(wideProgId.c_str(), &clsid)) ||
      FAILED(::CoRegisterClassObject(clsid, &g_failingFactory,
                                     CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                     &nCookie))) {
    ::CoUninitialize();
    throw std::runtime_error("cannot register a failing class object for " + strProgId);
  }
  m_nCookie = nCookie;
}

ScopedUncreatableClass::~ScopedUncreatableClass() {
  ::CoRevokeClassObject(static_cast<DWORD>(m_nCookie));
  ::CoUninitialize();
}

}  // namespace testsupport
