// tests/automation/dispatch_driver_test.cpp: DispatchDriver's call convention and conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "automation/dispatch_driver.h"
#include "automation/dispids.h"
#include "automation/item_dispids.h"
#include "tests/automation/fake_dispatch.h"

namespace automation {
namespace {

using testsupport::CFakeDispatch;
using testsupport::FakeCall;

// Drives a DispatchDriver against a fake dispatch object that answers with prepared values and
// records the calls made to it. The fixture's tests check the invoke kind and arguments sent, how
// results are coerced, and how many references are held after each step. The tests without the
// fixture cover drivers that hold no object, copies that share one, and the text arguments of
// calls, including the wiping of a secret.
class DispatchDriverTest : public ::testing::Test {
 protected:
  DispatchDriverTest() : m_object(CFakeDispatch::Make()), m_driver(m_object) {}
  void TearDown() override {
    // Both holders have to let go before the count: the fixture's members are destroyed only after
    // TearDown, so the shared fake would otherwise still be alive. Locals of the test body are
    // already gone here, and values kept by the fake's handlers go with the fake.
    m_driver.ReleaseDispatch();
    m_object.Reset();
    EXPECT_EQ(0, CFakeDispatch::LiveObjects()) << "an object leaked";
  }
  CFakeDispatch& Fake() { return CFakeDispatch::Of(m_object); }

