// tests/automation/win32/com_adapter_test.cpp: Win32 only. The COM adapter driven against
// in-process COM objects: every VARIANT kind both ways, argument order, EXCEPINFO errors, arrays,
// nested objects, the core's objects handed to COM, and reference counts back to where they were.
#include "automation/win32/com_adapter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/automation/win32/com_fakes.h"

namespace automation {
namespace {

using comfakes::CFakeDispatch;
using comfakes::CFakeUnknown;
using comfakes::EchoArgument;

// Every test must leave no fake alive: each reference the adapter took was given back.
class ComAdapterTest : public ::testing::Test {
 protected:
  // The fixture compares against the count at the start instead of expecting zero, so a fake left
  // over from another test is not blamed on this one.
  void SetUp() override { m_nLiveBefore = comfakes::g_nLiveObjects; }
  // Runs after the test body has returned, so the DispatchPtr and Variant locals of the body have
  // already given back their references. A test that leaves early through an ASSERT skips its
  // final Release and so fails here as well.
  void TearDown() override { EXPECT_EQ(comfakes::g_nLiveObjects, m_nLiveBefore); }

  // A fake held by the test (one reference) and the adapter on it (a second one).
  CFakeDispatch* MakeFake() { return new CFakeDispatch; }

  // Number of live fakes before the test body ran; TearDown expects to find the same number.
  long m_nLiveBefore = 0;
};

// Gives the expected narrow text by the platform's own conversion, so a comparison follows the
// machine's code page instead of a fixed byte string. EXPECT is used because a fatal ASSERT
// returns without a value and cannot stand in a function that returns a string.
std::string Ansi(const std::u16string& text) {
  std::string out;
  EXPECT_TRUE(platform::ConvertFromUtf16(0, text, out));
  return out;
}

// The same object: the same Dispatch, or adapters on the same COM object (each trip through COM
// makes a new adapter).
bool SameObject(const DispatchPtr& a, const DispatchPtr& b) {
  // Covers two empty pointers as well, which count as the same object.
  if (a.Get() == b.Get()) return true;
  // After the test above at most one of the two is empty, and an empty pointer never equals an
  // object.
  if (!a || !b) return false;
  // MakeComDispatch hands out a reference that the caller must release. Both are held until the
  // comparison is done, so neither address can be freed and reused in between.
  IDispatch* pA = MakeComDispatch(a);
  IDispatch* pB = MakeComDispatch(b);
  // Two null results are not taken as a match: they say that neither side gave an IDispatch, not
  // that the objects are one.
  bool bSame = pA != nullptr && pA == pB;
  if (pA != nullptr) pA->Release();
  if (pB != nullptr) pB->Release();
  return bSame;
}

// Compares two Variants by type and value (objects by identity, arrays element by element).
::testing::AssertionResult SameVariant(const Variant& expected, const Variant& actual) {
  // Must come first: the getters below are chosen by the expected type and are then used on the
  // actual value too.
  if (expected.Type() != actual.Type()) {
    return ::testing::AssertionFailure()
           << "type " << actual.Type() << ", expected " << expected.Type();
  }
  // Arrays are handled before the switch, which deals with single values.
  if (expected.IsArray()) {
    const SafeArray& a = expected.GetArray();
    const SafeArray& b = actual.GetArray();
    if (a.m_nLowerBound != b.m_nLowerBound)
      return ::testing::AssertionFailure() << "lower bound " << b.m_nLowerBound;
    // The sizes have to agree before the loop, which indexes both vectors with the same i.
    if (a.m_elements.size() != b.m_elements.size())
      return ::testing::AssertionFailure() << "element count " << b.m_elements.size();
    for (std::size_t i = 0; i < a.m_elements.size(); ++i) {
      // Recursion lets an array inside an array be compared too. Each level adds its index on the
      // way out, so a fault at index 1 of an array that is itself element 4 reads "(element 1)
      // (element 4)".
      auto result = SameVariant(a.m_elements[i], b.m_elements[i]);
      if (!result) return result << " (element " << i << ")";
    }
    return ::testing::AssertionSuccess();
  }
  switch (expected.Type()) {
    case VT_EMPTY:
    case VT_NULL:
      return ::testing::AssertionSuccess();
    // A mismatch reports just the length of the actual text, so two different texts of equal
    // length are told apart by the case name in the trace, not by this message.
    case VT_BSTR:
      if (expected.GetBstr() == actual.GetBstr()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "text differs (" << actual.GetBstr().size()
                                           << " code units)";
    case VT_DISPATCH:
    case VT_UNKNOWN:
      if (SameObject(expected.GetObject(), actual.GetObject())) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "another object";
    // Compared as a float value, so 0.0 and -0.0 count as equal here, unlike in the raw comparison
    // below.
    case VT_R4:
      if (expected.GetR4() == actual.GetR4()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << actual.GetR4();
    // The remaining kinds are compared bit for bit. A boolean word of 1 therefore differs from
    // kVariantTrue although both mean true, and an R8 has to come back with the identical bits.
    default:
      if (expected.GetRawBits() == actual.GetRawBits()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "raw bits " << actual.GetRawBits() << ", expected "
                                           << expected.GetRawBits();
  }
}

// ---------------------------------------------------------------------------------------------
// The call itself
// ---------------------------------------------------------------------------------------------

TEST_F(ComAdapterTest, ArgumentsReachComLastFirstWithTheCallKind) {
  // The pattern of most tests here: the fake starts with one reference owned by the test, the
  // adapter lives in an inner block, and the count is read after that block, when the adapter's
  // reference must be gone. The last Release then ends the fake.
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    object->Invoke(0x2105, InvokeKind::Method,
                   {Variant::Bstr(u"profile"), Variant::Bstr(u"secret"), Variant::Bool(1),
                    Variant::I4(7)});
    EXPECT_EQ(pFake->m_nLastDispId, 0x2105);
    EXPECT_EQ(pFake->m_nLastFlags, DISPATCH_METHOD);
    EXPECT_TRUE(pFake->m_bLastIidNull);
    EXPECT_EQ(pFake->m_nLastNamedArgs, 0u);
    // Fatal, because the lines below index the vector and would read past its end if arguments
    // were missing.
    ASSERT_EQ(pFake->m_lastArgs.size(), 4u);
    // With four arguments, declared position i arrives at index 3 - i: the 7 (position 3) is at 0,
    // the boolean at 1, "secret" at 2 and "profile" at 3.
    EXPECT_EQ(pFake->m_lastArgs[0].vt, ::VT_I4);
    EXPECT_EQ(pFake->m_lastArgs[0].lVal, 7);
    EXPECT_EQ(pFake->m_lastArgs[1].vt, ::VT_BOOL);
    EXPECT_EQ(pFake->m_lastArgs[1].boolVal, 1);  // the word as given, not VARIANT_TRUE
    EXPECT_EQ(pFake->m_lastArgs[3].vt, ::VT_BSTR);
    EXPECT_STREQ(pFake->m_lastArgs[3].bstrVal, L"profile");
    EXPECT_STREQ(pFake->m_lastArgs[2].bstrVal, L"secret");

    object->Invoke(0x50, InvokeKind::PropertyGet, {});
    EXPECT_EQ(pFake->m_nLastFlags, DISPATCH_PROPERTYGET);
    EXPECT_TRUE(pFake->m_lastArgs.empty());
    // Two Invoke calls on the adapter gave exactly two calls on the object, so nothing was retried
    // or probed through Invoke.
    EXPECT_EQ(pFake->m_nCalls, 2);
  }
  EXPECT_EQ(pFake->Refs(), 1);
  pFake->Release();
}

TEST_F(ComAdapterTest, NoResultGivesEmpty) {
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    // The fake has no handler and its m_result is untouched, so the call succeeds without a value;
    // that must read as VT_EMPTY and not as an error.
    EXPECT_EQ(object->Invoke(0x2106, InvokeKind::Method, {}).Type(), VT_EMPTY);
  }
  pFake->Release();
}

// ---------------------------------------------------------------------------------------------
// Values: each kind there and back
// ---------------------------------------------------------------------------------------------

TEST_F(ComAdapterTest, EveryScalarKindTravelsToComAndBackUnchanged) {
  struct Case {
    const char* szName;
    Variant value;
    // The VARTYPE the fake must see in the argument. It is checked apart from the round trip,
    // because a wrong type used in both directions would cancel itself out in the result.
    VARTYPE nComType;
  };
  const std::u16string awkward = u"Gr\u00fc\u00dfe \u20ac\0x \U0001F600";  // NUL and a pair
  // The lowest I4 is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int, so
  // its negation would start from a wider type. The Windows type names carry "::" to tell them
  // from the core's constants of the same name.
  const Case cases[] = {
      {"empty", Variant(), ::VT_EMPTY},
      {"null", Variant::Null(), ::VT_NULL},
      {"i2 lowest", Variant::I2(-32768), ::VT_I2},
      {"i4 highest", Variant::I4(2147483647), ::VT_I4},
      {"i4 lowest", Variant::I4(-2147483647 - 1), ::VT_I4},
      {"r4", Variant::R4(-1.5f), ::VT_R4},
      {"r8", Variant::R8(1e300), ::VT_R8},
      {"cy", Variant::Cy(-922337203685477580LL), ::VT_CY},
      {"date", Variant::Date(45291.75), ::VT_DATE},
      {"empty text", Variant::Bstr(u""), ::VT_BSTR},
      {"text with NUL and a surrogate pair", Variant::Bstr(awkward), ::VT_BSTR},
      {"bool true", Variant::Bool(kVariantTrue), ::VT_BOOL},
      {"bool false", Variant::Bool(kVariantFalse), ::VT_BOOL},
      {"bool word 1 kept", Variant::Bool(1), ::VT_BOOL},
      {"error", Variant::Error(static_cast<std::int32_t>(DISP_E_PARAMNOTFOUND)), ::VT_ERROR},
      {"null object", Variant::Object(DispatchPtr()), ::VT_DISPATCH},
  };
  CFakeDispatch* pFake = MakeFake();
  // The fake returns its argument as the result, so one call tests the conversion to COM and the
  // one back.
  pFake->m_handler = EchoArgument();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.szName);
      Variant result = object->Invoke(1, InvokeKind::Method, {c.value});
      // Fatal, since the next line reads element 0.
      ASSERT_EQ(pFake->m_lastArgs.size(), 1u);
      EXPECT_EQ(pFake->m_lastArgs[0].vt, c.nComType);
      EXPECT_TRUE(SameVariant(c.value, result));
    }
    // The COM side sees the text as UTF-16 with its real length.
    object->Invoke(1, InvokeKind::Method, {Variant::Bstr(awkward)});
    // Borrowed from the fake's record of the last call: it must not be freed here, and it is valid
    // until the next Invoke or ClearRecorded.
    BSTR bstr = pFake->m_lastArgs[0].bstrVal;
    // SysStringLen reads the length stored with the BSTR instead of searching for a terminator.
    // The check is fatal so that the memcmp below stays within the buffer.
    ASSERT_EQ(::SysStringLen(bstr), awkward.size());
    EXPECT_EQ(0, std::memcmp(bstr, awkward.data(), awkward.size() * sizeof(char16_t)));
    // And the raw values land in the members COM readers use.
    object->Invoke(1, InvokeKind::Method, {Variant::Cy(123456789)});
    // Cy takes the raw scaled integer. Currency has four implied decimals, so 123456789 stands for
    // 12345.6789 and must arrive without being multiplied again.
    EXPECT_EQ(pFake->m_lastArgs[0].cyVal.int64, 123456789);
    object->Invoke(1, InvokeKind::Method, {Variant::Date(2.25)});
    // Exact comparison is fine for 2.25, which a double holds without rounding; as an Automation
    // date it is 1 January 1900, 06:00.
    EXPECT_EQ(pFake->m_lastArgs[0].date, 2.25);
    pFake->ClearRecorded();
  }
  EXPECT_EQ(pFake->Refs(), 1);
  pFake->Release();
}

