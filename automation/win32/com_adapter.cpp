// automation/win32/com_adapter.cpp: Win32 only. IDispatch as Dispatch and back, and the VARIANT,
// BSTR and SAFEARRAY conversions between COM and the core.
#include "automation/win32/com_adapter.h"

#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "automation/dispatch_driver.h"
#include "platform/platform.h"

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "BSTRs hold UTF-16 code units");

namespace automation {
namespace {

// Asks a COM object whether it is one of our own Dispatch objects served to COM (see
// CComDispatchServer): QueryInterface for this identifier answers with the server itself. It is
// private to this module, so a foreign object never answers it.
// {6B3C1E52-9A47-4F0B-8D21-5E7C0A9F4D13}
const IID kIID_CoreDispatch = {0x6b3c1e52, 0x9a47, 0x4f0b,
                               {0x8d, 0x21, 0x5e, 0x7c, 0x0a, 0x9f, 0x4d, 0x13}};

[[noreturn]] void ThrowHResult(HRESULT hResult) {
  throw AutomationError(static_cast<std::int32_t>(hResult), DescribeHResult(hResult));
}

// A call that never reached the object: what the engine's user can do about it comes first.
[[noreturn]] void ThrowCallFailure(HRESULT hResult) {
  const char* pszWhy = nullptr;
  switch (static_cast<unsigned long>(hResult)) {
    case 0x80010007:  // RPC_E_SERVER_DIED
    case 0x80010012:  // RPC_E_SERVER_DIED_DNE
    case 0x80010108:  // RPC_E_DISCONNECTED
    case 0x800401FD:  // CO_E_OBJNOTCONNECTED
    case 0x800706BA:  // RPC_S_SERVER_UNAVAILABLE
    case 0x800706BE:  // RPC_S_CALL_FAILED
    case 0x800706BF:  // RPC_S_CALL_FAILED_DNE
      pszWhy = "Outlook has gone away (its process ended or let go of its objects); log on again: ";
      break;
    case 0x8001010E:  // RPC_E_WRONG_THREAD
    case 0x800401F0:  // CO_E_NOTINITIALIZED
      pszWhy = "Outlook's objects belong to the thread that logged on; call the driver there: ";
      break;
    default:
      ThrowHResult(hResult);
  }
  throw AutomationError(static_cast<std::int32_t>(hResult), pszWhy + DescribeHResult(hResult));
}

std::string ToAnsi(const OLECHAR* pszText, UINT nLength) {
  std::string out;
  if (pszText == nullptr || nLength == 0) return out;
  std::u16string wide(reinterpret_cast<const char16_t*>(pszText), nLength);
  if (!platform::ConvertFromUtf16(0, wide, out)) out.clear();
  return out;
}

std::u16string FromBstr(BSTR bstr) {
  if (bstr == nullptr) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(bstr), ::SysStringLen(bstr));
}

BSTR MakeBstr(const std::u16string& text) {
  BSTR bstr = ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                  static_cast<UINT>(text.size()));
  if (bstr == nullptr) throw std::bad_alloc();
  return bstr;
}

// ---------------------------------------------------------------------------------------------
// RAII owners for the COM values made while converting, so every path frees them
// ---------------------------------------------------------------------------------------------

class CVariantHolder {
 public:
  CVariantHolder() noexcept { ::VariantInit(&m_value); }
  ~CVariantHolder() { ::VariantClear(&m_value); }
  CVariantHolder(const CVariantHolder&) = delete;
  CVariantHolder& operator=(const CVariantHolder&) = delete;
  VARIANT* Get() noexcept { return &m_value; }

 private:
  VARIANT m_value;
};

