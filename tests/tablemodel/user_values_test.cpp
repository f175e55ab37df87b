// tests/tablemodel/user_values_test.cpp: user-property types: field shapes, names, conversions.
#include "tablemodel/user_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tablemodel/field_value.h"
#include "tests/tablemodel/fake_outlook.h"
#include "tests/tablemodel/message_capture.h"

using namespace tablemodel;

namespace {

using automation::Variant;

// ---------------------------------------------------------------------------------------------
// Field shapes and names
// ---------------------------------------------------------------------------------------------

struct ShapeCase {
  std::int32_t nUserType;
  // The first pair is the field in value form, the second in key form, and they can differ.
  // Currency is type 7 with 8 bytes as a value but type 5 with 4 bytes as a key, which fits the
  // conversions below: a double of 12.5 against an integer of 1250 cents.
  std::uint16_t nType, nLength, nKeyType, nKeySize;
};

// Type 5 is left out because one such property makes two fields of different shapes;
// FieldNamesOfEachType covers it.
TEST(UserTypeTest, FieldShapeOfEveryType) {
  const ShapeCase kCases[] = {
      {1, 11, 256, 11, 256},   // text
      {3, 6, 8, 6, 8},         // olNumber: a double
      {6, 8, 2, 1, 1},         // yes/no
      {7, 5, 4, 5, 4},         // olDuration: minutes
      {11, 11, 256, 11, 256},  // keywords
      {12, 6, 8, 6, 8},        // percent
      {14, 7, 8, 5, 4},        // currency
      {40, 6, 8, 6, 8},        // not an Outlook type; read as a number
      {18, 11, 256, 11, 256},  // olFormula: its result as text
      {19, 11, 256, 11, 256},  // olCombination
      {20, 5, 4, 5, 4},        // olInteger: a 32-bit number
      {21, 5, 4, 5, 4},        // olEnumeration
      {22, 11, 256, 11, 256},  // olSmartFrom
      {0, 11, 256, 11, 256},   // olOutlookInternal, and any type without a row: text
      {-1, 11, 256, 11, 256}, {99, 11, 256, 11, 256},
  };
  for (const ShapeCase& c : kCases) {
    SCOPED_TRACE(c.nUserType);
    // The lookup returns a reference, so there is no "not found" result: a number without a row,
    // such as -1 or 99, must come back with the text shape.
    const CUserTypeRow& row = FindUserType(c.nUserType);
    EXPECT_EQ(row.m_nType, c.nType);
    EXPECT_EQ(row.m_nLength, c.nLength);
    EXPECT_EQ(row.m_nKeyType, c.nKeyType);
    EXPECT_EQ(row.m_nKeySize, c.nKeySize);
  }
}

TEST(UserTypeTest, FieldNamesOfEachType) {
  const std::string kSuffix = " (User Defined)";
  // One property of type 5 becomes a date field and a time field, in that order. The label goes
  // between the property's name and the suffix.
  std::vector<CQXFieldInfo> infos = UserFieldInfos("When", 5, kSuffix);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0].m_strName, "When (Date) (User Defined)");
  // The unary plus turns the 16-bit member into an int, so the macro gets a copy and compares two
  // ints.
  EXPECT_EQ(+infos[0].m_nType, 9);
  EXPECT_EQ(+infos[0].m_nKeyType, 5);
  EXPECT_EQ(infos[1].m_strName, "When (Time) (User Defined)");
  EXPECT_EQ(+infos[1].m_nType, 11);
  EXPECT_EQ(+infos[1].m_nLength, 14);

  infos = UserFieldInfos("Effort", 7, kSuffix);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].m_strName, "Effort (minutes) (User Defined)");
  EXPECT_EQ(+infos[0].m_nType, 5);

  // A number is named like every other type: no " (minutes)".
  infos = UserFieldInfos("Amount", 3, kSuffix);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].m_strName, "Amount (User Defined)");
  EXPECT_EQ(+infos[0].m_nType, 6);
}

