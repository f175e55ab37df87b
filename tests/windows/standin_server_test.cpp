// tests/windows/standin_server_test.cpp: Win32 only. The stand-in as the COM server the driver
// reaches ("Outlook.Application", registered in the test prefix): what it serves through real
// IDispatch calls, what it refuses, and the Windows paths its profiles are read with.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "automation/dispatch_driver.h"
#include "automation/dispids.h"
#include "automation/outlook_enums.h"
#include "automation/win32/com_adapter.h"
#include "standin/paths.h"
#include "tests/support/environment.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dispid = automation::dispid;

// The COM adapter's private identifier for its own served objects. An object of the stand-in
// must never answer it: the driver would take the stand-in's C++ object out from behind the
// interface and call into another module directly.
const IID kIID_CoreDispatch = {
    0x6b3c1e52, 0x9a47, 0x4f0b, {0x8d, 0x21, 0x5e, 0x7c, 0x0a, 0x9f, 0x4d, 0x13}};
// The class the ProgID must resolve to in this prefix; the tests compare against it before and
// after the local server's switches are run.
const CLSID kStandInClsid = {
    0x774cca62, 0x148a, 0x4025, {0xa4, 0xf3, 0x86, 0xc4, 0x2a, 0xa7, 0x58, 0x93}};

// Widens byte by byte without decoding, which is right only for ASCII text such as the literals
// passed here.
std::u16string Wide(const char* psz) { return std::u16string(psz, psz + std::strlen(psz)); }

// A successful QueryInterface hands out a reference of its own, so it is released at once; the
// caller's reference to the object is left as it was.
bool AnswersCoreIdentity(IUnknown* pObject) {
  void* p = nullptr;
  if (FAILED(pObject->QueryInterface(kIID_CoreDispatch, &p)) || p == nullptr) return false;
  static_cast<IUnknown*>(p)->Release();
  return true;
}

// Gives each test a COM apartment and the sample store. Wrappers local to a test body are
// destroyed before TearDown runs, so their references are gone by the time COM is uninitialized; a
// raw Application pointer has to be released by the test itself.
class StandInServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // S_FALSE, for a thread already initialized in this mode, also passes and needs its own
    // CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    testsupport::SetEnvironment("ZEDOVOVA_STORES",
                                ZEDOVOVA_BIN_DIR "/samples/personal-folders.json");
  }
  void TearDown() override {
    testsupport::UnsetEnvironment("ZEDOVOVA_STORES");
    // Not set by SetUp, but the protected-profile test sets it, and it must not leak into the next
    // test.
    testsupport::UnsetEnvironment("ZEDOVOVA_PROFILES");
    ::CoUninitialize();
  }

  // A new Application through the registry, as the driver makes it.
  IDispatch* CreateApplication() {
    // The caller owns the returned reference. The EXPECT checks do not stop the function, so it
    // can return null, which is why the tests assert on the pointer first.
    CLSID clsid;
    EXPECT_EQ(S_OK, ::CLSIDFromProgID(L"Outlook.Application", &clsid));
    EXPECT_TRUE(IsEqualCLSID(clsid, kStandInClsid)) << "the ProgID names another class";
    IDispatch* pApplication = nullptr;
    // Asking for an in-process server only keeps COM from starting a local server executable for
    // the same class.
    EXPECT_EQ(S_OK, ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                       reinterpret_cast<void**>(&pApplication)));
    return pApplication;
  }

  // The wrapper made here ends with the function, while the returned NameSpace is used on after
  // it. The callers still release pApplication themselves.
  automation::DispatchDriver NameSpace(IDispatch* pApplication) {
    automation::DispatchDriver application(automation::WrapComDispatch(pApplication));
    return application.CallObjectMethod(dispid::kGetNamespace,
                                        {automation::Variant::Bstr(Wide("MAPI"))});
  }
};