TEST_F(ComAdapterTest, ResultsFromComConvertByKind) {
  struct Case {
    const char* szName;
    VARIANT value;  // owned by the test; cleared after use
    Variant expected;
  };
  // Builds a VARIANT from a type and a small function that fills the matching union member. The
  // values made with it own no memory (numbers and a null BSTR), so returning and copying them as
  // plain structs leaves nothing to free twice.
  auto make = [](VARTYPE vt, auto set) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = vt;
    set(v);
    return v;
  };
  // Integer kinds the core lacks become I4 if the value fits and R8 otherwise: 2147483647 stays
  // I4, while 4294967295 becomes 4294967295.0. Unsigned values must not turn negative, so the UI2
  // 65535 is not -1. The highest UI8 has no exact double; the expected literal and the converted
  // value both round to 2 to the power 64.
  Case cases[] = {
      {"null BSTR reads as empty text", make(::VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }),
       Variant::Bstr(u"")},
      {"VT_UI1 widens", make(::VT_UI1, [](VARIANT& v) { v.bVal = 200; }), Variant::I4(200)},
      {"VT_I1 widens", make(::VT_I1, [](VARIANT& v) { v.cVal = -5; }), Variant::I4(-5)},
      {"VT_UI2 widens", make(::VT_UI2, [](VARIANT& v) { v.uiVal = 65535; }), Variant::I4(65535)},
      {"VT_INT widens", make(::VT_INT, [](VARIANT& v) { v.intVal = -9; }), Variant::I4(-9)},
      {"VT_UI4 that fits", make(::VT_UI4, [](VARIANT& v) { v.ulVal = 2147483647u; }),
       Variant::I4(2147483647)},
      {"VT_UI4 past VT_I4", make(::VT_UI4, [](VARIANT& v) { v.ulVal = 4294967295u; }),
       Variant::R8(4294967295.0)},
      {"VT_I8 that fits", make(::VT_I8, [](VARIANT& v) { v.llVal = -2147483648LL; }),
       Variant::I4(-2147483647 - 1)},
      {"VT_I8 past VT_I4", make(::VT_I8, [](VARIANT& v) { v.llVal = 1LL << 40; }),
       Variant::R8(1099511627776.0)},
      {"VT_UI8 highest", make(::VT_UI8, [](VARIANT& v) { v.ullVal = ~0ULL; }),
       Variant::R8(18446744073709551615.0)},
  };
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    for (Case& c : cases) {
      SCOPED_TRACE(c.szName);
      ::VariantClear(&pFake->m_result);
      pFake->m_result = c.value;  // the fake now owns it
      EXPECT_TRUE(SameVariant(c.expected, object->Invoke(2, InvokeKind::PropertyGet, {})));
    }
  }
  pFake->Release();
}