// The VARIANTs of one call's arguments, cleared together.
class CVariantArray {
 public:
  explicit CVariantArray(std::size_t nCount) : m_values(nCount) {
    for (VARIANT& value : m_values) ::VariantInit(&value);
  }
  ~CVariantArray() {
    for (VARIANT& value : m_values) {
      // An argument may carry a secret (Logon's password): no copy of it goes back to the heap.
      if (value.vt == VT_BSTR && value.bstrVal != nullptr)
        platform::WipeMemory(value.bstrVal, ::SysStringByteLen(value.bstrVal));
      ::VariantClear(&value);
    }
  }
  CVariantArray(const CVariantArray&) = delete;
  CVariantArray& operator=(const CVariantArray&) = delete;
  VARIANT* Data() noexcept { return m_values.empty() ? nullptr : m_values.data(); }
  VARIANT& operator[](std::size_t i) noexcept { return m_values[i]; }

 private:
  std::vector<VARIANT> m_values;
};

class CSafeArrayAccess {
 public:
  explicit CSafeArrayAccess(SAFEARRAY* pArray) : m_pArray(pArray) {
    HRESULT hr = ::SafeArrayAccessData(m_pArray, &m_pData);
    if (FAILED(hr)) ThrowHResult(hr);
  }
  ~CSafeArrayAccess() { ::SafeArrayUnaccessData(m_pArray); }
  CSafeArrayAccess(const CSafeArrayAccess&) = delete;
  CSafeArrayAccess& operator=(const CSafeArrayAccess&) = delete;
  template <typename T>
  T* Data() const noexcept {
    return static_cast<T*>(m_pData);
  }

 private:
  SAFEARRAY* m_pArray;
  void* m_pData = nullptr;
};

// Owns a SAFEARRAY being built until it is handed over with Detach.
class CSafeArrayHolder {
 public:
  explicit CSafeArrayHolder(SAFEARRAY* pArray) noexcept : m_pArray(pArray) {}
  ~CSafeArrayHolder() {
    if (m_pArray != nullptr) ::SafeArrayDestroy(m_pArray);
  }
  CSafeArrayHolder(const CSafeArrayHolder&) = delete;
  CSafeArrayHolder& operator=(const CSafeArrayHolder&) = delete;
  SAFEARRAY* Get() const noexcept { return m_pArray; }
  SAFEARRAY* Detach() noexcept {
    SAFEARRAY* p = m_pArray;
    m_pArray = nullptr;
    return p;
  }

 private:
  SAFEARRAY* m_pArray;
};

struct SysStringDeleter {
  void operator()(OLECHAR* p) const noexcept { ::SysFreeString(p); }
};

// Frees the three strings an EXCEPINFO may carry.
class CExcepInfoHolder {
 public:
  CExcepInfoHolder() noexcept { ZeroMemory(&m_info, sizeof m_info); }
  ~CExcepInfoHolder() {
    ::SysFreeString(m_info.bstrSource);
    ::SysFreeString(m_info.bstrDescription);
    ::SysFreeString(m_info.bstrHelpFile);
  }
  CExcepInfoHolder(const CExcepInfoHolder&) = delete;
  CExcepInfoHolder& operator=(const CExcepInfoHolder&) = delete;
  EXCEPINFO* Get() noexcept { return &m_info; }

 private:
  EXCEPINFO m_info;
};

// ---------------------------------------------------------------------------------------------
// A COM object seen as a Dispatch
// ---------------------------------------------------------------------------------------------

// The thread whose single-threaded apartment the calling thread is; 0 when it is in none (the
// multi-threaded apartment, whose objects any of its threads may call, or no COM at all).
DWORD SingleThreadedApartmentOwner() noexcept {
  APTTYPE nType;
  APTTYPEQUALIFIER nQualifier;
  if (FAILED(::CoGetApartmentType(&nType, &nQualifier))) return 0;
  return nType == APTTYPE_STA || nType == APTTYPE_MAINSTA ? ::GetCurrentThreadId() : 0;
}