TEST_F(StandInServer, ServesTheSampleStoreThroughIDispatch) {
  IDispatch* pApplication = CreateApplication();
  ASSERT_NE(nullptr, pApplication);
  automation::DispatchDriver nameSpace = NameSpace(pApplication);
  ASSERT_TRUE(nameSpace);
  automation::DispatchDriver stores = nameSpace.GetObject(dispid::kFolders);
  ASSERT_TRUE(stores);
  // The collection index starts at 1, so with a count of one, item 1 is the only store.
  ASSERT_EQ(1, stores.GetCount());
  automation::DispatchDriver root = stores.GetItem(1);
  ASSERT_TRUE(root);
  EXPECT_EQ("Personal Folders", root.GetString(dispid::kName));
  automation::DispatchDriver inbox = root.GetObject(dispid::kFolders).GetItem(1);
  ASSERT_TRUE(inbox);
  EXPECT_EQ("Inbox", inbox.GetString(dispid::kName));
  EXPECT_EQ(automation::ol::NumberOf(automation::ol::ItemType::kMail),
            inbox.GetLong(dispid::kDefaultItemType));
  pApplication->Release();
}

TEST_F(StandInServer, CountsEveryCallItsServedObjectsAnswer) {
  IDispatch* pApplication = CreateApplication();
  ASSERT_NE(nullptr, pApplication);
  automation::DispatchDriver application(automation::WrapComDispatch(pApplication));
  // Every use of this lambda goes back to the server, so the two reads give the counter before and
  // after the calls between them.
  const auto calls = [&] { return application.GetVariant(dispid::kStandInCalls).GetR8(); };
  // Only the difference is tested, so calls answered earlier do not matter.
  const double dBefore = calls();
  automation::DispatchDriver nameSpace = application.CallObjectMethod(
      dispid::kGetNamespace, {automation::Variant::Bstr(Wide("MAPI"))});
  ASSERT_TRUE(nameSpace);
  automation::DispatchDriver stores = nameSpace.GetObject(dispid::kFolders);
  ASSERT_TRUE(stores);
  EXPECT_EQ(1, stores.GetCount());
  // GetNamespace, Folders and Count; the reads of the count are not counted.
  EXPECT_EQ(3.0, calls() - dBefore);
  pApplication->Release();
}

// Checks both ways a client gets an object: from the class factory and as the result of a call.
// The second goes through a raw Invoke, so no wrapper stands between the test and the interface
// pointer the server returned.
TEST_F(StandInServer, EveryServedObjectIsForeignToTheClientsAdapter) {
  IDispatch* pApplication = CreateApplication();
  ASSERT_NE(nullptr, pApplication);
  EXPECT_FALSE(AnswersCoreIdentity(pApplication));
  // An object a call returns: the NameSpace, as the raw VARIANT the server hands back.
  DISPPARAMS params{};
  VARIANT argument;
  ::VariantInit(&argument);
  argument.vt = VT_BSTR;
  // The VARIANT owns this string, and the VariantClear at the end frees it. Clearing the result
  // likewise releases the NameSpace, so neither needs a separate call.
  argument.bstrVal = ::SysAllocString(L"MAPI");
  params.rgvarg = &argument;
  params.cArgs = 1;
  VARIANT result;
  ::VariantInit(&result);
  ASSERT_EQ(S_OK, pApplication->Invoke(dispid::kGetNamespace, IID_NULL, 0, DISPATCH_METHOD, &params,
                                       &result, nullptr, nullptr));
  // pdispVal shares its storage with the other members of the VARIANT's union, so the type is
  // settled before it is read.
  ASSERT_EQ(VT_DISPATCH, result.vt);
  ASSERT_NE(nullptr, result.pdispVal);
  EXPECT_FALSE(AnswersCoreIdentity(result.pdispVal));
  ::VariantClear(&result);
  ::VariantClear(&argument);
  pApplication->Release();
}

