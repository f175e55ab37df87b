// tests/automation/change_type_test.cpp: ChangeType against OLE's coercion rules.
#include <gtest/gtest.h>

#include <cmath>

#include "automation/dispatch.h"
#include "automation/variant.h"
#include "tests/automation/fake_dispatch.h"
#include "tests/automation/variant_matchers.h"

namespace automation {
namespace {

using testsupport::SameVariant;

// Runs ChangeType over rows of source value, target type and expected result, then over coercions
// that must be refused with an AutomationError. Further tests coerce an object through its default
// member on a fake dispatch object, and turn numbers and dates into text and back. The name or
// value of a table row is put in the trace, so a failure tells which row broke.
struct Coercion {
  const char* szName;
  Variant source;
  VarType nTarget;
  Variant expected;
};

// In the date rows a day before day 0 still counts its time forward, as a fraction added to the
// size of the negative number: 1899-12-29 06:00 is day -1 and a quarter day, held as -1.25. A
// value below one day is written as a time alone, and a whole day as a date alone, so 0.0 gives
// 1899-12-30 and not midnight.
TEST(ChangeTypeTest, ConvertsAsOleDoes) {
  // The rows at the limits follow from the rounding: 2147483647.4 rounds down to the last I4, and
  // -2147483648.5 lies midway and goes to the even -2147483648, so both still fit. In the same way
  // 32766.5 goes to the even 32766 and fits an I2.
  const Coercion kCases[] = {
      // Into integers a double rounds to nearest, ties to even.
      {"2.5 to I4", Variant::R8(2.5), VT_I4, Variant::I4(2)},
      {"2.6 to I4", Variant::R8(2.6), VT_I4, Variant::I4(3)},
      {"3.5 to I4", Variant::R8(3.5), VT_I4, Variant::I4(4)},
      {"0.5 to I4", Variant::R8(0.5), VT_I4, Variant::I4(0)},
      {"-2.5 to I4", Variant::R8(-2.5), VT_I4, Variant::I4(-2)},
      {"-2.6 to I4", Variant::R8(-2.6), VT_I4, Variant::I4(-3)},
      {"R4 1.5 to I4", Variant::R4(1.5f), VT_I4, Variant::I4(2)},
      {"last I4", Variant::R8(2147483647.4), VT_I4, Variant::I4(2147483647)},
      {"first I4", Variant::R8(-2147483648.5), VT_I4, Variant::I4(INT32_MIN)},
      {"32766.5 to I2", Variant::R8(32766.5), VT_I2, Variant::I2(32766)},
      {"I4 to I2", Variant::I4(-32768), VT_I2, Variant::I2(-32768)},
      {"date to I4", Variant::Date(36526.75), VT_I4, Variant::I4(36527)},
      // Currency holds ten-thousandths and rounds the same way.
      {"CY 2.5 to I4", Variant::Cy(25000), VT_I4, Variant::I4(2)},
      {"CY 3.5 to I4", Variant::Cy(35000), VT_I4, Variant::I4(4)},
      {"CY -2.5 to I4", Variant::Cy(-25000), VT_I4, Variant::I4(-2)},
      {"CY -2.6 to I4", Variant::Cy(-26000), VT_I4, Variant::I4(-3)},
      {"CY to R8", Variant::Cy(125000), VT_R8, Variant::R8(12.5)},
      {"R8 to CY", Variant::R8(1.5), VT_CY, Variant::Cy(15000)},
      {"I4 to CY", Variant::I4(-3), VT_CY, Variant::Cy(-30000)},
      // VT_BOOL: true is -1 as a number; any non-zero number is true.
      {"true to I4", Variant::Bool(kVariantTrue), VT_I4, Variant::I4(-1)},
      {"false to R8", Variant::Bool(kVariantFalse), VT_R8, Variant::R8(0.0)},
      {"true to text", Variant::Bool(kVariantTrue), VT_BSTR, Variant::Bstr(u"-1")},
      {"false to text", Variant::Bool(kVariantFalse), VT_BSTR, Variant::Bstr(u"0")},
      {"5 to bool", Variant::I4(5), VT_BOOL, Variant::Bool(kVariantTrue)},
      {"0.0 to bool", Variant::R8(0.0), VT_BOOL, Variant::Bool(kVariantFalse)},
      {"0.1 to bool", Variant::R8(0.1), VT_BOOL, Variant::Bool(kVariantTrue)},
      {"\"True\" to bool", Variant::Bstr(u"True"), VT_BOOL, Variant::Bool(kVariantTrue)},
      {"\" false \" to bool", Variant::Bstr(u" false "), VT_BOOL, Variant::Bool(kVariantFalse)},
      {"\"2\" to bool", Variant::Bstr(u"2"), VT_BOOL, Variant::Bool(kVariantTrue)},
      {"\"0\" to bool", Variant::Bstr(u"0"), VT_BOOL, Variant::Bool(kVariantFalse)},
      // Text to numbers.
      {"\" 42 \" to I4", Variant::Bstr(u" 42 "), VT_I4, Variant::I4(42)},
      {"\"2.5\" to I4", Variant::Bstr(u"2.5"), VT_I4, Variant::I4(2)},
      {"\"-7.25\" to R8", Variant::Bstr(u"-7.25"), VT_R8, Variant::R8(-7.25)},
      {"\"1e3\" to I4", Variant::Bstr(u"1e3"), VT_I4, Variant::I4(1000)},
      {"\"&HFF\" to I4", Variant::Bstr(u"&HFF"), VT_I4, Variant::I4(255)},
      {"\"12.5\" to CY", Variant::Bstr(u"12.5"), VT_CY, Variant::Cy(125000)},
      // Numbers to text.
      {"I4 to text", Variant::I4(-17), VT_BSTR, Variant::Bstr(u"-17")},
      {"I2 to text", Variant::I2(300), VT_BSTR, Variant::Bstr(u"300")},
      {"R8 0.1 to text", Variant::R8(0.1), VT_BSTR, Variant::Bstr(u"0.1")},
      {"R8 2.5 to text", Variant::R8(2.5), VT_BSTR, Variant::Bstr(u"2.5")},
      {"R8 1e20 to text", Variant::R8(1e20), VT_BSTR, Variant::Bstr(u"1E+20")},
      {"R8 1/3 to text", Variant::R8(1.0 / 3.0), VT_BSTR, Variant::Bstr(u"0.333333333333333")},
      {"R4 0.1 to text", Variant::R4(0.1f), VT_BSTR, Variant::Bstr(u"0.1")},
      {"CY 12.5 to text", Variant::Cy(125000), VT_BSTR, Variant::Bstr(u"12.5")},
      {"CY -0.0005 to text", Variant::Cy(-5), VT_BSTR, Variant::Bstr(u"-0.0005")},
      {"CY 3 to text", Variant::Cy(30000), VT_BSTR, Variant::Bstr(u"3")},
      // Dates and text.
      {"date and time to text", Variant::Date(36526.5), VT_BSTR,
       Variant::Bstr(u"2000-01-01 12:00:00")},
      {"date to text", Variant::Date(36526.0), VT_BSTR, Variant::Bstr(u"2000-01-01")},
      {"time to text", Variant::Date(0.25), VT_BSTR, Variant::Bstr(u"06:00:00")},
      {"day 0 to text", Variant::Date(0.0), VT_BSTR, Variant::Bstr(u"1899-12-30")},
      {"text to date and time", Variant::Bstr(u"2000-01-01 12:00:00"), VT_DATE,
       Variant::Date(36526.5)},
      {"text before day 0", Variant::Bstr(u"1899-12-29 06:00"), VT_DATE, Variant::Date(-1.25)},
      {"text to time", Variant::Bstr(u"18:00"), VT_DATE, Variant::Date(0.75)},
      {"number to date", Variant::I4(36526), VT_DATE, Variant::Date(36526.0)},
      {"date to R8", Variant::Date(-1.25), VT_R8, Variant::R8(-1.25)},
      // Empty values.
      {"empty to I4", Variant(), VT_I4, Variant::I4(0)},
      {"empty to text", Variant(), VT_BSTR, Variant::Bstr(u"")},
      {"empty to bool", Variant(), VT_BOOL, Variant::Bool(kVariantFalse)},
      {"anything to empty", Variant::I4(3), VT_EMPTY, Variant()},
      {"same type", Variant::Bstr(u"x"), VT_BSTR, Variant::Bstr(u"x")},
  };
  for (const Coercion& c : kCases) {
    SCOPED_TRACE(c.szName);
    // No error is caught here: a row that ChangeType refuses ends the test, and the rows after it
    // do not run.
    EXPECT_TRUE(SameVariant(c.expected, ChangeType(c.source, c.nTarget)));
  }
}

// A row whose coercion must throw, with the HRESULT the error must carry. It is kDispE_Overflow
// for a number the target cannot hold, NaN included, and kDispE_TypeMismatch for a value that
// cannot be read as the target type at all.
struct Refusal {
  const char* szName;
  Variant source;
  VarType nTarget;
  std::int32_t nHResult;
};

TEST(ChangeTypeTest, RefusesWithOleErrors) {
  {
    // An array of one text, to show that even a single element is not taken out and coerced in
    // place of its array.
    SafeArray names;
    names.m_nElementType = VT_BSTR;
    names.m_elements.push_back(Variant::Bstr(u"a"));
    // The values lie just past what rounding can still bring into range: 2147483647.5 is midway
    // and goes to the even 2147483648, one too many for an I4, and -2147483648.6 goes to
    // -2147483649. 32767.5 becomes 32768, too large for an I2. The currency 400000000 stands for
    // 40000, which an I2 cannot hold either.
    const Refusal kCases[] = {
        {"one past the last I4", Variant::R8(2147483647.5), VT_I4, kDispE_Overflow},
        {"one before the first I4", Variant::R8(-2147483648.6), VT_I4, kDispE_Overflow},
        {"NaN to I4", Variant::R8(std::nan("")), VT_I4, kDispE_Overflow},
        {"32767.5 to I2", Variant::R8(32767.5), VT_I2, kDispE_Overflow},
        {"I4 to I2", Variant::I4(40000), VT_I2, kDispE_Overflow},
        {"CY to I2", Variant::Cy(400000000), VT_I2, kDispE_Overflow},
        {"huge to R4", Variant::R8(1e300), VT_R4, kDispE_Overflow},
        {"huge to CY", Variant::R8(1e300), VT_CY, kDispE_Overflow},
        {"text over I4", Variant::Bstr(u"3000000000"), VT_I4, kDispE_Overflow},
        {"past 9999 to date", Variant::I4(3000000), VT_DATE, kDispE_Overflow},
        {"before 100 to date", Variant::R8(-700000.0), VT_DATE, kDispE_Overflow},
        {"letters to I4", Variant::Bstr(u"abc"), VT_I4, kDispE_TypeMismatch},
        {"empty text to I4", Variant::Bstr(u""), VT_I4, kDispE_TypeMismatch},
        {"trailing letters", Variant::Bstr(u"12abc"), VT_I4, kDispE_TypeMismatch},
        {"inf is no number", Variant::Bstr(u"inf"), VT_R8, kDispE_TypeMismatch},
        {"C hex float is no number", Variant::Bstr(u"0x1p3"), VT_R8, kDispE_TypeMismatch},
        {"word to bool", Variant::Bstr(u"yes"), VT_BOOL, kDispE_TypeMismatch},
        {"bad date text", Variant::Bstr(u"2000-02-30"), VT_DATE, kDispE_TypeMismatch},
        {"null to I4", Variant::Null(), VT_I4, kDispE_TypeMismatch},
        {"null to text", Variant::Null(), VT_BSTR, kDispE_TypeMismatch},
        {"error to I4", Variant::Error(kE_Fail), VT_I4, kDispE_TypeMismatch},
        {"array to text", Variant::Array(names), VT_BSTR, kDispE_TypeMismatch},
        {"text to array", Variant::Bstr(u"a"), static_cast<VarType>(VT_ARRAY | VT_BSTR),
         kDispE_TypeMismatch},
        {"null object to I4", Variant::Object(DispatchPtr()), VT_I4, kDispE_TypeMismatch},
        {"unknown to I4", Variant::Unknown(testsupport::CFakeDispatch::Make()), VT_I4,
         kDispE_TypeMismatch},
        {"number to object", Variant::I4(1), VT_DISPATCH, kDispE_TypeMismatch},
    };
    for (const Refusal& c : kCases) {
      SCOPED_TRACE(c.szName);
      // The error is caught by hand, not with EXPECT_THROW, because its HRESULT and message are
      // checked as well.
      try {
        Variant result = ChangeType(c.source, c.nTarget);
        // Reached only when ChangeType returns, so the value it wrongly made is shown in the
        // failure.
        ADD_FAILURE() << "converted to " << testsupport::Describe(result);
      } catch (const AutomationError& e) {
        EXPECT_EQ(c.nHResult, e.GetHResult());
        EXPECT_FALSE(e.GetMessage().empty());
      }
    }
  }  // the cases hold objects until here
  // The "unknown to I4" row made a fake object. With the rows gone, a count of zero shows that the
  // refused coercion left no reference to it behind.
  EXPECT_EQ(0, testsupport::CFakeDispatch::LiveObjects());
}

// Coercing an object to a plain type reads the member with id 0 and then coerces what that gives:
// the double 2.5 becomes 2 as an I4, by rounding to even, and "2.5" as a text.
TEST(ChangeTypeTest, ObjectCoercesThroughItsDefaultMember) {
  DispatchPtr object = testsupport::CFakeDispatch::Make();
  testsupport::CFakeDispatch::Of(object).OnGet(0, Variant::R8(2.5));
  EXPECT_TRUE(SameVariant(Variant::I4(2), ChangeType(Variant::Object(object), VT_I4)));
  EXPECT_TRUE(SameVariant(Variant::Bstr(u"2.5"), ChangeType(Variant::Object(object), VT_BSTR)));
  // An object kept as an object is the same object, shared.
  Variant same = ChangeType(Variant::Object(object), VT_DISPATCH);
  EXPECT_EQ(object.Get(), same.GetObject().Get());
  // One reference is held by `object` and one by `same`. The temporary value passed to ChangeType
  // is gone by now, so a third would be a leak.
  EXPECT_EQ(2, testsupport::CFakeDispatch::Of(object).References());
}

// An error the object raises while its default member is read has to reach the caller with its own
// HRESULT and message, not replaced by a type mismatch.
TEST(ChangeTypeTest, DefaultMemberErrorsTravel) {
  DispatchPtr object = testsupport::CFakeDispatch::Make();
  testsupport::CFakeDispatch::Of(object).Fail(0, InvokeKind::PropertyGet, kE_Fail, "no value");
  try {
    (void)ChangeType(Variant::Object(object), VT_I4);
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(kE_Fail, e.GetHResult());
    EXPECT_EQ("no value", e.GetMessage());
  }
}

TEST(ChangeTypeTest, TextRoundTripsThroughNumbers) {
  // These values survive because their text holds all of their digits. A value such as 1.0 / 3.0
  // could not join the list: its text stops after 15 digits, as 0.333333333333333, and reads back
  // as a different double.
  const double kValues[] = {0.0, -1.0, 2.5, 1e-5, 123456789.125, -0.1, 1e15};
  for (double d : kValues) {
    SCOPED_TRACE(d);
    Variant text = ChangeType(Variant::R8(d), VT_BSTR);
    EXPECT_TRUE(SameVariant(Variant::R8(d), ChangeType(text, VT_R8)));
  }
  // Date texts show whole seconds, so a time used here has to be a whole number of them: 3723
  // seconds is 01:02:03. 2958465 is 9999-12-31 and -657434 is 0100-01-01, the first and last days
  // of the range that the refused dates above lie outside.
  const double kDates[] = {0.0, 36526.5, -1.25, 2958465.0, -657434.0, 45000.0 + 3723.0 / 86400.0};
  for (double d : kDates) {
    SCOPED_TRACE(d);
    Variant text = ChangeType(Variant::Date(d), VT_BSTR);
    EXPECT_TRUE(SameVariant(Variant::Date(d), ChangeType(text, VT_DATE)));
  }
}

}  // namespace
}  // namespace automation