// A user field is found by comparing its name in place: exactly the names UserFieldInfos gives.
TEST(UserTypeTest, IsUserFieldOfAcceptsExactlyTheNamesOfTheInfos) {
  const std::string kSuffix = " (User Defined)";
  // Type 5 has two names and type 7 carries " (minutes)"; the others in the list stand for types
  // with a plain name, so that a label accepted for the wrong type would show.
  for (std::int32_t nType : {1, 3, 5, 6, 7, 8, 14, 20}) {
    SCOPED_TRACE(nType);
    for (const CQXFieldInfo& info : UserFieldInfos("When", nType, kSuffix))
      EXPECT_TRUE(IsUserFieldOf(info.m_strName, "When", nType, kSuffix)) << info.m_strName;
    // Near misses: a missing suffix, a trailing blank or letter, another case, a shortened name, a
    // label without the suffix, the empty name and the suffix alone.
    for (const char* pszOther : {"When", "When (User Defined) ", "when (User Defined)",
                                 "When (Date)", "Whe (User Defined)", "When (minutes)",
                                 "When (Time) (User Defined)x", "", " (User Defined)"}) {
      // The expected answer is worked out from UserFieldInfos and not written down as false, so
      // the two functions are held to the same names for each type.
      bool bInfo = false;
      for (const CQXFieldInfo& info : UserFieldInfos("When", nType, kSuffix))
        bInfo = bInfo || info.m_strName == pszOther;
      EXPECT_EQ(IsUserFieldOf(pszOther, "When", nType, kSuffix), bInfo) << pszOther;
    }
  }
  // A name that is a prefix of another property's name does not match it.
  EXPECT_FALSE(IsUserFieldOf("Project (User Defined)", "Pro", 1, kSuffix));
  EXPECT_TRUE(IsUserFieldOf("Pro (User Defined)", "Pro", 1, kSuffix));
}

// The property's names are built from its type and looked up in the list, so the same property can
// be known under one type and unknown under another.
TEST(UserTypeTest, IsUserFieldKnownComparesExactly) {
  const std::string kSuffix = " (User Defined)";
  std::vector<CQXFieldInfo> infos;
  // Only the time half is in the list, and that is enough for "X" to be known as type 5. As type 1
  // the name would be "X (User Defined)", which is not there.
  infos.emplace_back("X (Time) (User Defined)", 11, 14, 5, 4);
  infos.emplace_back("N (minutes) (User Defined)", 5, 4, 5, 4);
  EXPECT_TRUE(IsUserFieldKnown("X", 5, infos, kSuffix));
  EXPECT_FALSE(IsUserFieldKnown("x", 5, infos, kSuffix));
  EXPECT_FALSE(IsUserFieldKnown("X", 1, infos, kSuffix));
  EXPECT_TRUE(IsUserFieldKnown("N", 7, infos, kSuffix));
  // A property of type 3 has no " (minutes)" in its name, so the entry made for type 7 does not
  // match.
  EXPECT_FALSE(IsUserFieldKnown("N", 3, infos, kSuffix));
  EXPECT_FALSE(IsUserFieldKnown("N", 7, {}, kSuffix));
}

// ---------------------------------------------------------------------------------------------
// Conversions, both forms
// ---------------------------------------------------------------------------------------------

enum class Expect { kInteger, kDouble, kByte, kText, kNothing };