TEST_F(StandInServer, AFailingMemberReachesTheClientWithItsText) {
  IDispatch* pApplication = CreateApplication();
  ASSERT_NE(nullptr, pApplication);
  automation::DispatchDriver nameSpace = NameSpace(pApplication);
  ASSERT_TRUE(nameSpace);
  const automation::Variant kMissing;  // a VARIANT left out
  try {
    nameSpace.CallMethod(dispid::kLogon,
                         {automation::Variant::Bstr(Wide("Nobody")), kMissing,
                          automation::Variant::Bool(0), automation::Variant::Bool(0)});
    // Reached only when the call returns normally; the expected path leaves through the exception.
    ADD_FAILURE() << "a logon to a profile that does not exist succeeded";
  } catch (const automation::AutomationError& error) {
    // Searches for the reason inside the message, so text around it does not matter.
    EXPECT_NE(std::string::npos, error.GetMessage().find("no profile is named \"Nobody\""))
        << error.GetMessage();
  }
  pApplication->Release();
}

TEST_F(StandInServer, AProtectedProfileIsRefusedWithItsReason) {
  testsupport::TempDir dir;
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before the server is asked to read it.
  std::ofstream(dir.Path() + "/profiles.ini")
      << "[Profile Locked]\nStore1=" ZEDOVOVA_BIN_DIR "/samples/personal-folders.json\n"
      << "Password=$6$zvtestsalt$g/sp5emGkC6c.lAurlBNfQajVNWosNQ5icFEhbRYJj89dy1ElhIsIEMPrOZ\n";
  // SetUp named the sample store here. It is removed before the Application is created, which
  // leaves the profile file as the only source set.
  testsupport::UnsetEnvironment("ZEDOVOVA_STORES");
  testsupport::SetEnvironment("ZEDOVOVA_PROFILES", dir.Path() + "/profiles.ini");
  IDispatch* pApplication = CreateApplication();
  ASSERT_NE(nullptr, pApplication);
  automation::DispatchDriver nameSpace = NameSpace(pApplication);
  ASSERT_TRUE(nameSpace);
  // Both attempts must end in the same refusal, so the outcome does not hang on which password is
  // given.
  for (const char* pszPassword : {"any-password", ""}) {
    SCOPED_TRACE(pszPassword);
    try {
      nameSpace.CallMethod(
          dispid::kLogon,
          {automation::Variant::Bstr(Wide("Locked")), automation::Variant::Bstr(Wide(pszPassword)),
           automation::Variant::Bool(0), automation::Variant::Bool(0)});
      ADD_FAILURE() << "a password-protected profile was opened";
    } catch (const automation::AutomationError& error) {
      EXPECT_NE(std::string::npos,
                error.GetMessage().find("password-protected profiles need the POSIX stand-in"))
          << error.GetMessage();
    }
  }
  pApplication->Release();
}

TEST_F(StandInServer, TheFactoryServesOnlyItsClassWithoutAggregation) {
  IClassFactory* pFactory = nullptr;
  // Fetches the factory itself without creating an object, so CreateInstance can be called with
  // arguments that CoCreateInstance would not show separately.
  ASSERT_EQ(S_OK, ::CoGetClassObject(kStandInClsid, CLSCTX_INPROC_SERVER, nullptr,
                                     IID_IClassFactory, reinterpret_cast<void**>(&pFactory)));
  // A non-null start value, so the null check after the refused call proves that CreateInstance
  // cleared the output. The pointer is never dereferenced.
  IUnknown* pObject = reinterpret_cast<IUnknown*>(0x1);
  // Any non-null outer object asks for aggregation, which the served objects cannot do.
  IUnknown* pOuter = pFactory;
  // COM allows an aggregated object to be requested only as IUnknown, so asking for that interface
  // leaves the outer object as the sole ground for refusal.
  EXPECT_EQ(CLASS_E_NOAGGREGATION,
            pFactory->CreateInstance(pOuter, IID_IUnknown, reinterpret_cast<void**>(&pObject)));
  EXPECT_EQ(nullptr, pObject);
  // The served objects answer IUnknown and IDispatch, nothing else.
  EXPECT_EQ(E_NOINTERFACE, pFactory->CreateInstance(nullptr, IID_IClassFactory,
                                                    reinterpret_cast<void**>(&pObject)));
  EXPECT_EQ(nullptr, pObject);
  pFactory->Release();
}