TEST_F(ComAdapterTest, ByReferenceResultsAreReadThroughTheReference) {
  // These locals play the server's own storage. They must outlive every call below, because the
  // results hold just their addresses.
  LONG nValue = 42;
  BSTR bstr = ::SysAllocString(L"by reference");
  VARIANT inner;
  ::VariantInit(&inner);
  inner.vt = ::VT_R8;
  inner.dblVal = 0.5;
  CFakeDispatch* pFake = MakeFake();
  // The handler reads m_result at the time of the call, so this one function serves the three
  // kinds of reference set up below. It copies the struct bit by bit, so the pointer inside still
  // leads to the test's local.
  pFake->m_handler = [&](DISPPARAMS*, VARIANT* pResult, EXCEPINFO*) -> HRESULT {
    // A by-reference result points into the server; nothing to free on our side.
    *pResult = pFake->m_result;
    return S_OK;
  };
  {
    DispatchPtr object = WrapComDispatch(pFake);
    pFake->m_result.vt = ::VT_BYREF | ::VT_I4;
    pFake->m_result.plVal = &nValue;
    EXPECT_TRUE(SameVariant(Variant::I4(42), object->Invoke(3, InvokeKind::PropertyGet, {})));
    pFake->m_result.vt = ::VT_BYREF | ::VT_BSTR;
    // Points at the BSTR variable, not at the characters. The adapter has to copy the text, as the
    // string stays the test's and is freed once at the end.
    pFake->m_result.pbstrVal = &bstr;
    EXPECT_TRUE(SameVariant(Variant::Bstr(u"by reference"),
                            object->Invoke(3, InvokeKind::PropertyGet, {})));
    pFake->m_result.vt = ::VT_BYREF | ::VT_VARIANT;
    // Two steps are needed here: the outer type says only that there is a VARIANT behind the
    // pointer, and the inner one's VT_R8 decides the result.
    pFake->m_result.pvarVal = &inner;
    EXPECT_TRUE(SameVariant(Variant::R8(0.5), object->Invoke(3, InvokeKind::PropertyGet, {})));
  }
  ::VariantInit(&pFake->m_result);  // it only pointed at the locals
  pFake->Release();
  ::SysFreeString(bstr);
}