// Holds one reference: the object's IDispatch when it has one, else its IUnknown (a VT_UNKNOWN
// value of an object without IDispatch still travels through the core and back to COM).
class CComObjectAdapter final : public Dispatch {
 public:
  // Adopts the reference; exactly one of the two is set.
  CComObjectAdapter(IUnknown* pUnknown, IDispatch* pDispatch) noexcept
      : m_pUnknown(pUnknown), m_pDispatch(pDispatch), m_nOwner(SingleThreadedApartmentOwner()) {}

  void AddRef() noexcept override { ::InterlockedIncrement(&m_nRefs); }
  void Release() noexcept override {
    if (::InterlockedDecrement(&m_nRefs) == 0) delete this;
  }
  Variant Invoke(DispId nDispId, InvokeKind nKind, const std::vector<Variant>& args) override;

  // The object as IUnknown (an IDispatch is one); the adapter keeps the reference.
  IUnknown* GetUnknown() const noexcept {
    return m_pDispatch != nullptr ? static_cast<IUnknown*>(m_pDispatch) : m_pUnknown;
  }
  // Null for an object without IDispatch.
  IDispatch* GetComDispatch() const noexcept { return m_pDispatch; }

 private:
  ~CComObjectAdapter() override { GetUnknown()->Release(); }

  LONG m_nRefs = 1;
  IUnknown* m_pUnknown;
  IDispatch* m_pDispatch;
  // An object got in a single-threaded apartment is called from that thread only: COM's
  // proxies refuse other threads, and an in-process object would be reached unguarded.
  DWORD m_nOwner;
};

Variant CComObjectAdapter::Invoke(DispId nDispId, InvokeKind nKind,
                                  const std::vector<Variant>& args) {
  if (m_pDispatch == nullptr) ThrowHResult(E_NOINTERFACE);
  if (m_nOwner != 0 && m_nOwner != ::GetCurrentThreadId()) ThrowCallFailure(RPC_E_WRONG_THREAD);

  // COM takes the arguments last first.
  const std::size_t nCount = args.size();
  CVariantArray comArgs(nCount);
  for (std::size_t i = 0; i < nCount; ++i) ToComVariant(args[i], &comArgs[nCount - 1 - i]);
  DISPPARAMS params{comArgs.Data(), nullptr, static_cast<UINT>(nCount), 0};

  CVariantHolder result;
  CExcepInfoHolder excepInfo;
  UINT nArgError = 0;
  WORD nFlags = nKind == InvokeKind::Method ? DISPATCH_METHOD : DISPATCH_PROPERTYGET;
  HRESULT hr = m_pDispatch->Invoke(nDispId, IID_NULL, LOCALE_USER_DEFAULT, nFlags, &params,
                                   result.Get(), excepInfo.Get(), &nArgError);
  if (hr == DISP_E_EXCEPTION) {
    EXCEPINFO* pInfo = excepInfo.Get();
    if (pInfo->pfnDeferredFillIn != nullptr) pInfo->pfnDeferredFillIn(pInfo);
    // The object's own code says more than DISP_E_EXCEPTION does; a 16-bit wCode has none.
    HRESULT nCode = FAILED(pInfo->scode) ? pInfo->scode : hr;
    std::string text = ToAnsi(pInfo->bstrDescription, ::SysStringLen(pInfo->bstrDescription));
    if (text.empty()) text = DescribeHResult(nCode);
    throw AutomationError(static_cast<std::int32_t>(nCode), std::move(text));
  }
  if (FAILED(hr)) ThrowCallFailure(hr);
  return FromComVariant(*result.Get());
}

// ---------------------------------------------------------------------------------------------
// A Dispatch seen as a COM object
// ---------------------------------------------------------------------------------------------

class CComDispatchServer final : public IDispatch {
 public:
  explicit CComDispatchServer(DispatchPtr object) noexcept : m_object(std::move(object)) {}
  CComDispatchServer(const CComDispatchServer&) = delete;
  CComDispatchServer& operator=(const CComDispatchServer&) = delete;