// The exit status of `strCommandLine`, -1 when it cannot be run (at most 30 seconds).
int RunProgram(std::string strCommandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // With no application name given, the program is parsed from the start of the command line, so a
  // path with spaces has to arrive in quotes.
  if (!::CreateProcessA(nullptr, &strCommandLine[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                        nullptr, nullptr, &startup, &info))
    return -1;
  // Stays in place when the wait runs out, and converts to -1 in the return, the same answer as
  // for a program that could not be started.
  DWORD nExit = static_cast<DWORD>(-1);
  if (::WaitForSingleObject(info.hProcess, 30000) == WAIT_OBJECT_0)
    ::GetExitCodeProcess(info.hProcess, &nExit);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  return static_cast<int>(nExit);
}

// Opens the key only to learn whether it can be opened; any error counts as absent, not just a
// missing key.
bool ClassKeyExists(const char* pszClsid) {
  HKEY hKey = nullptr;
  if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + pszClsid).c_str(), 0, KEY_READ,
                      &hKey) != ERROR_SUCCESS)
    return false;
  ::RegCloseKey(hKey);
  return true;
}

// This prefix's "Outlook.Application" belongs to the in-process server: the local server's
// registration must leave it as it is, in both directions.
TEST_F(StandInServer, TheLocalServerLeavesTheInProcessServersRegistrationAlone) {
  const std::string strServer = std::string("\"") + ZEDOVOVA_BIN_DIR "/outlook-standin.exe\"";
  const char* const kLocalClsid = "{9F781FB6-75FE-4F8D-99F9-9BB19ABAF1E4}";
  EXPECT_EQ(1, RunProgram(strServer + " /regserver"));
  // The refusal must also leave no partial registration behind, so the local server's class key is
  // looked for as well.
  EXPECT_FALSE(ClassKeyExists(kLocalClsid));
  EXPECT_EQ(0, RunProgram(strServer + " /unregserver"));
  EXPECT_EQ(2, RunProgram(strServer + " /no-such-switch"));
  CLSID clsid;
  ASSERT_EQ(S_OK, ::CLSIDFromProgID(L"Outlook.Application", &clsid));
  EXPECT_TRUE(IsEqualCLSID(clsid, kStandInClsid));
  IDispatch* pApplication = CreateApplication();
  ASSERT_NE(nullptr, pApplication);
  pApplication->Release();
}

// ---------------------------------------------------------------------------------------------
// Windows paths of the profiles
// ---------------------------------------------------------------------------------------------

TEST(StandInPaths, AbsolutePathsHaveADriveAndASeparatorOrStartWithOne) {
  // A drive alone is not enough: "C:work.json" is relative to the current directory of drive C. A
  // leading separator is enough without a drive, so "\\stores\\a.json" counts as absolute.
  const struct {
    const char* pszPath;
    bool bAbsolute;
  } kCases[] = {
      {"C:\\stores\\work.json", true},
      {"Z:/work/stores/work.json", true},
      {"\\\\server\\share\\a.json", true},
      {"\\stores\\a.json", true},
      {"/stores/a.json", true},
      {"C:work.json", false},
      {"stores\\work.json", false},
      {"work.json", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pszPath);
    EXPECT_EQ(c.bAbsolute, standin::IsAbsolutePath(c.pszPath));
  }
}

TEST(StandInPaths, RelativePathsAreTakenFromTheCurrentDirectory) {
  const std::string strAbsolute = standin::MakeAbsolute("stores\\work.json");
  EXPECT_TRUE(standin::IsAbsolutePath(strAbsolute)) << strAbsolute;
  // The current directory varies, so only the end is compared: the separator, "stores", another
  // separator and "work.json" make 1 + 6 + 1 + 9 = 17 characters.
  EXPECT_EQ("\\stores\\work.json", strAbsolute.substr(strAbsolute.size() - 17));
  // A path that is already absolute comes back unchanged.
  EXPECT_EQ("C:\\a.json", standin::MakeAbsolute("C:\\a.json"));
  EXPECT_TRUE(standin::IsDirectory(ZEDOVOVA_BIN_DIR));
  // An existing file is not a directory, so existence alone must not satisfy the check.
  EXPECT_FALSE(standin::IsDirectory(ZEDOVOVA_BIN_DIR "/samples/personal-folders.json"));
}

}  // namespace