TEST_F(ComAdapterTest, KindsTheCoreHasNoTypeForAreTypeMismatches) {
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    // Setting the type is enough, since the refusal depends on vt and not on the number stored
    // with it.
    pFake->m_result.vt = ::VT_DECIMAL;
    try {
      // A try block is used instead of EXPECT_THROW because the code inside the error is checked
      // too. ADD_FAILURE is reached if nothing was thrown, and being non-fatal it still lets the
      // test release its fake.
      object->Invoke(4, InvokeKind::PropertyGet, {});
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.GetHResult(), kDispE_TypeMismatch);
    }
    ::VariantClear(&pFake->m_result);
    // An array of integers is not one of the two array kinds.
    pFake->m_result.vt = ::VT_ARRAY | ::VT_I4;
    // The array belongs to the fake's m_result, so the test does not destroy it itself.
    pFake->m_result.parray = ::SafeArrayCreateVector(::VT_I4, 0, 2);
    EXPECT_THROW(object->Invoke(4, InvokeKind::PropertyGet, {}), AutomationError);
  }
  pFake->Release();
}

// ---------------------------------------------------------------------------------------------
// Errors
// ---------------------------------------------------------------------------------------------

TEST_F(ComAdapterTest, AnExceptionCarriesTheExcepInfoDescriptionInAnsi) {
  const std::u16string description = u"Anmeldung fehlgeschlagen: \u00fcberpr\u00fcfen";
  CFakeDispatch* pFake = MakeFake();
  // By COM's rules the strings a server puts in EXCEPINFO belong to the caller afterwards, so the
  // handler allocates them and never frees them.
  pFake->m_handler = [&](DISPPARAMS*, VARIANT*, EXCEPINFO* pInfo) -> HRESULT {
    pInfo->scode = static_cast<SCODE>(0x80040111);
    pInfo->bstrSource = ::SysAllocString(L"Outlook");
    // The description is char16_t while OLECHAR is wchar_t, two distinct types of the same 16-bit
    // size on Windows, hence the cast. The length is passed explicitly.
    pInfo->bstrDescription = ::SysAllocStringLen(
        reinterpret_cast<const OLECHAR*>(description.data()), description.size());
    return DISP_E_EXCEPTION;
  };
  {
    DispatchPtr object = WrapComDispatch(pFake);
    try {
      object->Invoke(0x2105, InvokeKind::Method, {Variant::Bstr(u"x")});
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      // The scode from EXCEPINFO replaces the general DISP_E_EXCEPTION that the call returned.
      EXPECT_EQ(error.GetHResult(), static_cast<std::int32_t>(0x80040111));
      EXPECT_EQ(error.GetMessage(), Ansi(description));
    }
  }
  pFake->Release();
}

// A server may leave EXCEPINFO unfilled and supply this callback instead; the caller has to run it
// on the same structure before reading the fields.
HRESULT STDMETHODCALLTYPE FillInLater(EXCEPINFO* pInfo) {
  pInfo->bstrDescription = ::SysAllocString(L"filled in later");
  pInfo->scode = E_ACCESSDENIED;
  return S_OK;
}

TEST_F(ComAdapterTest, ADeferredDescriptionIsFilledInBeforeItIsRead) {
  CFakeDispatch* pFake = MakeFake();
  pFake->m_handler = [](DISPPARAMS*, VARIANT*, EXCEPINFO* pInfo) -> HRESULT {
    // Nothing else is filled in here, so the text and the code expected below can only come from
    // the callback.
    pInfo->pfnDeferredFillIn = FillInLater;
    return DISP_E_EXCEPTION;
  };
  {
    DispatchPtr object = WrapComDispatch(pFake);
    try {
      object->Invoke(5, InvokeKind::PropertyGet, {});
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.GetMessage(), "filled in later");
      EXPECT_EQ(error.GetHResult(), static_cast<std::int32_t>(E_ACCESSDENIED));
    }
  }
  pFake->Release();
}

TEST_F(ComAdapterTest, FailuresWithoutADescriptionNameTheirHResult) {
  // An HRESULT that wraps a Win32 error: the 0x8007 part marks the facility and 0x06BA is 1722,
  // the error's own number.
  constexpr HRESULT kServerUnavailable = static_cast<HRESULT>(0x800706BAL);  // RPC_S_SERVER_UNAVAILABLE
  struct Case {
    const char* szName;
    HRESULT nReturned;
    // Written to EXCEPINFO in each case but expected to matter only for DISP_E_EXCEPTION. With
    // E_FAIL here the error becomes 0x80004005; with 0 there is no better code, and
    // DISP_E_EXCEPTION itself, 0x80020009, is reported.
    SCODE nScode;            // for DISP_E_EXCEPTION
    std::int32_t nExpected;  // the error's HRESULT
    // Just a part of the message, so the wording around it can change without breaking the test.
    const char* szInText;
  };
  const Case cases[] = {
      {"member not found", DISP_E_MEMBERNOTFOUND, 0, kDispE_MemberNotFound, "0x80020003"},
      {"bad index", DISP_E_BADINDEX, 0, kDispE_BadIndex, "0x8002000B"},
      {"exception with code only", DISP_E_EXCEPTION, E_FAIL, kE_Fail, "0x80004005"},
      {"exception with neither", DISP_E_EXCEPTION, 0, kDispE_Exception, "0x80020009"},
      // Calls that never reached the object say first what the user can do about them.
      {"server gone", kServerUnavailable, 0, kServerUnavailable, "Outlook has gone away"},
      {"server died", RPC_E_SERVER_DIED_DNE, 0, RPC_E_SERVER_DIED_DNE, "Outlook has gone away"},
      {"disconnected", RPC_E_DISCONNECTED, 0, RPC_E_DISCONNECTED, "0x80010108"},
      {"wrong thread", RPC_E_WRONG_THREAD, 0, RPC_E_WRONG_THREAD,
       "belong to the thread that logged on"},
  };
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.szName);
      // Set anew on each pass because it refers to that pass's case. It never fills in a
      // description, so the adapter has to make the text from the code.
      pFake->m_handler = [&](DISPPARAMS*, VARIANT*, EXCEPINFO* pInfo) -> HRESULT {
        pInfo->scode = c.nScode;
        return c.nReturned;
      };
      try {
        object->Invoke(6, InvokeKind::Method, {Variant::I4(1)});
        ADD_FAILURE() << "no error";
      } catch (const AutomationError& error) {
        EXPECT_EQ(error.GetHResult(), c.nExpected);
        EXPECT_NE(error.GetMessage().find(c.szInText), std::string::npos) << error.GetMessage();
      }
    }
  }
  pFake->Release();
}