  DispatchPtr m_object;
  DispatchDriver m_driver;
};

TEST_F(DispatchDriverTest, PropertyGetsConvertTheirResults) {
  Fake().OnGet(1, Variant::Bstr(u"Inbox"));
  Fake().OnGet(2, Variant::I4(42));
  Fake().OnGet(3, Variant::Bool(kVariantTrue));
  Fake().OnGet(4, Variant::Bool(kVariantFalse));
  Fake().OnGet(5, Variant::Date(36526.5));
  Fake().OnGet(6, Variant::R8(2.5));  // coerced as OLE does: to I4 2, to text "2.5"
  Fake().OnGet(7, Variant::Bool(5));  // any non-zero word is true
  EXPECT_EQ("Inbox", m_driver.GetString(1));
  EXPECT_EQ(42, m_driver.GetLong(2));
  EXPECT_EQ("42", m_driver.GetString(2));
  // GetBool answers 1 or 0, not the stored word: kVariantTrue, which is -1 as a number, the 42 of
  // member 2 and the word 5 of member 7 all come out as 1.
  EXPECT_EQ(1, m_driver.GetBool(3));
  EXPECT_EQ(0, m_driver.GetBool(4));
  EXPECT_EQ(1, m_driver.GetBool(2));
  EXPECT_EQ(1, m_driver.GetBool(7));
  EXPECT_EQ(36526.5, m_driver.GetDate(5));
  EXPECT_EQ(2, m_driver.GetLong(6));
  EXPECT_EQ("2.5", m_driver.GetString(6));
  // GetVariant gives the result as it came: the 2.5 that GetLong turned into 2 is still a VT_R8.
  Variant raw = m_driver.GetVariant(6);
  EXPECT_EQ(VT_R8, raw.Type());
  // Whatever result type was asked for, a getter sends a plain PropertyGet without arguments.
  for (const FakeCall& call : Fake().Calls()) {
    EXPECT_EQ(InvokeKind::PropertyGet, call.nKind);
    EXPECT_TRUE(call.args.empty());
  }
}

TEST_F(DispatchDriverTest, ObjectResultsBecomeDriversAndNoObjectAnEmptyOne) {
  DispatchPtr child = CFakeDispatch::Make();
  Fake().OnGet(dispid::kFolders, Variant::Object(child));
  Fake().OnGet(1, Variant());
  Fake().OnGet(2, Variant::Object(DispatchPtr()));
  Fake().OnGet(3, Variant::I4(1));
  {
    // The inner block ends this driver's life, so that the count can be seen to fall from 3 to 2
    // after it.
    const DispatchDriver childDriver = m_driver.GetObject(dispid::kFolders);
    ASSERT_TRUE(childDriver);
    EXPECT_FALSE(childDriver.IsEmpty());
    EXPECT_EQ(child.Get(), childDriver.GetDispatch().Get());
    // The handler's copy, ours and the new driver's.
    EXPECT_EQ(3, CFakeDispatch::Of(child).References());
  }
  EXPECT_EQ(2, CFakeDispatch::Of(child).References());
  for (DispId nDispId : {1, 2}) {  // VT_EMPTY, and VT_DISPATCH without an object
    const DispatchDriver none = m_driver.GetObject(nDispId);
    EXPECT_FALSE(none) << nDispId;
    EXPECT_TRUE(none.IsEmpty()) << nDispId;
  }
  // A result that is neither empty nor an object throws instead of giving an empty driver, so a
  // caller can tell a missing object from a value of the wrong type.
  try {
    (void)m_driver.GetObject(3);
    ADD_FAILURE() << "a number became an object";
  } catch (const AutomationError& e) {
    EXPECT_EQ(kDispE_TypeMismatch, e.GetHResult());
  }
}

TEST_F(DispatchDriverTest, CollectionsAreReadByCountAndVt_I4Index) {
  DispatchPtr item = CFakeDispatch::Make();
  Fake().OnGet(dispid::kCount, Variant::I4(3));
  Fake().On(dispid::kItem, InvokeKind::Method,
            [item](const std::vector<Variant>&) { return Variant::Object(item); });
  EXPECT_EQ(3, m_driver.GetCount());
  const DispatchDriver itemDriver = m_driver.GetItem(2);
  ASSERT_TRUE(itemDriver);
  EXPECT_EQ(item.Get(), itemDriver.GetDispatch().Get());
  // The handler gives the same object for every index, so the index itself is checked in the
  // recorded call.
  const FakeCall& call = Fake().Calls().back();
  EXPECT_EQ(dispid::kItem, call.nDispId);
  EXPECT_EQ(InvokeKind::Method, call.nKind);
  ASSERT_EQ(1u, call.args.size());
  EXPECT_EQ(VT_I4, call.args[0].Type());
  EXPECT_EQ(2, call.args[0].GetI4());
}

TEST_F(DispatchDriverTest, ObjectsFetchedIntoADriverReplaceWhatItHeld) {
  DispatchPtr first = CFakeDispatch::Make();
  DispatchPtr second = CFakeDispatch::Make();
  Fake().OnGet(dispid::kFolders, Variant::Object(first));
  Fake().OnGet(1, Variant());
  Fake().OnGet(2, Variant::Object(DispatchPtr()));
  Fake().OnGet(3, Variant::I4(1));
  // Only a single VT_I4 argument of 2 gets the object. Other arguments get an empty value, so a
  // wrongly built list shows up as a failed GetItem.
  Fake().On(dispid::kItem, InvokeKind::Method, [&](const std::vector<Variant>& args) {
    return args.size() == 1 && args[0].Type() == VT_I4 && args[0].GetI4() == 2
               ? Variant::Object(second)
               : Variant();
  });
  DispatchDriver target;
  ASSERT_TRUE(m_driver.GetObject(dispid::kFolders, target));
  EXPECT_EQ(first.Get(), target.GetDispatch().Get());
  EXPECT_EQ(3, CFakeDispatch::Of(first).References());  // the handler's, ours, the target's
  ASSERT_TRUE(m_driver.GetItem(2, target));
  EXPECT_EQ(second.Get(), target.GetDispatch().Get());
  EXPECT_EQ(2, CFakeDispatch::Of(first).References()) << "the object held before is released";
  EXPECT_EQ(2, CFakeDispatch::Of(second).References());  // ours and the target's
  // No object in the result: the target is left empty, as the other forms answer null.
  for (DispId nDispId : {1, 2}) {
    // The target is filled again on each pass, so that its emptiness afterwards comes from this
    // GetObject and not from the pass before.
    ASSERT_TRUE(m_driver.GetItem(2, target));
    EXPECT_FALSE(m_driver.GetObject(nDispId, target));
    EXPECT_TRUE(target.IsEmpty());
  }
  EXPECT_FALSE(m_driver.GetItem(7, target));
  EXPECT_TRUE(target.IsEmpty());
  // Only the local `second` still holds the object: the emptied target let go of its share, and
  // the handler captures by reference and so holds none.
  EXPECT_EQ(1, CFakeDispatch::Of(second).References());
  EXPECT_THROW((void)m_driver.GetObject(3, target), AutomationError);
  // Every Item call passed its one VT_I4 index, the kept argument list included.
  int nItemCalls = 0;
  for (const FakeCall& call : Fake().Calls()) {
    if (call.nDispId != dispid::kItem) continue;
    ++nItemCalls;
    ASSERT_EQ(1u, call.args.size());
    EXPECT_EQ(VT_I4, call.args[0].Type());
  }
  // One call filled the target with item 2, two more refilled it in the loop, and the last asked
  // for item 7.
  EXPECT_EQ(4, nItemCalls);
}

TEST_F(DispatchDriverTest, ADriverCanReceiveItsOwnResult) {
  DispatchPtr child = CFakeDispatch::Make();
  Fake().OnGet(dispid::kItems, Variant::Object(child));
  // This copy both makes the call and receives the result, so storing the child drops the copy's
  // own reference to the object it has just called. From then on its calls go to the child.
  DispatchDriver driver = m_driver;
  ASSERT_TRUE(driver.GetObject(dispid::kItems, driver));
  EXPECT_EQ(child.Get(), driver.GetDispatch().Get());
  CFakeDispatch::Of(child).On(dispid::kItem, InvokeKind::Method,
                              [](const std::vector<Variant>&) { return Variant(); });
  EXPECT_FALSE(driver.GetItem(1, driver));
  EXPECT_TRUE(driver.IsEmpty());
  EXPECT_EQ(2, CFakeDispatch::Of(m_object).References());  // ours and the fixture driver's
}

TEST_F(DispatchDriverTest, AnItemCallFromInsideAnItemCallKeepsBothIndexes) {
  DispatchPtr inner = CFakeDispatch::Make();
  DispatchPtr outer = CFakeDispatch::Make();
  std::vector<std::int32_t> seen;
  // The handler calls the same driver again while the outer Item call is still running. If both
  // calls used one stored argument list, the nested index 2 would overwrite the outer 1, and the
  // last entry of `seen` would be 2.
  Fake().On(dispid::kItem, InvokeKind::Method, [&](const std::vector<Variant>& args) {
    seen.push_back(args.at(0).GetI4());
    // Only index 1 calls again, so the nesting ends at the second level.
    if (args.at(0).GetI4() == 1) {
      DispatchDriver nested;
      EXPECT_TRUE(m_driver.GetItem(2, nested));  // the same driver, while its list is in use
      EXPECT_EQ(inner.Get(), nested.GetDispatch().Get());
      seen.push_back(args.at(0).GetI4());  // the outer call's argument is still its own
      return Variant::Object(outer);
    }
    return Variant::Object(inner);
  });
  DispatchDriver item;
  ASSERT_TRUE(m_driver.GetItem(1, item));
  EXPECT_EQ(outer.Get(), item.GetDispatch().Get());
  EXPECT_EQ((std::vector<std::int32_t>{1, 2, 1}), seen);
}

TEST_F(DispatchDriverTest, MethodsPassTheirArgumentsInOrder) {
  // A number is returned on purpose: CallObjectMethod throws as it has no object to give, but the
  // call has reached the fake by then and its arguments can still be checked below.
  Fake().On(dispid::kGetFolderFromID, InvokeKind::Method,
            [](const std::vector<Variant>&) { return Variant::I4(9); });
  DispatchDriver none;
  EXPECT_THROW(none = m_driver.CallObjectMethod(dispid::kGetFolderFromID,
                                                {StringArg("entry"), StringArg("store")}),
               AutomationError);
  Fake().On(dispid::kLogoff, InvokeKind::Method,
            [](const std::vector<Variant>&) { return Variant::I4(1); });
  m_driver.CallMethod(dispid::kLogoff);  // the result of a plain method is dropped
  ASSERT_EQ(2u, Fake().Calls().size());
  const FakeCall& call = Fake().Calls()[0];
  ASSERT_EQ(2u, call.args.size());
  EXPECT_EQ(u"entry", call.args[0].GetBstr());
  EXPECT_EQ(VT_BSTR, call.args[1].Type());
  EXPECT_EQ(u"store", call.args[1].GetBstr());
}

TEST_F(DispatchDriverTest, ErrorsOfTheObjectTravel) {
  Fake().Fail(dispid::kName, InvokeKind::PropertyGet, kE_Fail, "The property is not available.");
  try {
    (void)m_driver.GetString(dispid::kName);
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(kE_Fail, e.GetHResult());
    EXPECT_STREQ("The property is not available.", e.what());
  }
  // A member the object does not have.
  EXPECT_THROW((void)m_driver.GetLong(0x1234), AutomationError);
}

// With no object to call, each getter gives the zero or empty value of its type and nothing
// throws. Chains of calls can therefore run on through a missing object, at the price that its 0
// looks like a real 0.
TEST(DispatchDriverEmptyTest, CallsThroughAnEmptyDriverDoNothing) {
  DispatchDriver empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ("", empty.GetString(dispid::kName));
  EXPECT_EQ(0, empty.GetLong(dispid::kDefaultItemType));
  EXPECT_EQ(0, empty.GetBool(dispid::kUnRead));
  EXPECT_EQ(0.0, empty.GetDate(1));
  EXPECT_EQ(VT_EMPTY, empty.GetVariant(dispid::kValue).Type());
  EXPECT_FALSE(empty);
  EXPECT_FALSE(empty.GetObject(dispid::kFolders));
  EXPECT_FALSE(empty.GetItem(1));
  EXPECT_FALSE(empty.CallObjectMethod(dispid::kGetNamespace, {StringArg("MAPI")}));
  EXPECT_EQ(0, empty.GetCount());
  empty.CallMethod(dispid::kLogoff);
  // The requested VT_I4 is not made up either: the result stays VT_EMPTY instead of becoming an I4
  // of 0.
  EXPECT_EQ(VT_EMPTY, empty.InvokeHelper(1, InvokeKind::Method, VT_I4).Type());
}

TEST(DispatchDriverEmptyTest, CopiesShareTheObjectAndReleaseIt) {
  {
    DispatchPtr object = CFakeDispatch::Make();
    DispatchDriver first(object);
    DispatchDriver second = first;
    // The three are `object`, `first` and `second`: copying a driver adds a reference to the same
    // object and makes no new one.
    EXPECT_EQ(3, CFakeDispatch::Of(object).References());
    first.ReleaseDispatch();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(2, CFakeDispatch::Of(object).References());
    // Attaching a null pointer releases the held object just as ReleaseDispatch does.
    second.AttachDispatch(DispatchPtr());
    EXPECT_EQ(1, CFakeDispatch::Of(object).References());
  }
  EXPECT_EQ(0, CFakeDispatch::LiveObjects());
}

TEST(StringArgTest, MakesABstrFromAnsiText) {
  Variant arg = StringArg("MAPI");
  EXPECT_EQ(VT_BSTR, arg.Type());
  EXPECT_EQ(u"MAPI", arg.GetBstr());
  EXPECT_EQ(u"", StringArg("").GetBstr());
}

// A password's UTF-16 text lives in its argument's own memory, outside the value (where a short
// text would be copied with every move), and is overwritten once the call's arguments go.
TEST(StringArgTest, ASecretsTextIsOverwrittenWhenTheArgumentsGo) {
  // One secret is short enough for a string's inline buffer and the other is not, because only a
  // short text could end up inside the value itself.
  for (const char* pszSecret : {"pw", "a password longer than the inline room"}) {
    SCOPED_TRACE(pszSecret);
    std::vector<Variant> args;
    const char16_t* pText = nullptr;
    std::size_t nLength = 0;
    {
      // Made before the arguments are added, it wipes what the list holds when the block ends.
      // `args` is declared outside the block, so its strings can still be looked at afterwards.
      CWipeStringArgs wipe(args);
      args.push_back(StringArg("profile"));
      args.push_back(SecretStringArg(pszSecret));
      args.push_back(Variant::Bool(1));
      ASSERT_EQ(args[1].GetBstr(), std::u16string(pszSecret, pszSecret + std::strlen(pszSecret)));
      // The address and length are noted while the text is still there, since the emptied string
      // will no longer tell how much memory to check.
      pText = args[1].GetBstr().data();
      nLength = args[1].GetBstr().size();
      // The addresses are compared as bytes: the text has to begin before the value or after its
      // last byte. Kept inside, it would be copied whenever the growing list moves its values, and
      // the old copies would not be wiped.
      const auto* pValue = reinterpret_cast<const char*>(&args[1]);
      const auto* pChars = reinterpret_cast<const char*>(pText);
      EXPECT_TRUE(pChars < pValue || pChars >= pValue + sizeof(Variant))
          << "the text is kept inside the value";
    }
    // The strings are emptied but their entries stay in the list, which is why they can still be
    // reached by index.
    EXPECT_TRUE(args[1].GetBstr().empty());
    EXPECT_TRUE(args[0].GetBstr().empty()) << "every string argument goes";
    // The string keeps its memory when emptied: what it held is zeros now.
    for (std::size_t i = 0; i < nLength; ++i) EXPECT_EQ(pText[i], u'\0') << "at " << i;
  }
}

}  // namespace
}  // namespace automation
