// tests/automation/variant_test.cpp: Variant's values and copies, DispatchPtr's reference counts.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "automation/variant.h"
#include "tests/automation/fake_dispatch.h"

namespace automation {
namespace {

using testsupport::CFakeDispatch;

// Checks how DispatchPtr and Variant take, share and give up references, and that Variant keeps
// the value and bits it was given. CFakeDispatch supplies the evidence: each object counts its own
// references, and a static shared by all of them counts the objects alive. Tests that create
// objects run in this fixture, which expects that static to be back at zero; the plain value tests
// need no fixture.
class DispatchPtrTest : public ::testing::Test {
 protected:
  // Runs after the test body's locals are destroyed, so pointers still held at the end of a test
  // are not taken for leaks. The static count outlives the test, so one leak also fails later
  // tests of this fixture in the same run.
  void TearDown() override { EXPECT_EQ(0, CFakeDispatch::LiveObjects()) << "an object leaked"; }
};

TEST_F(DispatchPtrTest, CountsReferencesLikeComPointers) {
  DispatchPtr a = CFakeDispatch::Make();
  // A plain reference that adds no count; it dangles once the last pointer lets go, so the final
  // check reads LiveObjects instead.
  CFakeDispatch& object = CFakeDispatch::Of(a);
  EXPECT_EQ(1, object.References());
  {
    DispatchPtr b = a;  // copy: AddRef
    EXPECT_EQ(2, object.References());
    DispatchPtr c = std::move(b);  // move: no change
    // The moved-from pointer must be empty, or its destructor would release a reference that c now
    // owns.
    EXPECT_FALSE(b);
    EXPECT_EQ(2, object.References());
    DispatchPtr d = DispatchPtr::Share(a.Get());
    EXPECT_EQ(3, object.References());
  }
  EXPECT_EQ(1, object.References());

  DispatchPtr other = CFakeDispatch::Make();
  other = a;  // the old object is released, the new one shared
  // Two objects were alive; the assignment dropped the only reference to the second, which deleted
  // itself.
  EXPECT_EQ(1, CFakeDispatch::LiveObjects());
  EXPECT_EQ(2, object.References());
  other = other;  // self-assignment keeps the count
  EXPECT_EQ(2, object.References());

  // Detach gives up the pointer without releasing, so the count stays at two: a's and the raw
  // pointer's.
  Dispatch* pRaw = other.Detach();
  EXPECT_FALSE(other);
  EXPECT_EQ(2, object.References());
  DispatchPtr adopted = DispatchPtr::Adopt(pRaw);  // takes the detached reference back
  EXPECT_EQ(2, object.References());
  adopted.Reset();
  a.Reset();
  EXPECT_EQ(0, CFakeDispatch::LiveObjects());
}

TEST_F(DispatchPtrTest, NullPointersAreSafe) {
  DispatchPtr empty;
  DispatchPtr shared = DispatchPtr::Share(nullptr);
  EXPECT_FALSE(empty);
  EXPECT_FALSE(shared);
  empty.Reset();
  EXPECT_EQ(nullptr, empty.Detach());
}

TEST_F(DispatchPtrTest, VariantsShareObjectsAndDeepCopyEverythingElse) {
  DispatchPtr object = CFakeDispatch::Make();
  {
    Variant held = Variant::Object(object);
    Variant copy = held;
    EXPECT_EQ(VT_DISPATCH, copy.Type());
    EXPECT_EQ(object.Get(), copy.GetObject().Get());
    // Three holders: object, held and copy.
    EXPECT_EQ(3, CFakeDispatch::Of(object).References());
    Variant unknown = Variant::Unknown(object);
    EXPECT_EQ(VT_UNKNOWN, unknown.Type());
    EXPECT_EQ(object.Get(), unknown.GetObject().Get());
  }
  EXPECT_EQ(1, CFakeDispatch::Of(object).References());

  Variant text = Variant::Bstr(u"abc");
  Variant textCopy = text;
  text = Variant::I4(1);
  EXPECT_EQ(u"abc", textCopy.GetBstr());

  SafeArray array;
  array.m_nElementType = VT_VARIANT;
  array.m_nLowerBound = 1;
  array.m_elements.push_back(Variant::Bstr(u"x"));
  array.m_elements.push_back(Variant::Object(object));
  // Copies the elements, so clearing the source below leaves the Variant's array whole.
  Variant arrayValue = Variant::Array(array);
  array.m_elements.clear();
  EXPECT_EQ(VT_ARRAY | VT_VARIANT, arrayValue.Type());
  EXPECT_TRUE(arrayValue.IsArray());
  Variant arrayCopy = arrayValue;
  // Dropping the source first shows that the copy owns its elements rather than pointing into it.
  arrayValue = Variant();
  ASSERT_EQ(2u, arrayCopy.GetArray().m_elements.size());
  EXPECT_EQ(1, arrayCopy.GetArray().m_nLowerBound);
  EXPECT_EQ(u"x", arrayCopy.GetArray().m_elements[0].GetBstr());
  EXPECT_EQ(object.Get(), arrayCopy.GetArray().m_elements[1].GetObject().Get());
}

TEST(VariantTest, HoldsEveryTypeWithItsValue) {
  EXPECT_EQ(VT_EMPTY, Variant().Type());
  EXPECT_EQ(VT_NULL, Variant::Null().Type());
  EXPECT_EQ(-5, Variant::I2(-5).GetI2());
  EXPECT_EQ(VT_I2, Variant::I2(-5).Type());
  EXPECT_EQ(INT32_MIN, Variant::I4(INT32_MIN).GetI4());
  EXPECT_EQ(1.5f, Variant::R4(1.5f).GetR4());
  EXPECT_EQ(-2.25, Variant::R8(-2.25).GetR8());
  EXPECT_EQ(INT64_MIN, Variant::Cy(INT64_MIN).GetCy());
  EXPECT_EQ(36526.5, Variant::Date(36526.5).GetDate());
  EXPECT_EQ(VT_DATE, Variant::Date(36526.5).Type());
  EXPECT_EQ(u"\u00e4\U0001F600", Variant::Bstr(u"\u00e4\U0001F600").GetBstr());
  EXPECT_EQ(kVariantTrue, Variant::Bool(kVariantTrue).GetBool());
  EXPECT_EQ(1, Variant::Bool(1).GetBool());  // any word is kept as given
  EXPECT_EQ(kE_Fail, Variant::Error(kE_Fail).GetError());
  EXPECT_EQ(VT_ERROR, Variant::Error(kE_Fail).Type());
  EXPECT_FALSE(Variant::Object(DispatchPtr()).GetObject());

  Variant moved = Variant::I4(7);
  Variant target = std::move(moved);
  EXPECT_EQ(7, target.GetI4());
  EXPECT_EQ(VT_EMPTY, moved.Type());  // NOLINT: a moved-from value reads as empty
}

TEST(VariantTest, RawBitsAreTheValueUnion) {
  double dDate = 36526.5;
  std::uint64_t nDateBits = 0;
  // memcpy reads the double's bit pattern without breaking the aliasing rules.
  std::memcpy(&nDateBits, &dDate, sizeof dDate);
  EXPECT_EQ(nDateBits, Variant::Date(dDate).GetRawBits());
  EXPECT_EQ(nDateBits, Variant::R8(dDate).GetRawBits());
  // Currency of 12.5 is 125000 ten-thousandths; its low 32 bits are that number.
  EXPECT_EQ(125000u, Variant::Cy(125000).GetRawBits());
  EXPECT_EQ(0xFFFFu, Variant::Bool(kVariantTrue).GetRawBits());
  EXPECT_EQ(0xFFFFFFFFu, Variant::I4(-1).GetRawBits());
  // Narrow values are zero-extended, not sign-extended: -2 in sixteen bits is 0xFFFE, and the bits
  // above stay clear.
  EXPECT_EQ(0xFFFEu, Variant::I2(-2).GetRawBits());
  float f = 1.0f;
  std::uint32_t nFloatBits = 0;
  std::memcpy(&nFloatBits, &f, sizeof f);
  EXPECT_EQ(nFloatBits, Variant::R4(f).GetRawBits());
  EXPECT_EQ(0u, Variant().GetRawBits());
}

}  // namespace
}  // namespace automation