TEST_F(ComAdapterTest, AnObjectOfASingleThreadedApartmentIsCalledFromItsThreadOnly) {
  // Comes before the object is wrapped, so that the adapter is created on a thread that is already
  // a single-threaded apartment.
  ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    std::string text;
    // Written by the other thread and read here after join(), which orders the two accesses, so no
    // lock is needed.
    std::int32_t nCode = 0;
    // The error is caught inside the thread: an exception that leaves a thread's function ends the
    // whole process.
    std::thread other([&] {
      try {
        object->Invoke(6, InvokeKind::Method, {});
      } catch (const AutomationError& error) {
        nCode = error.GetHResult();
        text = error.GetMessage();
      }
    });
    other.join();
    EXPECT_EQ(nCode, static_cast<std::int32_t>(RPC_E_WRONG_THREAD));
    EXPECT_NE(text.find("belong to the thread that logged on"), std::string::npos) << text;
    EXPECT_EQ(pFake->m_nCalls, 0) << "the call reached the object";
    // The refusal did no lasting harm to the adapter: the same pointer still works from its own
    // thread, and this is the one call the fake counts.
    object->Invoke(6, InvokeKind::Method, {});
    EXPECT_EQ(pFake->m_nCalls, 1);
  }
  // The fake goes before COM is shut down on this thread.
  pFake->Release();
  ::CoUninitialize();
}

TEST_F(ComAdapterTest, AnObjectOfTheMultiThreadedApartmentIsCalledFromAnyOfItsThreads) {
  // A thread already in one kind of apartment cannot enter the other, and CoInitializeEx then
  // fails. That is why each of these two tests ends with CoUninitialize, leaving the thread free
  // for a different mode.
  ASSERT_HRESULT_SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    // The second thread joins the multi-threaded apartment by its own CoInitializeEx and leaves it
    // with a matching CoUninitialize.
    std::thread other([&] {
      (void)::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      // EXPECT_NO_THROW also catches the exception, so a failure is reported here and
      // CoUninitialize still runs.
      EXPECT_NO_THROW(object->Invoke(6, InvokeKind::Method, {}));
      ::CoUninitialize();
    });
    other.join();
    EXPECT_EQ(pFake->m_nCalls, 1);
  }
  pFake->Release();
  ::CoUninitialize();
}

TEST_F(ComAdapterTest, AFailedCallReleasesTheObjectsItsArgumentsHeld) {
  CFakeDispatch* pFake = MakeFake();
  CFakeDispatch* pArgument = MakeFake();
  pFake->m_handler = [](DISPPARAMS*, VARIANT*, EXCEPINFO*) -> HRESULT { return E_FAIL; };
  {
    DispatchPtr object = WrapComDispatch(pFake);
    DispatchPtr argument = WrapComDispatch(pArgument);
    EXPECT_THROW(object->Invoke(7, InvokeKind::Method, {Variant::Object(argument)}),
                 AutomationError);
    // The fake keeps the arguments of its last call, and an object among them would add to the
    // count, so the record is dropped before Refs() is read.
    pFake->ClearRecorded();
    EXPECT_EQ(pArgument->Refs(), 2);  // ours and the adapter's
  }
  // The block has ended and with it the adapter. A higher count would mean that the failed call
  // kept its argument.
  EXPECT_EQ(pArgument->Refs(), 1);
  pArgument->Release();
  pFake->Release();
}

// ---------------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------------

