// tests/itemtables/contact_table_test.cpp: the Contact table's fields, two-level expansion and user
// values.
#include "itemtables/item_tables.h"

#include <gtest/gtest.h>

#include "itemtables/contact_values.h"
#include "itemtables/table_factory.h"
#include "tests/itemtables/item_reader.h"
#include "tests/itemtables/record_rows.h"
#include "tests/tablemodel/fake_outlook.h"
#include "tests/tablemodel/message_capture.h"

using namespace itemtables;
using namespace tablemodel;

namespace {

using automation::Variant;
using fake::UserProperty;

// Builds a fake contact whose name, categories, children and user properties vary by test. The
// other members are fixed, so a contact with empty lists still shows "Acme" as its Company, and
// tests can tell an empty list from a missing record.
fake::DispatchPtr Contact(const std::string& name, std::vector<std::string> categories,
                          std::vector<std::string> children,
                          std::vector<fake::DispatchPtr> userProperties = {}) {
  // The home and business postal codes and boxes hold four different texts, so a field that reads
  // the wrong member fails with a text that shows which one it read.
  return fake::Item({{0x3001, fake::Text(name)},
                     {0x9000, fake::Strings(std::move(categories))},
                     {0x3A58, fake::Strings(std::move(children))},
                     {0x8018, fake::Text("Acme")},
                     {0x3A5B, fake::Text("80331")},
                     {0x3A5E, fake::Text("PO 12")},
                     {0x8048, fake::Text("10115")},
                     {0x804A, fake::Text("PO 34")},
                     {0x3A4D, Variant::I4(1)},
                     {0x8022, Variant::I4(2)}},
                    std::move(userProperties));
}

using ContactTableTest = fake::CItemTableTest<CContactTable>;

// The count is for a folder whose items carry no user properties. The user-property test below
// expects 117, this number plus one, so a change to the contact's fields must change both.
TEST_F(ContactTableTest, FolderWithoutUserPropertiesHas116SortedFields) {
  OpenWith({Contact("Ann", {}, {})});
  EXPECT_EQ(m_table.CountFields(), 116);
  fake::ExpectSortedDistinctNames(m_table);
  for (const char* psz : {"Other Address Street", "Children", "Categories", "Home Address PO Box",
                          "Home Address Post Office Box", "Yomi Last Name", "TTY/TDD Phone"})
    EXPECT_GE(fake::FieldIndex(m_table, psz), 0) << psz;
  EXPECT_EQ(m_table.RecurringRecordCount(), 0);
  // The cast gives null both for a table of another class and for no table at all, so one check
  // covers the two failures.
  EXPECT_NE(dynamic_cast<CContactTable*>(MakeTableForTypeName(u"Contact").get()), nullptr);
}

TEST_F(ContactTableTest, HomePoBoxShowsThePostalCodeAndPostOfficeBoxTheBox) {
  OpenWith({Contact("Ann", {}, {})});
  const std::pair<const char*, const char*> kCases[] = {
      {"Home Address PO Box", "80331"},
      {"Home Address Post Office Box", "PO 12"},
      {"Business Address Postal Code", "10115"},
      {"Business Address PO Box", "PO 34"},
      {"Gender", "Female"},
      {"Mailing Address", "Business"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.first);
    fake::CDelivered d = fake::ReadField(m_table, c.first);
    EXPECT_EQ(d.FlatText(), c.second);
  }
  // The value form shows the text "Business" for a stored 2, while the key form keeps the number
  // itself.
  EXPECT_EQ(fake::ReadField(m_table, "Mailing Address").Key<std::int32_t>(), 2);
}

// Children turn fastest and categories step when the children run out: Ann's 2 categories and 3
// children give 6 records. An empty list counts as one blank position, so Bob still gives 1 record
// instead of vanishing from the result.
TEST_F(ContactTableTest, CategoriesAndChildrenExpandAsAnOdometer) {
  OpenWith({Contact("Ann", {"A", "B"}, {"X", "Y", "Z"}), Contact("Bob", {}, {})});
  EXPECT_EQ(fake::ReadRows(m_table, {"Full Name", "Categories", "Children", "Company"}),
            (fake::CRecordRows{"Ann|A|X|Acme", "Ann|A|Y|Acme", "Ann|A|Z|Acme", "Ann|B|X|Acme",
                               "Ann|B|Y|Acme", "Ann|B|Z|Acme", "Bob|-|-|Acme"}));
}

TEST_F(ContactTableTest, OneListExpandedOrNone) {
  struct Case {
    const char* pszName;
    std::vector<std::string> fields;
    fake::CRecordRows expected;
  };
  // A list multiplies the records only when its field is selected. Ann has two categories and two
  // children, yet selecting one of the lists gives 2 records for her, not 4.
  const Case kCases[] = {
      // Neither list selected: one record per contact.
      {"nothing", {"Full Name"}, {"Ann", "Cid"}},
      {"children", {"Full Name", "Children"}, {"Ann|X", "Ann|Y", "Cid|-"}},
      {"categories", {"Full Name", "Categories"}, {"Ann|A", "Ann|B", "Cid|C"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pszName);
    CContactTable table;  // the expand flags are never cleared, so a fresh table each time
    // Cid has a category but no children, which makes him the blank row of the children case and
    // an ordinary row of the categories case.
    fake::OpenFolderOf(table, {Contact("Ann", {"A", "B"}, {"X", "Y"}), Contact("Cid", {"C"}, {})});
    EXPECT_EQ(fake::ReadRows(table, c.fields), c.expected);
  }
}

TEST_F(ContactTableTest, RewindInTheMiddleOfAnItemStartsAgain) {
  OpenWith({Contact("Ann", {"A", "B"}, {"X", "Y"})});
  // Of the four combinations, the three calls below use up A|X, A|Y and B|X. The read that follows
  // must start again at A|X and not go on with B|Y.
  ASSERT_TRUE(fake::Select(m_table, {"Categories", "Children"}, {}));
  ASSERT_NE(m_table.NextRecord(), nullptr);
  ASSERT_NE(m_table.NextRecord(), nullptr);
  ASSERT_NE(m_table.NextRecord(), nullptr);
  EXPECT_EQ(fake::ReadRows(m_table, {"Categories", "Children"}),
            (fake::CRecordRows{"A|X", "A|Y", "B|X", "B|Y"}));
}

// One usable value in the folder is enough to offer a property. Photo is an object on Ann but a
// text on Bob, so it becomes a field; Link is an object on both Ann and Cid, so it does not. That
// gives 116 + 1 fields.
TEST_F(ContactTableTest, ObjectValuedUserPropertyIsOfferedOnlyWhereAnotherItemHasAValue) {
  fake::DispatchPtr object = fake::Item({});
  OpenWith({Contact("Ann", {}, {},
                    {UserProperty("Photo", 1, Variant::Unknown(object)),
                     UserProperty("Link", 1, Variant::Unknown(object))}),
            Contact("Bob", {}, {}, {UserProperty("Photo", 1, fake::Text("photo.png"))}),
            Contact("Cid", {}, {}, {UserProperty("Link", 1, Variant::Unknown(object))})});
  EXPECT_EQ(m_table.CountFields(), 117);
  EXPECT_GE(fake::FieldIndex(m_table, "Photo (User Defined)"), 0);
  EXPECT_LT(fake::FieldIndex(m_table, "Link (User Defined)"), 0);
  ASSERT_TRUE(fake::Select(m_table, {"Photo (User Defined)"}, {}));
  (void)m_table.NextRecord();
  // Ann's record, whose Photo is the object, was stepped over above, so this one is Bob's, with
  // the text.
  std::unique_ptr<CSQLRecord> pBob = m_table.NextRecord();
  CSQLFieldValue* pValues = pBob->FetchValues();
  ASSERT_NE(pValues, nullptr);
  EXPECT_STREQ(pValues[0].GetText(), "photo.png");
}

// The value form coerces a user value to the type its user-property type shows; the key form
// stays the shared one.
TEST_F(ContactTableTest, UserValuesAreCoercedInTheValueForm) {
  OpenWith({Contact(
      "Ann", {}, {},
      {UserProperty("Member", 6, Variant::Bool(automation::kVariantTrue)),
       UserProperty("Talk", 7, Variant::R8(2.6)), UserProperty("Score", 3, fake::Text("2.5")),
       UserProperty("Weight", 40, Variant::R4(1.5f)), UserProperty("Share", 12, Variant::R8(0.25)),
       UserProperty("Fee", 14, Variant::Cy(125000)),  // 12.5
       UserProperty("Code", 1, Variant::I4(42)),
       UserProperty("Tags", 11, fake::Strings({"a", "b", "c"})),
       UserProperty("Tag", 11, Variant::I4(7)),
       UserProperty("Met", 5, fake::Text("2000-01-01 12:34:56"))})});
  fake::CMessageCapture messages;
  fake::CDelivered d = fake::ReadField(m_table, "Member (User Defined)");
  // An automation true is -1, whose low byte would be 0xFF if it were copied as it stands. The
  // delivered byte has to be 1.
  EXPECT_EQ(d.abFlat[0], 1);
  d = fake::ReadField(m_table, "Talk (minutes) (User Defined)");
  EXPECT_EQ(d.Flat<std::int32_t>(), 3);  // the nearest integer
  d = fake::ReadField(m_table, "Score (User Defined)");
  EXPECT_DOUBLE_EQ(d.Flat<double>(), 2.5);
  d = fake::ReadField(m_table, "Weight (User Defined)");
  EXPECT_DOUBLE_EQ(d.Flat<double>(), 1.5);
  d = fake::ReadField(m_table, "Share (User Defined)");
  // User type 12 is delivered times a hundred: 0.25 becomes 25.0.
  EXPECT_DOUBLE_EQ(d.Flat<double>(), 25.0);
  d = fake::ReadField(m_table, "Fee (User Defined)");
  EXPECT_DOUBLE_EQ(d.Flat<double>(), 12.5);  // the amount, as the shared value form reads it
  d = fake::ReadField(m_table, "Code (User Defined)");
  EXPECT_EQ(d.FlatText(), "42");
  d = fake::ReadField(m_table, "Tags (User Defined)");
  // A list is joined with a comma and a space. The next check gives the same user type a single
  // number, which reads as its plain text.
  EXPECT_EQ(d.FlatText(), "a, b, c");
  d = fake::ReadField(m_table, "Tag (User Defined)");
  EXPECT_EQ(d.FlatText(), "7");
  // ReadField fetches both forms, so the first read of Talk has already shown the key form's
  // message. Counting from here proves that one more read adds exactly one, which leaves the value
  // form silent.
  std::size_t nBefore = messages.m_texts.size();
  // The key forms are the shared ones: a duration that is no integer shows its message.
  d = fake::ReadField(m_table, "Talk (minutes) (User Defined)");
  // The key form does not round 2.6 as the value form does; it reports the mismatch and leaves 0.
  EXPECT_EQ(d.Key<std::int32_t>(), 0);
  ASSERT_EQ(messages.m_texts.size(), nBefore + 1);
  EXPECT_EQ(messages.m_texts.back(), "In case olDuration, no VT matches");
  d = fake::ReadField(m_table, "Fee (User Defined)");
  // The two forms differ in scale: 12.5 as a value is 12.5 * 100 = 1250 as a key.
  EXPECT_EQ(d.Key<std::int32_t>(), 1250);  // whole cents
}

// Calls the conversion directly, without a table. For a date the field's type code picks the
// result: 9 gives a day number, 11 a time text, and 4 neither.
TEST(ContactUserVariantTest, DatesEmptyValuesAndOtherTypes) {
  COutlookField dateField;
  dateField.m_nType = 9;
  COutlookField timeField;
  timeField.m_nType = 11;
  COutlookField otherField;
  otherField.m_nType = 4;
  Variant met = Variant::Date(fake::OleDate(2000, 1, 1, 12, 34, 56));
  fake::CMessageCapture messages;
  {
    CSQLFieldValue value;
    ConvertContactUserVariant(5, met, dateField, value);
    EXPECT_EQ(value.m_value.m_nInteger, 2451544);
  }
  {
    CSQLFieldValue value;
    // The source is a text here, so it has to be coerced to a date before its time part can be
    // written.
    ConvertContactUserVariant(5, fake::Text("2000-01-01 12:34:56"), timeField, value);
    EXPECT_STREQ(value.GetText(), "12:34:56");
  }
  {
    CSQLFieldValue value;
    ConvertContactUserVariant(5, met, otherField, value);
    // With a type code that fits neither form the value stays without a kind, and the message
    // checked near the end of this test is shown.
    EXPECT_EQ(value.m_nKind, CSQLFieldValue::kKindNone);
  }
  {
    CSQLFieldValue value;
    ConvertContactUserVariant(7, Variant(), otherField, value);
    EXPECT_NE(value.m_bNull, 0);
  }
  // Types without a conversion of their own read as text or as numbers, and what cannot be
  // coerced to them (or to a currency) reads null without an error.
  struct Case {
    std::int32_t nUserType;
    Variant data;
    const char* pszText;  // null: a number
    std::int32_t nNumber;
    bool bNull;
  };
  const Case kCases[] = {
      {99, Variant::I4(1), "1", 0, false},        {18, fake::Text("=A+B"), "=A+B", 0, false},
      {22, Variant::R8(0.5), "0.5", 0, false},    {99, fake::Strings({"a"}), nullptr, 0, true},
      {20, Variant::R8(2.6), nullptr, 3, false},  {21, fake::Text("4"), nullptr, 4, false},
      {20, fake::Text("four"), nullptr, 0, true},
  };
  // This is the code that gave a time text above. Here the user type decides instead: types 20 and
  // 21 still give integers under it.
  COutlookField textField;
  textField.m_nType = 11;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.nUserType);
    CSQLFieldValue value;
    ConvertContactUserVariant(c.nUserType, c.data, textField, value);
    EXPECT_EQ(value.m_bNull != 0, c.bNull);
    // A null case has no text or number to compare, so its other expectations are placeholders.
    if (c.bNull) continue;
    if (c.pszText != nullptr) {
      EXPECT_STREQ(value.GetText(), c.pszText);
    } else {
      EXPECT_EQ(value.m_value.m_nInteger, c.nNumber);
    }
  }
  {
    CSQLFieldValue value;
    ConvertContactUserVariant(14, fake::Text("plenty"), otherField, value);
    EXPECT_NE(value.m_bNull, 0);
  }
  // One message in total, from the date with type code 4. The empty value and the failed coercions
  // before this point read null silently.
  EXPECT_EQ(messages.m_texts, (std::vector<std::string>{"Unknown date time field"}));
  // A value the coercion cannot convert is an automation error for the caller.
  CSQLFieldValue value;
  // Failure depends on the user type: "four" as type 20 and "plenty" as type 14 read null, but
  // "many" as type 3 throws, so a caller has to handle both outcomes.
  EXPECT_THROW(ConvertContactUserVariant(3, fake::Text("many"), otherField, value),
               automation::AutomationError);
}

TEST_F(ContactTableTest, LongUserTextIsCutTo255Bytes) {
  OpenWith({Contact("Ann", {}, {}, {UserProperty("Bio", 1, fake::Text(std::string(400, 'x')))})});
  fake::CDelivered d = fake::ReadField(m_table, "Bio (User Defined)");
  // ReadField fills its buffer with 0xEE, so the comparison also fails if no terminator follows
  // the 255th character.
  EXPECT_EQ(d.FlatText(), std::string(255, 'x'));
}

}  // namespace