// One conversion: the input, the form asked for, and what must be found in the value afterwards.
// nExpect decides which of dNumber and pszText is compared; the other is filled with 0 or null.
struct ConversionCase {
  const char* pszWhat;
  std::int32_t nUserType;
  Variant data;
  // For the same date, 9 asks for the date half and 11 for the time half. With any other type,
  // such as the 4 in "date wrong field", a message is shown and no value is set.
  std::uint16_t nFieldType;  // the field's m_nType (type 5 picks its half by it)
  bool bKeyForm;
  Expect nExpect;
  // A double holds every 32-bit integer exactly, so INT32_MAX and INT32_MIN survive the trip
  // through this member and the cast back.
  double dNumber;          // kInteger, kDouble, kByte
  // The text "255 x" is a marker and not compared as it stands: it means 255 times the letter x.
  const char* pszText;     // kText
  const char* pszMessage;  // the message shown, or null
  // Kept apart from kNothing because the two do not always go together. A date in a wrong field
  // sets no value but is not null, while an empty date is null. Input of the wrong type also
  // differs: types 3, 7 and 12 show a message and give 0, while a currency or integer that cannot
  // be coerced becomes null without a message.
  bool bNull;
};

std::vector<ConversionCase> Cases() {
  // One moment serves all the date cases. As a key, the date has the year above bit 16 and month
  // and day in a byte each: (2000 << 16) | 0x101 for January 1. The time is packed the same way,
  // with 12:34:56 as (12 << 16) | (34 << 8) | 56, so packed keys sort in order of time.
  double dWhen = fake::OleDate(2000, 1, 1, 12, 34, 56);
  // The currency keys show rounding and limits. 125000 is 12.5 and gives 1250 cents; 12350 is
  // 123.5 cents and gives 124; -987654321 is -9876543.21 cents and gives -9876543. Amounts past 32
  // bits stop at INT32_MAX or INT32_MIN instead of wrapping, while the value form still holds them
  // as a double. A plain number is taken as whole units, so the integer 1250 gives the key 125000.
  // Percentages are multiplied by 100: 0.25 reads as 25.
  return {
      {"text", 1, fake::Text("hello"), 11, false, Expect::kText, 0, "hello", nullptr, false},
      {"text key", 1, fake::Text("hello"), 11, true, Expect::kText, 0, "hello", nullptr, false},
      {"text long", 1, fake::Text(std::string(300, 'x')), 11, false, Expect::kText, 0, "255 x",
       nullptr, false},
      {"text from number", 1, Variant::I4(42), 11, false, Expect::kText, 0, "42", nullptr, false},
      {"number r8", 3, Variant::R8(2.5), 6, false, Expect::kDouble, 2.5, nullptr, nullptr, false},
      {"number r4", 3, Variant::R4(0.5f), 6, true, Expect::kDouble, 0.5, nullptr, nullptr, false},
      {"number bad", 3, fake::Text("x"), 6, false, Expect::kDouble, 0, nullptr,
       "In case olNumber, no VT matches", false},
      {"number 40", 40, Variant::R8(-1.25), 6, false, Expect::kDouble, -1.25, nullptr, nullptr,
       false},
      {"number 40 bad", 40, Variant::I4(1), 6, true, Expect::kDouble, 0, nullptr,
       "In case olNumber, no VT matches", false},
      {"duration i4", 7, Variant::I4(90), 5, false, Expect::kInteger, 90, nullptr, nullptr, false},
      {"duration i2", 7, Variant::I2(-5), 5, true, Expect::kInteger, -5, nullptr, nullptr, false},
      {"duration bad", 7, Variant::R8(2.0), 5, false, Expect::kInteger, 0, nullptr,
       "In case olDuration, no VT matches", false},
      {"date day number", 5, Variant::Date(dWhen), 9, false, Expect::kInteger, 2451544, nullptr,
       nullptr, false},
      {"date packed", 5, Variant::Date(dWhen), 9, true, Expect::kInteger, (2000 << 16) | 0x101,
       nullptr, nullptr, false},
      {"time text", 5, Variant::Date(dWhen), 11, false, Expect::kText, 0, "12:34:56", nullptr,
       false},
      {"time packed", 5, Variant::Date(dWhen), 11, true, Expect::kInteger,
       (12 << 16) | (34 << 8) | 56, nullptr, nullptr, false},
      {"date wrong field", 5, Variant::Date(dWhen), 4, false, Expect::kNothing, 0, nullptr,
       "Unknown date time field", false},
      {"date wrong field key", 5, Variant::Date(dWhen), 4, true, Expect::kNothing, 0, nullptr,
       "Invalid index date time field", false},
      {"date empty", 5, Variant(), 9, false, Expect::kNothing, 0, nullptr, nullptr, true},
      {"yes", 6, Variant::Bool(automation::kVariantTrue), 8, false, Expect::kByte, 1, nullptr,
       nullptr, false},
      {"yes key", 6, Variant::Bool(automation::kVariantTrue), 8, true, Expect::kByte, 1, nullptr,
       nullptr, false},
      {"no", 6, Variant::Bool(0), 8, false, Expect::kByte, 0, nullptr, nullptr, false},
      {"keywords", 11, fake::Strings({"a", "b", "c"}), 11, false, Expect::kText, 0, "a, b, c",
       nullptr, false},
      {"keywords empty", 11, fake::Strings({}), 11, true, Expect::kText, 0, "", nullptr, false},
      {"keywords one text", 11, fake::Text("solo"), 11, false, Expect::kText, 0, "solo", nullptr,
       false},
      {"percent", 12, Variant::R8(0.25), 6, false, Expect::kDouble, 25.0, nullptr, nullptr, false},
      {"percent r4", 12, Variant::R4(0.5f), 6, true, Expect::kDouble, 50.0, nullptr, nullptr,
       false},
      {"percent bad", 12, Variant::I4(3), 6, false, Expect::kDouble, 0, nullptr,
       "In case olPercent, no VT matches", false},
      // A currency holds the amount times 10 000; its key is the amount in whole cents.
      {"currency", 14, Variant::Cy(125000), 7, false, Expect::kDouble, 12.5, nullptr, nullptr,
       false},
      {"currency key", 14, Variant::Cy(125000), 7, true, Expect::kInteger, 1250, nullptr, nullptr,
       false},
      {"currency negative", 14, Variant::Cy(-987654321), 7, false, Expect::kDouble, -98765.4321,
       nullptr, nullptr, false},
      {"currency negative key", 14, Variant::Cy(-987654321), 7, true, Expect::kInteger, -9876543,
       nullptr, nullptr, false},
      {"currency half a cent key", 14, Variant::Cy(12350), 7, true, Expect::kInteger, 124, nullptr,
       nullptr, false},
      {"currency beyond 32 bits key", 14, Variant::Cy(INT64_C(400000000000000)), 7, true,
       Expect::kInteger, INT32_MAX, nullptr, nullptr, false},
      {"currency below 32 bits key", 14, Variant::Cy(-INT64_C(400000000000000)), 7, true,
       Expect::kInteger, INT32_MIN, nullptr, nullptr, false},
      {"currency beyond 32 bits", 14, Variant::Cy(INT64_C(400000000000000)), 7, false,
       Expect::kDouble, 40000000000.0, nullptr, nullptr, false},
      // Another type is coerced to a currency; one that cannot be reads null.
      {"currency from a double", 14, Variant::R8(12.5), 7, false, Expect::kDouble, 12.5, nullptr,
       nullptr, false},
      {"currency from an integer key", 14, Variant::I4(1250), 7, true, Expect::kInteger, 125000,
       nullptr, nullptr, false},
      {"currency from text", 14, fake::Text("12.5"), 7, false, Expect::kDouble, 12.5, nullptr,
       nullptr, false},
      {"currency not a number", 14, fake::Text("much"), 7, false, Expect::kNothing, 0, nullptr,
       nullptr, true},
      {"currency too large", 14, Variant::R8(1e300), 7, true, Expect::kNothing, 0, nullptr, nullptr,
       true},
      {"integer", 20, Variant::I4(-7), 5, false, Expect::kInteger, -7, nullptr, nullptr, false},
      {"integer key from a double", 20, Variant::R8(2.5), 5, true, Expect::kInteger, 2, nullptr,
       nullptr, false},
      {"enumeration", 21, Variant::I2(3), 5, false, Expect::kInteger, 3, nullptr, nullptr, false},
      {"integer not a number", 20, fake::Text("x"), 5, false, Expect::kNothing, 0, nullptr, nullptr,
       true},
      {"formula", 18, fake::Text("=1+1"), 11, false, Expect::kText, 0, "=1+1", nullptr, false},
      {"formula result a number", 18, Variant::R8(2.5), 11, true, Expect::kText, 0, "2.5", nullptr,
       false},
      {"combination", 19, fake::Text("Ann Lee"), 11, true, Expect::kText, 0, "Ann Lee", nullptr,
       false},
      {"smart from", 22, fake::Text("Bob"), 11, false, Expect::kText, 0, "Bob", nullptr, false},
      {"other type", 99, Variant::Bool(automation::kVariantTrue), 11, false, Expect::kText, 0, "-1",
       nullptr, false},
      {"other type long", 0, fake::Text(std::string(300, 'x')), 11, true, Expect::kText, 0, "255 x",
       nullptr, false},
      {"other type without text", 99, fake::Strings({"a"}), 11, false, Expect::kNothing, 0, nullptr,
       nullptr, true},
  };
}