TEST_F(ComAdapterTest, ArraysKeepTheirLowerBoundAndElementsBothWays) {
  // The initializer gives element type, lower bound and elements, so these three strings have the
  // indexes 1 to 3.
  SafeArray strings{VT_BSTR, 1, {Variant::Bstr(u"Rot"), Variant::Bstr(u""), Variant::Bstr(u"\u00c4")}};
  // The empty array: COM describes it by an upper bound one below the lower bound, here 0 and -1.
  SafeArray none{VT_BSTR, 0, {}};
  CFakeDispatch* pChild = MakeFake();
  DispatchPtr child = WrapComDispatch(pChild);
  // A negative lower bound with five elements, so the indexes run from -2 to 2. The elements
  // include an object, an empty value and a whole array, which takes the conversion through each
  // of these inside an array.
  SafeArray mixed{VT_VARIANT, -2,
                  {Variant::I4(1), Variant::Bstr(u"zwei"), Variant::Object(child), Variant(),
                   Variant::Array(strings)}};
  CFakeDispatch* pFake = MakeFake();
  pFake->m_handler = EchoArgument();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    // The braces copy the three arrays into a temporary list that lives as long as the loop, so
    // references to the child held by those copies end with it.
    for (const SafeArray& array : {strings, none, mixed}) {
      SCOPED_TRACE(array.m_nLowerBound);
      Variant value = Variant::Array(array);
      Variant result = object->Invoke(8, InvokeKind::Method, {value});
      EXPECT_TRUE(SameVariant(value, result));
      const VARIANT& sent = pFake->m_lastArgs[0];
      // The array type is more than VT_ARRAY: strings must go out as an array of BSTR, everything
      // else here as an array of VARIANT.
      EXPECT_EQ(sent.vt, ::VT_ARRAY | (array.m_nElementType == VT_BSTR ? ::VT_BSTR : ::VT_VARIANT));
      LONG nLower = 0;
      LONG nUpper = 0;
      EXPECT_EQ(::SafeArrayGetDim(sent.parray), 1u);
      ::SafeArrayGetLBound(sent.parray, 1, &nLower);
      ::SafeArrayGetUBound(sent.parray, 1, &nUpper);
      EXPECT_EQ(nLower, array.m_nLowerBound);
      // Both bounds are inclusive, hence the + 1: 2 - (-2) + 1 = 5 for the mixed array and -1 - 0
      // + 1 = 0 for the empty one.
      EXPECT_EQ(nUpper - nLower + 1, static_cast<LONG>(array.m_elements.size()));
    }
    pFake->ClearRecorded();
  }
  // Both the pointer and the copy stored in mixed keep the adapter alive, so both must go before
  // the child's count can be back at 1.
  child.Reset();
  mixed.m_elements.clear();
  EXPECT_EQ(pChild->Refs(), 1);
  pChild->Release();
  pFake->Release();
}

TEST_F(ComAdapterTest, ATwoDimensionalArrayIsRefusedAndFreed) {
  CFakeDispatch* pFake = MakeFake();
  CFakeDispatch* pElement = MakeFake();
  // Each entry is an element count followed by a lower bound, so this is a 2 by 1 array starting
  // at 0 in both dimensions.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {1, 0}};
  pFake->m_result.vt = ::VT_ARRAY | ::VT_VARIANT;
  pFake->m_result.parray = ::SafeArrayCreate(::VT_VARIANT, 2, bounds);
  LONG index[2] = {0, 0};
  VARIANT element;
  element.vt = ::VT_DISPATCH;
  // Lent for the call to SafeArrayPutElement, which takes its own reference; this VARIANT is
  // therefore never cleared.
  element.pdispVal = pElement;
  ::SafeArrayPutElement(pFake->m_result.parray, index, &element);  // copies: one more reference
  {
    DispatchPtr object = WrapComDispatch(pFake);
    try {
      object->Invoke(9, InvokeKind::PropertyGet, {});
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.GetHResult(), kDispE_TypeMismatch);
    }
  }
  pFake->Release();  // clears its copy of the array
  // The array given to the adapter held a reference to the element as well. Only if it was freed
  // despite the refusal does the count come down to the test's own 1.
  EXPECT_EQ(pElement->Refs(), 1);
  pElement->Release();
}

TEST_F(ComAdapterTest, AnUnreadableElementReleasesTheElementsBeforeIt) {
  CFakeDispatch* pFake = MakeFake();
  CFakeDispatch* pElement = MakeFake();
  pFake->m_result.vt = ::VT_ARRAY | ::VT_VARIANT;
  pFake->m_result.parray = ::SafeArrayCreateVector(::VT_VARIANT, 0, 2);
  {
    VARIANT* pData = nullptr;
    // Locks the array and gives direct access to its elements. The matching SafeArrayUnaccessData
    // is required, as a locked array cannot be destroyed.
    ASSERT_HRESULT_SUCCEEDED(::SafeArrayAccessData(pFake->m_result.parray,
                                                   reinterpret_cast<void**>(&pData)));
    // Writing into the array's memory takes no reference, unlike SafeArrayPutElement, so the one
    // the array will release later is added by hand.
    pElement->AddRef();
    pData[0].vt = ::VT_DISPATCH;
    pData[0].pdispVal = pElement;
    // The unreadable element is placed second, so the conversion fails when the first one has
    // already been turned into an adapter.
    pData[1].vt = ::VT_DECIMAL;
    ::SafeArrayUnaccessData(pFake->m_result.parray);
  }
  {
    DispatchPtr object = WrapComDispatch(pFake);
    EXPECT_THROW(object->Invoke(9, InvokeKind::PropertyGet, {}), AutomationError);
    // The array's own element and ours: the adapter made for the first element is gone.
    EXPECT_EQ(pElement->Refs(), 2);
  }
  pFake->Release();
  EXPECT_EQ(pElement->Refs(), 1);
  pElement->Release();
}

TEST_F(ComAdapterTest, AStringArrayWithANonStringIsRefusedBeforeTheCall) {
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    SafeArray bad{VT_BSTR, 0, {Variant::Bstr(u"a"), Variant::I4(2)}};
    try {
      // A valid argument stands beside the bad one: a single argument that cannot be converted
      // stops the whole call.
      object->Invoke(10, InvokeKind::Method, {Variant::Bstr(u"first"), Variant::Array(bad)});
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.GetHResult(), kDispE_TypeMismatch);
    }
    // No call was counted, so the type mismatch came from the adapter's own check and not from the
    // object.
    EXPECT_EQ(pFake->m_nCalls, 0);
  }
  pFake->Release();
}

// ---------------------------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------------------------