  const DispatchPtr& GetObject() const noexcept { return m_object; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        IsEqualIID(riid, kIID_CoreDispatch)) {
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
    LONG n = ::InterlockedDecrement(&m_nRefs);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pnCount) noexcept override {
    if (pnCount == nullptr) return E_POINTER;
    *pnCount = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppInfo) noexcept override {
    if (ppInfo != nullptr) *ppInfo = nullptr;
    return DISP_E_BADINDEX;
  }
  // The core's objects are called by DISPID only; they have no names to look up.
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT nNames, LCID,
                                          DISPID* pIds) noexcept override {
    for (UINT i = 0; pIds != nullptr && i < nNames; ++i) pIds[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID nDispId, REFIID riid, LCID, WORD nFlags,
                                   DISPPARAMS* pParams, VARIANT* pResult, EXCEPINFO* pExcepInfo,
                                   UINT* pnArgError) noexcept override;

 private:
  ~CComDispatchServer() = default;

  LONG m_nRefs = 1;
  DispatchPtr m_object;
};

HRESULT STDMETHODCALLTYPE CComDispatchServer::Invoke(DISPID nDispId, REFIID riid, LCID,
                                                     WORD nFlags, DISPPARAMS* pParams,
                                                     VARIANT* pResult, EXCEPINFO* pExcepInfo,
                                                     UINT* pnArgError) noexcept {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (pParams == nullptr) return E_INVALIDARG;
  if (pParams->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (pParams->cArgs != 0 && pParams->rgvarg == nullptr) return E_INVALIDARG;
  if (pResult != nullptr) ::VariantInit(pResult);
  // Script clients ask for "method or property get" at once; the core's objects answer a
  // member one way, and a member called with that pair is a method call.
  InvokeKind nKind;
  if ((nFlags & DISPATCH_METHOD) != 0) {
    nKind = InvokeKind::Method;
  } else if ((nFlags & DISPATCH_PROPERTYGET) != 0) {
    nKind = InvokeKind::PropertyGet;
  } else {
    return DISP_E_MEMBERNOTFOUND;  // the core's objects are read-only
  }

  std::vector<Variant> args;
  // The served object's arguments may carry a secret (Logon's password): wiped on every way out.
  CWipeStringArgs wipe(args);
  UINT nConverting = 0;
  try {
    args.reserve(pParams->cArgs);
    for (nConverting = 0; nConverting < pParams->cArgs; ++nConverting)
      args.push_back(FromComVariant(pParams->rgvarg[pParams->cArgs - 1 - nConverting]));
  } catch (const AutomationError& error) {
    if (pnArgError != nullptr) *pnArgError = pParams->cArgs - 1 - nConverting;
    return static_cast<HRESULT>(error.GetHResult());
  } catch (...) {
    return E_OUTOFMEMORY;
  }

  try {
    Variant value = m_object->Invoke(nDispId, nKind, args);
    if (pResult != nullptr) ToComVariant(value, pResult);
    return S_OK;
  } catch (const AutomationError& error) {
    if (pExcepInfo == nullptr) return static_cast<HRESULT>(error.GetHResult());
    ZeroMemory(pExcepInfo, sizeof *pExcepInfo);
    pExcepInfo->scode = static_cast<SCODE>(error.GetHResult());
    std::u16string text;
    if (platform::ConvertToUtf16(0, error.GetMessage(), text) && !text.empty()) {
      pExcepInfo->bstrDescription = ::SysAllocStringLen(
          reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
    }
    return DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The core object behind a COM object, when it is one of ours; null otherwise.
DispatchPtr FindServedObject(IUnknown* pObject) noexcept {
  void* pServed = nullptr;
  if (FAILED(pObject->QueryInterface(kIID_CoreDispatch, &pServed)) || pServed == nullptr)
    return {};
  auto* pServer = static_cast<CComDispatchServer*>(static_cast<IDispatch*>(pServed));
  DispatchPtr object = pServer->GetObject();
  pServer->Release();
  return object;
}

// Wraps any COM object; VT_UNKNOWN values may have no IDispatch. Null only for a null object;
// throws std::bad_alloc when memory runs out.
DispatchPtr WrapComObject(IUnknown* pObject) {
  if (pObject == nullptr) return {};
  if (DispatchPtr served = FindServedObject(pObject)) return served;
  IDispatch* pDispatch = nullptr;
  IUnknown* pIdentity = nullptr;
  if (FAILED(pObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch))) ||
      pDispatch == nullptr) {
    pDispatch = nullptr;
    pIdentity = pObject;
    pIdentity->AddRef();
  }
  auto* pAdapter = new (std::nothrow) CComObjectAdapter(pIdentity, pDispatch);
  if (pAdapter == nullptr) {
    (pDispatch != nullptr ? static_cast<IUnknown*>(pDispatch) : pIdentity)->Release();
    throw std::bad_alloc();
  }
  return DispatchPtr::Adopt(pAdapter);
}

// ---------------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------------

Variant ArrayFromCom(VARTYPE nElementType, SAFEARRAY* pArray) {
  SafeArray array;
  array.m_nElementType = nElementType == ::VT_BSTR ? VT_BSTR : VT_VARIANT;
  if (pArray == nullptr) return Variant::Array(std::move(array));
  if (::SafeArrayGetDim(pArray) != 1) {
    throw AutomationError(static_cast<std::int32_t>(DISP_E_TYPEMISMATCH),
                          "Only one-dimensional arrays can be read: " +
                              DescribeHResult(DISP_E_TYPEMISMATCH));
  }
  LONG nLower = 0;
  LONG nUpper = -1;
  HRESULT hr = ::SafeArrayGetLBound(pArray, 1, &nLower);
  if (SUCCEEDED(hr)) hr = ::SafeArrayGetUBound(pArray, 1, &nUpper);
  if (FAILED(hr)) ThrowHResult(hr);
  array.m_nLowerBound = nLower;
  const std::int64_t nCount = static_cast<std::int64_t>(nUpper) - nLower + 1;
  if (nCount <= 0) return Variant::Array(std::move(array));

  CSafeArrayAccess access(pArray);
  array.m_elements.reserve(static_cast<std::size_t>(nCount));
  for (std::int64_t i = 0; i < nCount; ++i) {
    if (nElementType == ::VT_BSTR) {
      array.m_elements.push_back(Variant::Bstr(FromBstr(access.Data<BSTR>()[i])));
    } else {
      array.m_elements.push_back(FromComVariant(access.Data<VARIANT>()[i]));
    }
  }
  return Variant::Array(std::move(array));
}

SAFEARRAY* ArrayToCom(const SafeArray& array, VARTYPE& nElementType) {
  nElementType = array.m_nElementType == VT_BSTR ? ::VT_BSTR : ::VT_VARIANT;
  const std::size_t nCount = array.m_elements.size();
  // The elements of a new array are zero: null BSTRs, VT_EMPTY variants.
  CSafeArrayHolder holder(
      ::SafeArrayCreateVector(nElementType, array.m_nLowerBound, static_cast<ULONG>(nCount)));
  if (holder.Get() == nullptr) throw std::bad_alloc();
  if (nCount != 0) {
    CSafeArrayAccess access(holder.Get());
    for (std::size_t i = 0; i < nCount; ++i) {
      const Variant& element = array.m_elements[i];
      if (nElementType == ::VT_BSTR) {
        if (element.Type() != VT_BSTR) {
          throw AutomationError(static_cast<std::int32_t>(DISP_E_TYPEMISMATCH),
                                "An array of strings holds a value that is not a string: " +
                                    DescribeHResult(DISP_E_TYPEMISMATCH));
        }
        access.Data<BSTR>()[i] = MakeBstr(element.GetBstr());
      } else {
        ToComVariant(element, &access.Data<VARIANT>()[i]);
      }
    }
  }
  return holder.Detach();
}

// An integer of a kind the core has no type for: VT_I4 where it fits, else VT_R8 (exact up to
// 2^53, and past that as close as a double gets).
Variant WidenInteger(std::int64_t nValue) {
  if (nValue >= std::numeric_limits<std::int32_t>::min() &&
      nValue <= std::numeric_limits<std::int32_t>::max())
    return Variant::I4(static_cast<std::int32_t>(nValue));
  return Variant::R8(static_cast<double>(nValue));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public conversions
// ---------------------------------------------------------------------------------------------

std::string DescribeHResult(HRESULT hResult) {
  char szCode[16];
  std::snprintf(szCode, sizeof szCode, "0x%08lX", static_cast<unsigned long>(hResult));
  std::string text;
  LPWSTR pszSystem = nullptr;
  DWORD nLength = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(hResult), 0, reinterpret_cast<LPWSTR>(&pszSystem), 0, nullptr);
  if (nLength != 0 && pszSystem != nullptr) {
    // System texts end in a line break (and sometimes a full stop before it).
    while (nLength > 0 && (pszSystem[nLength - 1] == L'\r' || pszSystem[nLength - 1] == L'\n' ||
                           pszSystem[nLength - 1] == L' ' || pszSystem[nLength - 1] == L'.'))
      --nLength;
    text = ToAnsi(pszSystem, nLength);
  }
  if (pszSystem != nullptr) ::LocalFree(pszSystem);
  if (text.empty()) return std::string("Automation call failed (HRESULT ") + szCode + ")";
  return text + " (HRESULT " + szCode + ")";
}

DispatchPtr WrapComDispatch(IDispatch* pObject) noexcept {
  try {
    return WrapComObject(pObject);
  } catch (...) {
    return {};
  }
}

IDispatch* MakeComDispatch(const DispatchPtr& object) noexcept {
  if (!object) return nullptr;
  if (auto* pAdapter = dynamic_cast<CComObjectAdapter*>(object.Get())) {
    IDispatch* pDispatch = pAdapter->GetComDispatch();
    if (pDispatch != nullptr) pDispatch->AddRef();
    return pDispatch;
  }
  return new (std::nothrow) CComDispatchServer(object);
}

Variant FromComVariant(const VARIANT& value) {
  if ((value.vt & ::VT_BYREF) != 0) {
    // A copy through the reference, so the value is read as if it had been returned directly.
    CVariantHolder direct;
    HRESULT hr = ::VariantCopyInd(direct.Get(), const_cast<VARIANT*>(&value));
    if (FAILED(hr)) ThrowHResult(hr);
    return FromComVariant(*direct.Get());
  }
  if ((value.vt & ::VT_ARRAY) != 0) {
    VARTYPE nElementType = value.vt & ::VT_TYPEMASK;
    if (nElementType != ::VT_BSTR && nElementType != ::VT_VARIANT) ThrowHResult(DISP_E_TYPEMISMATCH);
    return ArrayFromCom(nElementType, value.parray);
  }
  switch (value.vt) {
    case ::VT_EMPTY:
      return Variant();
    case ::VT_NULL:
      return Variant::Null();
    case ::VT_I2:
      return Variant::I2(value.iVal);
    case ::VT_I4:
      return Variant::I4(value.lVal);
    case ::VT_R4:
      return Variant::R4(value.fltVal);
    case ::VT_R8:
      return Variant::R8(value.dblVal);
    case ::VT_CY:
      return Variant::Cy(value.cyVal.int64);
    case ::VT_DATE:
      return Variant::Date(value.date);
    case ::VT_BSTR:
      return Variant::Bstr(FromBstr(value.bstrVal));
    case ::VT_DISPATCH:
      return Variant::Object(WrapComObject(value.pdispVal));
    case ::VT_ERROR:
      return Variant::Error(static_cast<std::int32_t>(value.scode));
    case ::VT_BOOL:
      return Variant::Bool(value.boolVal);
    case ::VT_UNKNOWN:
      return Variant::Unknown(WrapComObject(value.punkVal));
    case ::VT_I1:
      return WidenInteger(value.cVal);
    case ::VT_UI1:
      return WidenInteger(value.bVal);
    case ::VT_UI2:
      return WidenInteger(value.uiVal);
    case ::VT_INT:
      return WidenInteger(value.intVal);
    case ::VT_UI4:
      return WidenInteger(value.ulVal);
    case ::VT_UINT:
      return WidenInteger(value.uintVal);
    case ::VT_I8:
      return WidenInteger(value.llVal);
    case ::VT_UI8:
      if (value.ullVal > static_cast<ULONGLONG>(std::numeric_limits<std::int64_t>::max()))
        return Variant::R8(static_cast<double>(value.ullVal));
      return WidenInteger(static_cast<std::int64_t>(value.ullVal));
    default:
      throw AutomationError(static_cast<std::int32_t>(DISP_E_TYPEMISMATCH),
                            "Unsupported VARIANT type " + std::to_string(value.vt) + ": " +
                                DescribeHResult(DISP_E_TYPEMISMATCH));
  }
}

void ToComVariant(const Variant& value, VARIANT* pOut) {
  ::VariantInit(pOut);
  const std::uint16_t nType = value.Type();
  if ((nType & VT_ARRAY) != 0) {
    VARTYPE nElementType = ::VT_VARIANT;
    SAFEARRAY* pArray = ArrayToCom(value.GetArray(), nElementType);
    pOut->parray = pArray;
    pOut->vt = static_cast<VARTYPE>(::VT_ARRAY | nElementType);
    return;
  }
  switch (nType) {
    case VT_EMPTY:
      return;
    case VT_NULL:
      break;
    case VT_I2:
      pOut->iVal = value.GetI2();
      break;
    case VT_I4:
      pOut->lVal = value.GetI4();
      break;
    case VT_R4:
      pOut->fltVal = value.GetR4();
      break;
    case VT_R8:
      pOut->dblVal = value.GetR8();
      break;
    case VT_CY:
      pOut->cyVal.int64 = value.GetCy();
      break;
    case VT_DATE:
      pOut->date = value.GetDate();
      break;
    case VT_BSTR:
      pOut->bstrVal = MakeBstr(value.GetBstr());
      break;
    case VT_DISPATCH:
      if (value.GetObject()) {
        pOut->pdispVal = MakeComDispatch(value.GetObject());
        if (pOut->pdispVal == nullptr) {
          // Only an object whose COM side has no IDispatch gives none without running out of
          // memory.
          bool bNoInterface = dynamic_cast<CComObjectAdapter*>(value.GetObject().Get()) != nullptr;
          if (bNoInterface) ThrowHResult(E_NOINTERFACE);
          throw std::bad_alloc();
        }
      }
      break;
    case VT_UNKNOWN:
      if (const DispatchPtr& object = value.GetObject()) {
        if (auto* pAdapter = dynamic_cast<CComObjectAdapter*>(object.Get())) {
          pOut->punkVal = pAdapter->GetUnknown();
          pOut->punkVal->AddRef();
        } else {
          pOut->punkVal = MakeComDispatch(object);
          if (pOut->punkVal == nullptr) throw std::bad_alloc();
        }
      }
      break;
    case VT_ERROR:
      pOut->scode = static_cast<SCODE>(value.GetError());
      break;
    case VT_BOOL:
      pOut->boolVal = value.GetBool();
      break;
    default:
      ThrowHResult(DISP_E_TYPEMISMATCH);
  }
  pOut->vt = nType;
}

}  // namespace automation