TEST(ConvertUserVariantTest, EveryTypeInBothForms) {
  for (const ConversionCase& c : Cases()) {
    SCOPED_TRACE(c.pszWhat);
    // Made anew for each case and before the conversion, so that it holds the messages of this
    // case alone.
    fake::CMessageCapture messages;
    COutlookField field;
    field.m_nType = c.nFieldType;
    // A text field of length 256 keeps at most 255 characters, which is why the 300-letter inputs
    // come back as 255. The cases that are not text all use 8, whatever length their type has in
    // the shape table.
    field.m_nLength = c.nFieldType == 11 ? 256 : 8;
    CSQLFieldValue value;
    // The value refers to its field by pointer. The field is declared first and so outlives the
    // value.
    value.m_pField = &field;
    ConvertUserVariant(c.nUserType, c.data, field, c.bKeyForm, value);
    EXPECT_EQ(value.m_bNull != 0, c.bNull);
    switch (c.nExpect) {
      case Expect::kInteger:
        EXPECT_EQ(value.m_value.m_nInteger, static_cast<std::int32_t>(c.dNumber));
        break;
      case Expect::kDouble:
        // Allows for the last bits of rounding, which amounts such as -98765.4321 need because
        // they have no exact binary form.
        EXPECT_DOUBLE_EQ(value.m_value.m_dDouble, c.dNumber);
        break;
      case Expect::kByte:
        // Without the unary plus, a failure could print the byte as a character instead of a
        // number.
        EXPECT_EQ(+value.m_value.m_nByte, static_cast<int>(c.dNumber));
        break;
      case Expect::kText: {
        // The kind is checked before the text is read, and the null check below must also stop the
        // test, since building a std::string from a null pointer is undefined.
        ASSERT_EQ(value.m_nKind, CSQLFieldValue::kKindString);
        ASSERT_NE(value.GetText(), nullptr);
        if (std::string(c.pszText) == "255 x") {
          EXPECT_EQ(std::string(value.GetText()), std::string(255, 'x'));
        } else {
          EXPECT_STREQ(value.GetText(), c.pszText);
        }
        break;
      }
      case Expect::kNothing:
        // Checking the kind alone would miss a number left behind, so the integer must be 0 as
        // well. Both the null cases and the date in a wrong field end here; bNull, checked above,
        // tells them apart.
        EXPECT_EQ(value.m_nKind, CSQLFieldValue::kKindNone);
        EXPECT_EQ(value.m_value.m_nInteger, 0);
        break;
    }
    if (c.pszMessage != nullptr) {
      // Compares the whole list, so a message shown twice fails just as a missing one does.
      EXPECT_EQ(messages.m_texts, std::vector<std::string>{c.pszMessage});
    } else {
      EXPECT_TRUE(messages.m_texts.empty());
    }
  }
}

}  // namespace