TEST_F(ComAdapterTest, NestedObjectsAreWrappedAndReleased) {
  CFakeDispatch* pParent = MakeFake();
  CFakeDispatch* pChild = MakeFake();
  pChild->m_result.vt = ::VT_BSTR;
  // This string belongs to the child's m_result, so the test does not free it.
  pChild->m_result.bstrVal = ::SysAllocString(L"Inbox");
  pParent->m_result.vt = ::VT_DISPATCH;
  pParent->m_result.pdispVal = pChild;  // the parent's result holds the test's reference
  pChild->AddRef();
  {
    DispatchPtr parent = WrapComDispatch(pParent);
    Variant folder = parent->Invoke(0x51, InvokeKind::Method, {Variant::I4(1)});
    ASSERT_EQ(folder.Type(), VT_DISPATCH);
    ASSERT_TRUE(folder.GetObject());
    EXPECT_EQ(pChild->Refs(), 3);  // ours, the parent's result, the adapter
    EXPECT_TRUE(SameVariant(Variant::Bstr(u"Inbox"),
                            folder.GetObject()->Invoke(0x3001, InvokeKind::PropertyGet, {})));
    // The second call went to the child and not to the parent it came from.
    EXPECT_EQ(pChild->m_nLastDispId, 0x3001);
  }
  // The block's end destroyed both folder and parent, which leaves the test's reference and the
  // one in the parent's m_result. Clearing that result next brings the count to 1.
  EXPECT_EQ(pChild->Refs(), 2);
  ::VariantClear(&pParent->m_result);
  EXPECT_EQ(pChild->Refs(), 1);
  pChild->Release();
  pParent->Release();
}

TEST_F(ComAdapterTest, ANullObjectResultIsAnEmptyObject) {
  CFakeDispatch* pFake = MakeFake();
  pFake->m_result.vt = ::VT_DISPATCH;
  pFake->m_result.pdispVal = nullptr;
  {
    DispatchPtr object = WrapComDispatch(pFake);
    Variant result = object->Invoke(0x210B, InvokeKind::Method, {Variant::I4(6)});
    // A null object keeps the object type instead of turning into VT_EMPTY, so a caller has to
    // test the pointer and not only the type.
    EXPECT_EQ(result.Type(), VT_DISPATCH);
    EXPECT_FALSE(result.GetObject());
  }
  pFake->Release();
  // Wrapping a null pointer gives an empty DispatchPtr, not an adapter around nothing.
  EXPECT_FALSE(WrapComDispatch(nullptr));
}

TEST_F(ComAdapterTest, AnUnknownWithoutDispatchTravelsButCannotBeCalled) {
  CFakeDispatch* pFake = MakeFake();
  CFakeUnknown* pUnknown = new CFakeUnknown;
  pFake->m_handler = EchoArgument();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    VARIANT value;
    value.vt = ::VT_UNKNOWN;
    // Lent, not given: the VARIANT is never cleared. The count of 2 below shows that
    // FromComVariant took a reference of its own.
    value.punkVal = pUnknown;
    Variant unknown = FromComVariant(value);
    ASSERT_EQ(unknown.Type(), VT_UNKNOWN);
    EXPECT_EQ(pUnknown->Refs(), 2);
    try {
      // The missing interface is reported when the object is called, not when it is converted, so
      // such an object can still be carried around and passed on.
      unknown.GetObject()->Invoke(1, InvokeKind::PropertyGet, {});
      ADD_FAILURE() << "no error";
    } catch (const AutomationError& error) {
      EXPECT_EQ(error.GetHResult(), static_cast<std::int32_t>(E_NOINTERFACE));
    }
    // Handed back to COM, it is the same object again.
    Variant back = object->Invoke(1, InvokeKind::Method, {unknown});
    EXPECT_EQ(pFake->m_lastArgs[0].vt, ::VT_UNKNOWN);
    // The cast makes both sides IUnknown pointers. Equality means that the original object was
    // sent and not a wrapper around it.
    EXPECT_EQ(pFake->m_lastArgs[0].punkVal, static_cast<IUnknown*>(pUnknown));
    EXPECT_EQ(back.Type(), VT_UNKNOWN);
    // An object with no IDispatch cannot be sent where one is asked for.
    EXPECT_THROW(object->Invoke(1, InvokeKind::Method, {Variant::Object(unknown.GetObject())}),
                 AutomationError);
    // The record still holds the unknown object from the echo call and would keep its count above
    // 1 at the check below.
    pFake->ClearRecorded();
  }
  EXPECT_EQ(pUnknown->Refs(), 1);
  pUnknown->Release();
  pFake->Release();
}

TEST_F(ComAdapterTest, WrappingTwiceGivesBackTheSameComObject) {
  CFakeDispatch* pFake = MakeFake();
  {
    DispatchPtr object = WrapComDispatch(pFake);
    EXPECT_EQ(pFake->Refs(), 2);
    IDispatch* pBack = MakeComDispatch(object);
    // SameObject relies on this: two adapters on one COM object can be matched because each gives
    // back the original pointer.
    EXPECT_EQ(pBack, static_cast<IDispatch*>(pFake));
    pBack->Release();
  }
  EXPECT_EQ(pFake->Refs(), 1);
  pFake->Release();
}

// ---------------------------------------------------------------------------------------------
// The core's own objects handed to COM
// ---------------------------------------------------------------------------------------------

// A core object that records its calls and fails member 99.
class CCoreObject : public Dispatch {
 public:
  void AddRef() noexcept override { ++m_nRefs; }
  void Release() noexcept override {
    // The object deletes itself on the last Release, so the tests keep a reference of their own
    // while they still read its fields.
    if (--m_nRefs == 0) delete this;
  }
  Variant Invoke(DispId nDispId, InvokeKind nKind, const std::vector<Variant>& args) override {
    // Recorded before the throw below, so a failed call leaves its kind and arguments behind as
    // well.
    m_nLastKind = nKind;
    m_lastArgs = args;
    if (nDispId == 99) throw AutomationError(kE_Fail, "Der Ordner ist nicht da");
    // Returns the argument count, which gives a test a value to recognise: two arguments yield I4
    // 2.
    return Variant::I4(static_cast<std::int32_t>(args.size()));
  }
  // Starts at 1 for the creator, a reference that DispatchPtr::Adopt takes over without adding
  // another.
  long m_nRefs = 1;
  InvokeKind m_nLastKind = InvokeKind::Method;
  std::vector<Variant> m_lastArgs;

