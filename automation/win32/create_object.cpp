// automation/win32/create_object.cpp: Win32 only. CreateObject through COM: attach to a running
// instance of the class, else start one, and present it through the COM adapter.
#include "automation/create_object.h"

#include "automation/win32/com_adapter.h"
#include "platform/platform.h"

namespace automation {
namespace {

// COM is initialised on the thread that first creates an object (the engine's thread), not when
// the module loads: DllMain runs inside the loader lock, where CoInitializeEx may deadlock, and a
// module cannot know there which thread will call it. The apartment stays initialised for the
// thread's life, because objects made in it may live until the engine unloads the module, and
// uninitialising then would again run inside the loader lock.
thread_local bool t_bComReady = false;

bool EnsureComInitialised() noexcept {
  if (t_bComReady) return true;
  HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // RPC_E_CHANGED_MODE: the host already made this thread multi-threaded, which serves as well;
  // COM is usable and that initialisation is not ours to balance.
  if (SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE) {
    t_bComReady = true;
    return true;
  }
  return false;
}

// The running instance of the class, or null.
IUnknown* ActiveObject(const CLSID& clsid) noexcept {
  IUnknown* pUnknown = nullptr;
  if (FAILED(::GetActiveObject(clsid, nullptr, &pUnknown))) return nullptr;
  return pUnknown;
}

// The object's IDispatch, taking over the reference `pUnknown` holds; null for null or an object
// that does not answer it.
IDispatch* AsDispatch(IUnknown* pUnknown) noexcept {
  if (pUnknown == nullptr) return nullptr;
  IDispatch* pDispatch = nullptr;
  if (FAILED(pUnknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch))))
    pDispatch = nullptr;
  pUnknown->Release();
  return pDispatch;
}

}  // namespace

DispatchPtr CreateObject(const std::string& progId) noexcept {
  try {
    if (!EnsureComInitialised()) return {};
    std::u16string wideProgId;
    if (!platform::ConvertToUtf16(0, progId, wideProgId) || wideProgId.empty()) return {};
    CLSID clsid;
    if (FAILED(::CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(wideProgId.c_str()), &clsid)))
      return {};

    // A running instance first, so the user's open session is the one read. One that no longer
    // answers (its process is ending, or ended without leaving the running object table) is
    // passed over, and a new one is started.
    IDispatch* pDispatch = AsDispatch(ActiveObject(clsid));
    if (pDispatch == nullptr) {
      IUnknown* pUnknown = nullptr;
      if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER,
                                    IID_IUnknown, reinterpret_cast<void**>(&pUnknown))))
        pUnknown = nullptr;
      pDispatch = AsDispatch(pUnknown);
    }
    if (pDispatch == nullptr) return {};
    DispatchPtr object = WrapComDispatch(pDispatch);
    pDispatch->Release();
    return object;
  } catch (...) {
    return {};
  }
}

}  // namespace automation
