// tests/automation/win32/com_fakes.h: Win32 only. In-process COM objects for the adapter tests: an
// IDispatch that records its calls and answers as told, and a plain IUnknown; both count the
// objects alive so a test can check that everything it made was released.
#pragma once

#include <functional>
#include <vector>

#include "automation/win32/ole.h"

namespace comfakes {

// Fake COM objects alive in this process.
inline long g_nLiveObjects = 0;

// An object with IUnknown only (no IDispatch).
class CFakeUnknown : public IUnknown {
 public:
  CFakeUnknown() { ++g_nLiveObjects; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown)) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_nRefs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = --m_nRefs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  LONG Refs() const { return m_nRefs; }

 private:
  virtual ~CFakeUnknown() { --g_nLiveObjects; }
  LONG m_nRefs = 1;
};

// An IDispatch that records every call (arguments copied, in COM's order) and then runs its
// handler, or, without one, returns a copy of m_result.
class CFakeDispatch : public IDispatch {
 public:
  using Handler = std::function<HRESULT(DISPPARAMS* pParams, VARIANT* pResult, EXCEPINFO* pInfo)>;

  CFakeDispatch() {
    ++g_nLiveObjects;
    ::VariantInit(&m_result);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_nRefs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG n = --m_nRefs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pnCount) override {
    *pnCount = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID nDispId, REFIID riid, LCID, WORD nFlags,
                                   DISPPARAMS* pParams, VARIANT* pResult, EXCEPINFO* pInfo,
                                   UINT*) override {
    ++m_nCalls;
    m_nLastDispId = nDispId;
    m_nLastFlags = nFlags;
    m_bLastIidNull = IsEqualIID(riid, IID_NULL) != 0;
    m_nLastNamedArgs = pParams->cNamedArgs;
    ClearRecorded();
    for (UINT i = 0; i < pParams->cArgs; ++i) {
      m_lastArgs.emplace_back();
      ::VariantInit(&m_lastArgs.back());
      ::VariantCopy(&m_lastArgs.back(), &pParams->rgvarg[i]);
    }
    if (m_handler) return m_handler(pParams, pResult, pInfo);
    if (pResult != nullptr) return ::VariantCopy(pResult, &m_result);
    return S_OK;
  }

  // Drops the copies of the last call's arguments (and the references they hold).
  void ClearRecorded() {
    for (VARIANT& value : m_lastArgs) ::VariantClear(&value);
    m_lastArgs.clear();
  }

  LONG Refs() const { return m_nRefs; }

  Handler m_handler;
  VARIANT m_result;  // cleared by the destructor
  int m_nCalls = 0;
  DISPID m_nLastDispId = -1;
  WORD m_nLastFlags = 0;
  bool m_bLastIidNull = false;
  UINT m_nLastNamedArgs = 0;
  std::vector<VARIANT> m_lastArgs;  // in COM's order: the last declared argument first

 private:
  virtual ~CFakeDispatch() {
    ClearRecorded();
    ::VariantClear(&m_result);
    --g_nLiveObjects;
  }
  LONG m_nRefs = 1;
};

// Answers every call with its first (COM order: last) argument.
inline CFakeDispatch::Handler EchoArgument() {
  return [](DISPPARAMS* pParams, VARIANT* pResult, EXCEPINFO*) -> HRESULT {
    if (pParams->cArgs == 0) return DISP_E_BADPARAMCOUNT;
    return ::VariantCopy(pResult, &pParams->rgvarg[0]);
  };
}

}  // namespace comfakes
