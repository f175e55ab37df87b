// tests/automation/win32/create_object_test.cpp: Win32 only. CreateObject through real COM: a
// programmatic identifier registered by the test, served by a running instance in the
// running-object table or by a class object registered in this process.
#include "automation/create_object.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "automation/win32/com_adapter.h"
#include "tests/automation/win32/com_fakes.h"

namespace automation {
namespace {

using comfakes::CFakeDispatch;

// Makes CFakeDispatch objects for CoCreateInstance and counts them.
class CFakeFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++m_nRefs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--m_nRefs); }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pOuter, REFIID riid, void** ppv) override {
    if (pOuter != nullptr) return CLASS_E_NOAGGREGATION;
    ++m_nCreated;
    CFakeDispatch* pObject = new CFakeDispatch;
    pObject->m_result.vt = ::VT_I4;
    pObject->m_result.lVal = 1234;
    HRESULT hr = pObject->QueryInterface(riid, ppv);
    pObject->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  LONG m_nRefs = 1;  // lives on the test's stack
  int m_nCreated = 0;
};

// Registers a programmatic identifier of this process's own and removes it again, so parallel
// test processes and the machine's real classes are never touched. Windows reads the current
// user's classes; Wine reads only the machine's (writable in the build's own prefix), so the
// machine's hive is the fallback.
class CreateObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_nLiveBefore = comfakes::g_nLiveObjects;
    ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ASSERT_HRESULT_SUCCEEDED(::CoCreateGuid(&m_clsid));
    m_strProgId = "Zedovova.TestServer." + std::to_string(::GetCurrentProcessId());
    for (HKEY hRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      if (!Register(hRoot)) continue;
      CLSID found{};
      if (SUCCEEDED(::CLSIDFromProgID(Wide(m_strProgId).c_str(), &found)) &&
          IsEqualCLSID(found, m_clsid)) {
        m_hRoot = hRoot;
        return;
      }
      Unregister(hRoot);
    }
    FAIL() << "cannot register a class for " << m_strProgId;
  }
  void TearDown() override {
    if (m_hRoot != nullptr) Unregister(m_hRoot);
    ::CoUninitialize();
    EXPECT_EQ(comfakes::g_nLiveObjects, m_nLiveBefore);
  }

  bool Register(HKEY hRoot) {
    OLECHAR szClsid[40];
    if (::StringFromGUID2(m_clsid, szClsid, 40) == 0) return false;
    std::wstring key = L"Software\\Classes\\" + Wide(m_strProgId) + L"\\CLSID";
    HKEY hKey = nullptr;
    if (::RegCreateKeyExW(hRoot, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &hKey,
                          nullptr) != ERROR_SUCCESS)
      return false;
    LONG nSet = ::RegSetValueExW(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(szClsid),
                                 static_cast<DWORD>((wcslen(szClsid) + 1) * sizeof(OLECHAR)));
    ::RegCloseKey(hKey);
    return nSet == ERROR_SUCCESS;
  }
  void Unregister(HKEY hRoot) {
    std::wstring key = L"Software\\Classes\\" + Wide(m_strProgId);
    ::RegDeleteTreeW(hRoot, key.c_str());
  }
  static std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

  CLSID m_clsid{};
  HKEY m_hRoot = nullptr;
  std::string m_strProgId;
  long m_nLiveBefore = 0;
};

TEST_F(CreateObjectTest, AnUnregisteredIdentifierGivesNoObject) {
  EXPECT_FALSE(CreateObject("Zedovova.NoSuchClass"));
  EXPECT_FALSE(CreateObject(""));
  // Registered, but nothing serves the class.
  EXPECT_FALSE(CreateObject(m_strProgId));
}

TEST_F(CreateObjectTest, ARunningInstanceIsAttachedTo) {
  CFakeDispatch* pRunning = new CFakeDispatch;
  pRunning->m_result.vt = ::VT_BSTR;
  pRunning->m_result.bstrVal = ::SysAllocString(L"running");
  DWORD nCookie = 0;
  ASSERT_HRESULT_SUCCEEDED(::RegisterActiveObject(pRunning, m_clsid, ACTIVEOBJECT_STRONG, &nCookie));
  {
    DispatchPtr object = CreateObject(m_strProgId);
    ASSERT_TRUE(object);
    Variant name = object->Invoke(0x3001, InvokeKind::PropertyGet, {});
    ASSERT_EQ(name.Type(), VT_BSTR);
    EXPECT_EQ(name.GetBstr(), u"running");
    EXPECT_EQ(pRunning->m_nCalls, 1);
  }
  EXPECT_HRESULT_SUCCEEDED(::RevokeActiveObject(nCookie, nullptr));
  EXPECT_EQ(pRunning->Refs(), 1);
  pRunning->Release();
}

TEST_F(CreateObjectTest, WithoutARunningInstanceOneIsStarted) {
  CFakeFactory factory;
  DWORD nCookie = 0;
  ASSERT_HRESULT_SUCCEEDED(::CoRegisterClassObject(m_clsid, &factory, CLSCTX_LOCAL_SERVER,
                                                   REGCLS_MULTIPLEUSE, &nCookie));
  {
    DispatchPtr object = CreateObject(m_strProgId);
    ASSERT_TRUE(object);
    EXPECT_EQ(factory.m_nCreated, 1);
    Variant value = object->Invoke(0x50, InvokeKind::PropertyGet, {});
    ASSERT_EQ(value.Type(), VT_I4);
    EXPECT_EQ(value.GetI4(), 1234);
  }
  EXPECT_HRESULT_SUCCEEDED(::CoRevokeClassObject(nCookie));
  EXPECT_EQ(factory.m_nRefs, 1);
}

TEST_F(CreateObjectTest, ARunningInstanceThatDoesNotAnswerIsPassedOverForANewOne) {
  // What the table holds for a server that is going away: an object without IDispatch.
  comfakes::CFakeUnknown* pGone = new comfakes::CFakeUnknown;
  DWORD nActive = 0;
  ASSERT_HRESULT_SUCCEEDED(::RegisterActiveObject(pGone, m_clsid, ACTIVEOBJECT_STRONG, &nActive));
  CFakeFactory factory;
  DWORD nClass = 0;
  ASSERT_HRESULT_SUCCEEDED(::CoRegisterClassObject(m_clsid, &factory, CLSCTX_LOCAL_SERVER,
                                                   REGCLS_MULTIPLEUSE, &nClass));
  {
    DispatchPtr object = CreateObject(m_strProgId);
    ASSERT_TRUE(object);
    EXPECT_EQ(factory.m_nCreated, 1);
  }
  EXPECT_HRESULT_SUCCEEDED(::CoRevokeClassObject(nClass));
  EXPECT_HRESULT_SUCCEEDED(::RevokeActiveObject(nActive, nullptr));
  EXPECT_EQ(pGone->Refs(), 1);
  pGone->Release();
}

TEST_F(CreateObjectTest, ComIsInitialisedApartmentThreadedOnTheCallingThread) {
  // A thread of its own, where nothing has initialised COM yet.
  HRESULT hrAfter = E_UNEXPECTED;
  HRESULT hrOtherModel = E_UNEXPECTED;
  std::thread worker([&] {
    (void)CreateObject("Zedovova.NoSuchClass");
    hrAfter = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(hrAfter)) ::CoUninitialize();
    hrOtherModel = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(hrOtherModel)) ::CoUninitialize();
  });
  worker.join();
  EXPECT_EQ(hrAfter, S_FALSE);  // already initialised, in this model
  EXPECT_EQ(hrOtherModel, RPC_E_CHANGED_MODE);
}

}  // namespace
}  // namespace automation