 private:
  // Private, so the object can be neither put on the stack nor deleted directly; Release is the
  // way it ends.
  ~CCoreObject() override = default;
};

TEST_F(ComAdapterTest, ACoreObjectServedToComAnswersThroughIDispatch) {
  CCoreObject* pCore = new CCoreObject;
  {
    DispatchPtr core = DispatchPtr::Adopt(pCore);
    pCore->AddRef();  // the test's own reference, kept to look at the count
    IDispatch* pServed = MakeComDispatch(core);
    ASSERT_NE(pServed, nullptr);
    // Three owners: the core pointer, the test, and the object served to COM.
    EXPECT_EQ(pCore->m_nRefs, 3);

    // COM's order in, declared order out.
    VARIANT args[2];
    // The last declared argument comes first in COM's array, so the declared call is ("eins", 2),
    // as the checks on m_lastArgs confirm.
    args[0].vt = ::VT_I4;
    args[0].lVal = 2;
    args[1].vt = ::VT_BSTR;
    args[1].bstrVal = ::SysAllocString(L"eins");
    // The fields are the arguments, the named-argument ids, the argument count and the named
    // count: two arguments, none of them named.
    DISPPARAMS params{args, nullptr, 2, 0};
    VARIANT result;
    ::VariantInit(&result);
    EXPECT_EQ(pServed->Invoke(5, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr,
                              nullptr),
              S_OK);
    EXPECT_EQ(result.vt, ::VT_I4);
    EXPECT_EQ(result.lVal, 2);
    EXPECT_EQ(pCore->m_nLastKind, InvokeKind::PropertyGet);
    ASSERT_EQ(pCore->m_lastArgs.size(), 2u);
    EXPECT_TRUE(SameVariant(Variant::Bstr(u"eins"), pCore->m_lastArgs[0]));
    EXPECT_TRUE(SameVariant(Variant::I4(2), pCore->m_lastArgs[1]));
    ::VariantClear(&args[1]);

    // Its errors reach COM as DISP_E_EXCEPTION with the text in EXCEPINFO.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Zeroed so that strings the callee leaves unset are null, which SysFreeString accepts. The
    // three strings belong to the caller and are freed after the checks.
    EXCEPINFO info{};
    EXPECT_EQ(pServed->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &none, &result, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_FAIL);
    EXPECT_STREQ(info.bstrDescription, L"Der Ordner ist nicht da");
    ::SysFreeString(info.bstrDescription);
    ::SysFreeString(info.bstrSource);
    ::SysFreeString(info.bstrHelpFile);
    // With no EXCEPINFO there is nowhere to put the text, so the error's own code is returned in
    // place of DISP_E_EXCEPTION.
    EXPECT_EQ(pServed->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              E_FAIL);

    // Wrapped again, the served object is the core object itself, not an adapter on a server.
    DispatchPtr again = WrapComDispatch(pServed);
    // Wrapping takes the core object back out of its COM face, so repeated trips do not pile up
    // layers and the core's pointer identity is kept.
    EXPECT_EQ(again.Get(), pCore);
    again.Reset();
    pServed->Release();
  }
  // The pointers again and core and the served object are gone, so of the three references only
  // the test's own is left.
  EXPECT_EQ(pCore->m_nRefs, 1);
  pCore->Release();
}

TEST_F(ComAdapterTest, ACoreObjectPassedAsAnArgumentComesBackAsItself) {
  CCoreObject* pCore = new CCoreObject;
  CFakeDispatch* pFake = MakeFake();
  // The fake calls the object it was given, as a COM server calls back into its client.
  pFake->m_handler = [](DISPPARAMS* pParams, VARIANT* pResult, EXCEPINFO*) -> HRESULT {
    // Borrowed from the call's arguments, so the handler uses it without releasing it.
    IDispatch* pArg = pParams->rgvarg[0].pdispVal;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT ignored;
    ::VariantInit(&ignored);
    // Runs while the outer Invoke is still in progress, so the core object is entered before the
    // adapter's call has returned.
    HRESULT hr = pArg->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &none, &ignored, nullptr, nullptr);
    ::VariantClear(&ignored);
    // Handing the failure on makes the outer Invoke throw, so a broken callback cannot go
    // unnoticed.
    if (FAILED(hr)) return hr;
    // VariantCopy takes a new reference for the result; the argument's own reference stays with
    // the caller.
    return ::VariantCopy(pResult, &pParams->rgvarg[0]);
  };
  {
    DispatchPtr core = DispatchPtr::Adopt(pCore);
    pCore->AddRef();
    DispatchPtr object = WrapComDispatch(pFake);
    Variant back = object->Invoke(1, InvokeKind::Method, {Variant::Object(core)});
    EXPECT_EQ(pFake->m_lastArgs[0].vt, ::VT_DISPATCH);
    EXPECT_EQ(pCore->m_nLastKind, InvokeKind::Method);
    ASSERT_EQ(back.Type(), VT_DISPATCH);
    // Compared by raw pointer, which is stricter than SameObject: an adapter around the served
    // object would not pass.
    EXPECT_EQ(back.GetObject().Get(), pCore);
    pFake->ClearRecorded();
  }
  // Both the fake's record and the returned Variant held the object; the first was cleared by hand
  // and the second ended with the block.
  EXPECT_EQ(pCore->m_nRefs, 1);
  pCore->Release();
  pFake->Release();
}

}  // namespace
}  // namespace automation
